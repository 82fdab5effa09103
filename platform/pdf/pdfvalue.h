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

// Memory a value read is taken to hold beside its bytes: the value itself, its place in the
// array or dictionary holding it, and the allocation of an array or dictionary.
size_t HeldBytes(const Value& v);

// Reads values and words from the bytes [data, data + size).
class Lexer {
public:
    // budget: the bytes the values read may hold (HeldBytes of each item and entry kept). Past
    // it, the items and entries of arrays and dictionaries are read and let go, so that a file
    // of countless tiny values cannot hold memory out of proportion to its size.
    Lexer(const char* data, size_t size, size_t budget = static_cast<size_t>(-1))
        : d_(data), n_(size), budget_(budget) {}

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
    // What is left of the budget, and whether an item or entry was let go (past the budget, or
    // past the 1,048,576 items one array or dictionary keeps).
    size_t Budget() const { return budget_; }
    void SetBudget(size_t budget) { budget_ = budget; }
    bool Dropped() const { return dropped_; }
    // The bytes a string read keeps: the rest of a longer string is read and let go.
    void SetStringLimit(size_t bytes) { stringLimit_ = bytes; }

private:
    Value Parse(size_t& pos, int depth);
    size_t LiteralString(size_t i, std::string& out) const;
    // Takes the memory of a value to be kept from the budget; false when it does not fit.
    bool Take(size_t bytes);

    const char* d_;
    size_t n_;
    size_t budget_;
    size_t stringLimit_ = static_cast<size_t>(-1);
    std::vector<std::vector<Value>> scratch_;   // the items of the array being read, by depth
    bool tooDeep_ = false;
    bool dropped_ = false;
};

// Reads one value at pos (after white space and comments); pos moves past it. A null value and
// an unchanged position when there is no value there, or when the value nests deeper than
// kMaxNesting.
Value ParseValue(const char* data, size_t size, size_t& pos);

} // namespace pdf
