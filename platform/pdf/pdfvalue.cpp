#include "pdfvalue.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace pdf {
namespace {

constexpr size_t kMaxItems = 1u << 20;   // items of one array or dictionary kept
constexpr size_t kSlotBytes = 48;        // an item's share of its array, an entry's map node
constexpr size_t kContainerBytes = 96;   // the allocation of an array or dictionary
constexpr size_t kShortText = 15;        // text held inside the value itself

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of a word of at most 15 digits, after an optional sign, without the cost of the
// general conversion: most numbers of a file are such words.
bool WholeNumberValue(const std::string& word, double& out) {
    size_t k = word.empty() || (word[0] != '+' && word[0] != '-') ? 0 : 1;
    if (k == word.size() || word.size() - k > 15) return false;
    long long value = 0;
    for (size_t j = k; j < word.size(); ++j) {
        if (word[j] < '0' || word[j] > '9') return false;
        value = value * 10 + (word[j] - '0');
    }
    out = static_cast<double>(word[0] == '-' ? -value : value);
    return true;
}

} // namespace

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c) {
    return IsWhite(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' ||
           c == '{' || c == '}' || c == '/' || c == '%';
}

const Value& NullValue() {
    static const Value null;
    return null;
}

const Value* Value::Get(const char* key) const {
    if (type != Dictionary || !entries) return nullptr;
    auto it = entries->find(key);
    return it == entries->end() ? nullptr : &it->second;
}

const std::vector<Value>& Value::Items() const {
    static const std::vector<Value> none;
    return type == Array && items ? *items : none;
}

int Value::Int(int fallback) const {
    if (type != Number || number < INT_MIN || number > INT_MAX || number != static_cast<double>(static_cast<long long>(number)))
        return fallback;
    return static_cast<int>(number);
}

size_t HeldBytes(const Value& v) {
    size_t bytes = sizeof(Value) + kSlotBytes;
    if (v.type == Value::Array || v.type == Value::Dictionary) bytes += kContainerBytes;
    if (v.text.size() > kShortText) bytes += v.text.size() + 1;
    return bytes;
}

bool Lexer::Take(size_t bytes) {
    if (bytes > budget_) {
        dropped_ = true;
        return false;
    }
    budget_ -= bytes;
    return true;
}

void Lexer::SkipWhite(size_t& i) const {
    while (i < n_) {
        if (IsWhite(d_[i])) ++i;
        else if (d_[i] == '%') { while (i < n_ && d_[i] != '\r' && d_[i] != '\n') ++i; }
        else break;
    }
}

std::string Lexer::Word(size_t i) const {
    size_t s = i;
    while (i < n_ && !IsDelimiter(d_[i]) && i - s < 64) ++i;
    return std::string(d_ + s, i - s);
}

bool Lexer::IsWholeNumber(const std::string& w) {
    if (w.empty() || w.size() > 9) return false;
    for (char c : w)
        if (c < '0' || c > '9') return false;
    return true;
}

Value Lexer::Parse(size_t& pos, int depth) {
    Value v;
    size_t i = pos;
    SkipWhite(i);
    if (i >= n_ || tooDeep_) return v;
    char c = d_[i];
    if ((c == '<' && i + 1 < n_ && d_[i + 1] == '<') || c == '[') {
        if (depth >= kMaxNesting) {
            tooDeep_ = true;
            return v;
        }
    }
    if (c == '<' && i + 1 < n_ && d_[i + 1] == '<') {
        i += 2;
        v.type = Value::Dictionary;
        v.entries = std::make_shared<std::map<std::string, Value>>();
        // Entries past the most kept are still read, so that the dictionary ends at its ">>".
        for (;;) {
            SkipWhite(i);
            if (i >= n_ || tooDeep_) break;
            if (d_[i] == '>' && i + 1 < n_ && d_[i + 1] == '>') { i += 2; break; }
            if (d_[i] != '/') {  // not a key: step over the stray token
                size_t before = i;
                Parse(i, depth + 1);
                if (i == before) ++i;
                continue;
            }
            Value key = Parse(i, depth + 1);
            size_t before = i;
            Value value = Parse(i, depth + 1);
            if (i == before) continue;
            auto known = v.entries->find(key.text);
            if (known != v.entries->end()) {
                known->second = std::move(value);   // the last of a repeated key stands
            } else if (v.entries->size() >= kMaxItems) {
                dropped_ = true;
            } else if (Take(HeldBytes(value) + (key.text.size() > kShortText ? key.text.size() + 1 : 0))) {
                v.entries->emplace(std::move(key.text), std::move(value));
            }
        }
    } else if (c == '[') {
        ++i;
        v.type = Value::Array;
        // The items gather in this depth's scratch array, which keeps its room from one array to
        // the next, and are moved into an array of their exact size at the end: a long array is
        // not copied again and again as it grows. (Inner arrays use the scratch of the next
        // depth, so it is indexed afresh after each item.)
        const size_t level = static_cast<size_t>(depth);
        if (scratch_.size() <= level) scratch_.resize(level + 1);
        scratch_[level].clear();
        // Items past the most kept are still read, so that the array ends at its "]".
        for (;;) {
            SkipWhite(i);
            if (i >= n_ || tooDeep_) break;
            if (d_[i] == ']') { ++i; break; }
            size_t before = i;
            Value item = Parse(i, depth + 1);
            if (i == before) { ++i; continue; }
            if (scratch_[level].size() >= kMaxItems) dropped_ = true;
            else if (Take(HeldBytes(item))) scratch_[level].push_back(std::move(item));
        }
        std::vector<Value>& gathered = scratch_[level];
        v.items = std::make_shared<std::vector<Value>>(std::make_move_iterator(gathered.begin()),
                                                       std::make_move_iterator(gathered.end()));
        gathered.clear();
    } else if (c == '(') {
        v.type = Value::String;
        i = LiteralString(i, v.text);
    } else if (c == '<') {
        v.type = Value::String;
        ++i;
        int high = -1;
        while (i < n_ && d_[i] != '>') {
            int h = HexDigit(d_[i++]);
            if (h < 0) continue;
            if (high < 0) high = h;
            else {
                if (v.text.size() < stringLimit_) v.text.push_back(static_cast<char>(high * 16 + h));
                high = -1;
            }
        }
        if (high >= 0 && v.text.size() < stringLimit_) v.text.push_back(static_cast<char>(high * 16));
        if (i < n_) ++i;
    } else if (c == '/') {
        v.type = Value::Name;
        ++i;
        while (i < n_ && !IsDelimiter(d_[i])) {
            if (d_[i] == '#' && i + 2 < n_ && HexDigit(d_[i + 1]) >= 0 && HexDigit(d_[i + 2]) >= 0) {
                v.text.push_back(static_cast<char>(HexDigit(d_[i + 1]) * 16 + HexDigit(d_[i + 2])));
                i += 3;
            } else {
                v.text.push_back(d_[i++]);
            }
        }
    } else if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
        std::string word = Word(i);
        double number = 0;
        if (!WholeNumberValue(word, number)) {
            char* end = nullptr;
            number = std::strtod(word.c_str(), &end);
            if (end == word.c_str()) return v;
        }
        i += word.size();
        v.type = Value::Number;
        v.number = number;
        // "N G R" is a reference.
        if (IsWholeNumber(word)) {
            size_t j = i;
            SkipWhite(j);
            std::string gen = Word(j);
            if (!gen.empty() && IsWholeNumber(gen)) {
                size_t k = j + gen.size();
                SkipWhite(k);
                if (k < n_ && d_[k] == 'R' && (k + 1 >= n_ || IsDelimiter(d_[k + 1]))) {
                    v.type = Value::Reference;
                    v.objectNumber = std::atoi(word.c_str());
                    v.generation = std::atoi(gen.c_str());
                    i = k + 1;
                }
            }
        }
    } else {
        std::string word = Word(i);
        if (word == "true" || word == "false") {
            v.type = Value::Boolean;
            v.boolean = word == "true";
            i += word.size();
        } else if (word == "null") {
            i += word.size();
        } else {
            return v;  // a keyword or a stray delimiter: no value here
        }
    }
    pos = i;
    return v;
}

size_t Lexer::LiteralString(size_t i, std::string& out) const {
    int depth = 0;
    auto put = [&out, this](char c) {
        if (out.size() < stringLimit_) out.push_back(c);
    };
    for (; i < n_; ++i) {
        char c = d_[i];
        if (c == '(') {
            if (depth++ > 0) put(c);
        } else if (c == ')') {
            if (--depth == 0) return i + 1;
            put(c);
        } else if (c == '\\' && i + 1 < n_) {
            char e = d_[++i];
            switch (e) {
            case 'n': put('\n'); break;
            case 'r': put('\r'); break;
            case 't': put('\t'); break;
            case 'b': put('\b'); break;
            case 'f': put('\f'); break;
            case '\r': if (i + 1 < n_ && d_[i + 1] == '\n') ++i; break;  // line continues
            case '\n': break;
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int k = 0; k < 2 && i + 1 < n_ && d_[i + 1] >= '0' && d_[i + 1] <= '7'; ++k)
                        value = value * 8 + (d_[++i] - '0');
                    put(static_cast<char>(value & 0xff));
                } else {
                    put(e);
                }
            }
        } else {
            put(c);
        }
    }
    return n_;
}

Value ParseValue(const char* data, size_t size, size_t& pos) {
    if (!data) return Value();
    Lexer lexer(data, size);
    size_t start = pos;
    Value v = lexer.Parse(pos);
    if (!lexer.TooDeep()) return v;
    pos = start;
    return Value();
}

} // namespace pdf
