// The values of a PDF file (numbers, names, strings, arrays, dictionaries, references) and the
// lexer that reads them from bytes. Any bytes are safe to pass: every read is bounded, and arrays
// and dictionaries nested deeper than kMaxNesting are not read (the lexer says TooDeep).
#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pdf {

// Levels of arrays and dictionaries inside one another that a file may use.
constexpr int kMaxNesting = 64;

struct Value {
    enum Type { Null, Boolean, Number, Name, String, Array, Dictionary, Reference };
    Type type = Null;
    bool boolean = false;
    double number = 0;
    std::string text;   // the name without its slash, or the string's bytes
    std::shared_ptr<std::vector<Value>> items;                // Array
    std::shared_ptr<std::map<std::string, Value>> entries;    // Dictionary
    int objectNumber = 0;                                     // Reference
    int generation = 0;

    bool IsNumber() const { return type == Number; }
    bool IsName(const char* name) const { return type == Name && text == name; }
    // The value under key of a dictionary; null for a missing key or when this is no dictionary.
    const Value* Get(const char* key) const;
    // The items of an array (empty when this is no array).
    const std::vector<Value>& Items() const;
    // A whole number that fits an int; fallback otherwise.
    int Int(int fallback = 0) const;
};

// A null value that lives as long as the program.
const Value& NullValue();

bool IsWhite(char c);
bool IsDelimiter(char c);

// Reads values and words from the bytes [data, data + size).
class Lexer {
public:
    Lexer(const char* data, size_t size) : d_(data), n_(size) {}

    // A value nested deeper than kMaxNesting was met: every parse after it gives nothing, so
    // that no caller reads the same bytes again.
    bool TooDeep() const { return tooDeep_; }
    // Moves i past white space and comments.
    void SkipWhite(size_t& i) const;
    // The regular word at i ("obj", "123", "true"), at most 64 bytes; empty at a delimiter.
    std::string Word(size_t i) const;
    // The value at pos (after white space and comments); pos moves past it. A null value and an
    // unchanged position when there is none.
    Value Parse(size_t& pos) { return Parse(pos, 0); }
    // A word of digits alone that fits an int.
    static bool IsWholeNumber(const std::string& w);

private:
    Value Parse(size_t& pos, int depth);
    size_t LiteralString(size_t i, std::string& out) const;

    const char* d_;
    size_t n_;
    bool tooDeep_ = false;
};

// Reads one value at pos (after white space and comments); pos moves past it. A null value and
// an unchanged position when there is no value there, or when the value nests deeper than
// kMaxNesting.
Value ParseValue(const char* data, size_t size, size_t& pos);

} // namespace pdf
