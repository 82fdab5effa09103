// The objects of a PDF file, as far as the viewer reads them: every "N G obj" definition found
// in the bytes (a later definition of a number replaces an earlier one, as incremental updates
// do) and the trailer. Streams are skipped, never decoded, so objects packed into compressed
// object streams stay unknown. Any bytes are safe to pass: every read is bounded, each byte is
// read a bounded number of times, and reference chains are limited. Arrays and dictionaries
// nested deeper than kMaxNesting make the whole file unreadable (TooDeep).
#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace viewer {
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
};

class ObjectFile {
public:
    ObjectFile(const char* data, size_t size);

    // The object numbered n; null when the file defines none.
    const Value* Object(int n) const;
    // v itself, or the object it refers to (followed through chains of references); a reference
    // to a missing object gives a null value.
    const Value& Resolve(const Value& v) const;
    // The trailer dictionary (of a cross-reference stream when the file has no "trailer"); a
    // null value when there is none.
    const Value& Trailer() const { return trailer_; }
    size_t ObjectCount() const { return objects_.size(); }
    // A value nests deeper than kMaxNesting: the file is not read further and holds nothing.
    bool TooDeep() const { return tooDeep_; }
    // How many objects the compressed object streams can hold, which the viewer cannot see:
    // each stream's /N, believed no further than one object per byte of the stream.
    size_t HiddenObjectRoom() const { return hiddenRoom_; }

private:
    std::unordered_map<int, Value> objects_;
    Value trailer_;
    bool tooDeep_ = false;
    size_t hiddenRoom_ = 0;
};

// Reads one value at pos (after white space and comments); pos moves past it. A null value and
// an unchanged position when there is no value there, or when the value nests deeper than
// kMaxNesting.
Value ParseValue(const char* data, size_t size, size_t& pos);

} // namespace pdf
} // namespace viewer
