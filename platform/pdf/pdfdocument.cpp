#include "pdfdocument.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

#include "pdffilters.h"

namespace pdf {
namespace {

constexpr int kMaxChain = 32;              // references followed one after the other
constexpr size_t kMaxLoadDepth = 16;       // objects read inside the reading of others
constexpr size_t kMaxSections = 1024;      // cross-reference sections followed through /Prev
constexpr size_t kKeptBudgetExtra = 16u << 20;   // decoded streams kept beyond the file's size
constexpr size_t kPackEntryCost = 48;             // bytes kept for each object an object stream lists
constexpr size_t kHeaderRoom = 1024;              // where the "%PDF-" header may start
constexpr size_t kDecodeBudgetExtra = 128u << 20; // decoded bytes beyond 16 times the file's size
constexpr size_t kValueBudgetExtra = 48u << 20;   // memory of values kept beyond 8 times the file's size

// The position of the last occurrence of word in [0, size); npos when there is none.
size_t FindLast(const char* d, size_t size, const char* word) {
    const size_t len = std::strlen(word);
    for (size_t i = size >= len ? size - len + 1 : 0; i-- > 0;)
        if (d[i] == word[0] && std::memcmp(d + i, word, len) == 0) return i;
    return std::string::npos;
}

// Where "%PDF-" starts within the first kilobyte; 0 when it is not there.
size_t HeaderAt(const char* d, size_t size) {
    for (size_t i = 0; i + 5 <= size && i < kHeaderRoom; ++i)
        if (d[i] == '%' && std::memcmp(d + i, "%PDF-", 5) == 0) return i;
    return 0;
}

bool ParseOffset(const std::string& word, size_t& out) {
    if (word.empty() || word.size() > 18) return false;
    size_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<size_t>(c - '0');
    }
    out = v;
    return true;
}

// The memory the values kept of a file of size bytes may hold.
size_t ValueBudget(size_t size) {
    return (size > (SIZE_MAX - kValueBudgetExtra) / 8 ? SIZE_MAX - kValueBudgetExtra : size * 8) + kValueBudgetExtra;
}

Value Reference(int number) {
    Value v;
    v.type = Value::Reference;
    v.objectNumber = number;
    return v;
}

} // namespace

// A decoded object stream: its bytes and where each object it packs begins.
struct Document::Pack {
    std::shared_ptr<const std::string> bytes;
    std::unordered_map<int, size_t> offsets;   // object number -> offset of its value
    std::vector<int> order;                    // the object numbers as the stream lists them
};

Document::Document(const char* data, size_t size) : d_(data ? data : ""), n_(data ? size : 0) {
    decodeBudget_ = (n_ > (SIZE_MAX - kDecodeBudgetExtra) / 16 ? SIZE_MAX - kDecodeBudgetExtra : n_ * 16) + kDecodeBudgetExtra;
    maxEntries_ = n_ / 8 + 4096;
    valueBudget_ = ValueBudget(n_);
    trailer_.type = Value::Dictionary;
    trailer_.entries = std::make_shared<std::map<std::string, Value>>();
    size_t at = FindLast(d_, n_, "startxref");
    size_t offset = 0;
    bool hasOffset = false;
    if (at != std::string::npos) {
        Lexer lex(d_, n_);
        size_t i = at + 9;
        lex.SkipWhite(i);
        hasOffset = ParseOffset(lex.Word(i), offset);
    }
    // Bytes before the header: offsets count from the header, unless they lead to a section
    // only when counted from the file's start.
    if (const size_t header = HeaderAt(d_, n_)) {
        auto sectionAt = [&](size_t where) {
            if (where >= n_) return false;
            Lexer lex(d_, n_);
            size_t i = where;
            lex.SkipWhite(i);
            int number = 0, generation = 0;
            return lex.Word(i) == "xref" || ObjectHeaderAt(where, number, generation) != 0;
        };
        if (!hasOffset || !sectionAt(offset) || sectionAt(header + offset)) {
            d_ += header;
            n_ -= header;
        }
    }
    bool read = hasOffset && ReadCrossReferences(offset);
    // A linearized file whose last section lacks the catalogue: the first page's section, right
    // after the linearization dictionary, holds it.
    if (read && !trailer_.Get("Root")) {
        Lexer lex(d_, n_, valueBudget_);
        size_t i = 0;
        lex.SkipWhite(i);   // the header is a comment
        int number = 0, generation = 0;
        size_t body = ObjectHeaderAt(i, number, generation);
        Value dict = body ? lex.Parse(body) : Value();
        size_t end = dict.Get("Linearized") ? NextKeyword(&KeywordIndex::endobj, body) : std::string::npos;
        if (end != std::string::npos) read = ReadCrossReferences(end + 6);
    }
    if (!read || !trailer_.Get("Root") || !EntriesPointAtTheirObjects()) Rebuild();
    SetUpEncryption();
    if (damaged_) FindCatalogue();
}

Document::~Document() = default;

// ---- cross-reference sections ----------------------------------------------------------------

// False when a section cannot be read, and for a chain that leads back into itself or goes on
// past the sections followed: the objects of the sections not read would be missing.
bool Document::ReadCrossReferences(size_t offset) {
    std::set<size_t> seen;
    bool hasPrev = true;
    for (size_t sections = 0; hasPrev; ++sections) {
        if (offset >= n_ || !seen.insert(offset).second || sections == kMaxSections) return false;
        size_t prev = 0;
        hasPrev = false;
        if (!ReadSection(offset, prev, hasPrev)) return false;
        offset = prev;
    }
    return true;
}

bool Document::ReadSection(size_t offset, size_t& prev, bool& hasPrev) {
    Lexer lex(d_, n_, valueBudget_);
    size_t i = offset;
    lex.SkipWhite(i);
    Value dict;
    if (lex.Word(i) == "xref") {
        i += 4;
        size_t t = NextKeyword(&KeywordIndex::trailer, i);
        if (t == std::string::npos) return false;
        t += 7;
        dict = lex.Parse(t);
        Charge(lex);
        if (dict.type != Value::Dictionary) return false;
        // A hybrid file: the stream section of the same update holds the packed objects, which
        // its table lists as free. It is read first, so that those entries stand.
        if (const Value* stm = dict.Get("XRefStm")) {
            Value extra;
            if (stm->IsNumber() && stm->number >= 0 && stm->number < static_cast<double>(n_))
                ReadStreamSection(static_cast<size_t>(stm->number), extra);
        }
        if (!ReadTableSection(i)) return false;
        MergeTrailer(dict, false);
    } else {
        if (!ReadStreamSection(i, dict)) return false;
        MergeTrailer(dict, false);
    }
    if (const Value* p = dict.Get("Prev")) {
        if (p->IsNumber() && p->number >= 0 && p->number < static_cast<double>(n_)) {
            prev = static_cast<size_t>(p->number);
            hasPrev = true;
        }
    }
    return true;
}

// The subsections of a classic table, from after "xref" to "trailer". Entries already known
// come from a newer section and stay.
bool Document::ReadTableSection(size_t i) {
    Lexer lex(d_, n_);
    for (;;) {
        lex.SkipWhite(i);
        std::string first = lex.Word(i);
        if (first == "trailer" || first.empty()) return first == "trailer";
        i += first.size();
        lex.SkipWhite(i);
        std::string count = lex.Word(i);
        i += count.size();
        if (!Lexer::IsWholeNumber(first) || !Lexer::IsWholeNumber(count)) return false;
        const long long start = std::atoll(first.c_str()), n = std::atoll(count.c_str());
        if (start + n > INT_MAX) return false;
        for (long long k = 0; k < n; ++k) {
            std::string words[3];
            for (std::string& w : words) {
                lex.SkipWhite(i);
                w = lex.Word(i);
                if (w.empty()) return false;
                i += w.size();
            }
            size_t offset = 0;
            if (!ParseOffset(words[0], offset) || !Lexer::IsWholeNumber(words[1])) return false;
            const int number = static_cast<int>(start + k);
            if (xref_.count(number)) continue;
            Entry e;
            e.generation = std::atoi(words[1].c_str());
            if (words[2] == "n" && !(number == 0 && offset == 0)) {
                e.kind = Entry::Plain;
                e.offset = offset;
            }
            if (!AddEntry(number, e)) return true;
        }
    }
}

bool Document::ReadStreamSection(size_t offset, Value& dict) {
    int number = 0, generation = 0;
    if (!ObjectHeaderAt(offset, number, generation)) return false;
    StreamAt at;
    if (!ParseObjectAt(offset, number, dict, &at) || at.length == 0) return false;
    const Value* type = dict.Get("Type");
    if (!type || !type->IsName("XRef")) return false;
    cache_[number] = dict;
    SetStream(number, at);
    std::shared_ptr<const std::string> decoded = Stream(Reference(number));
    if (!decoded) return false;
    const std::string& data = *decoded;
    const std::vector<Value>& w = dict.Get("W") ? dict.Get("W")->Items() : std::vector<Value>();
    if (w.size() != 3) return false;
    int widths[3];
    size_t row = 0;
    for (int k = 0; k < 3; ++k) {
        widths[k] = w[k].Int(-1);
        if (widths[k] < 0 || widths[k] > 8) return false;
        row += static_cast<size_t>(widths[k]);
    }
    if (row == 0) return false;
    std::vector<std::pair<long long, long long>> ranges;
    if (const Value* index = dict.Get("Index")) {
        const std::vector<Value>& items = index->Items();
        for (size_t k = 0; k + 1 < items.size(); k += 2) ranges.emplace_back(items[k].Int(-1), items[k + 1].Int(-1));
    } else {
        const Value* size = dict.Get("Size");
        ranges.emplace_back(0, size ? size->Int(-1) : -1);
    }
    size_t at2 = 0;
    auto field = [&](int k, long long fallback) {
        if (widths[k] == 0) return fallback;
        long long v = 0;
        for (int b = 0; b < widths[k]; ++b) v = (v << 8) | static_cast<unsigned char>(data[at2++]);
        return v;
    };
    for (const auto& range : ranges) {
        if (range.first < 0 || range.second < 0 || range.first + range.second > INT_MAX) return false;
        for (long long k = 0; k < range.second; ++k) {
            if (at2 + row > data.size()) return true;   // a short table: what it holds
            const long long kind = field(0, 1), f2 = field(1, 0), f3 = field(2, 0);
            const int objectNumber = static_cast<int>(range.first + k);
            if (xref_.count(objectNumber)) continue;
            Entry e;
            if (kind == 1 && f2 >= 0 && static_cast<unsigned long long>(f2) < n_) {
                e.kind = Entry::Plain;
                e.offset = static_cast<size_t>(f2);
                e.generation = static_cast<int>(f3 & 0xffff);
            } else if (kind == 2 && f2 > 0 && f2 <= INT_MAX && f3 >= 0 && f3 <= INT_MAX) {
                e.kind = Entry::Packed;
                e.container = static_cast<int>(f2);
                e.index = static_cast<int>(f3);
            } else {
                // A free row, or an entry that leads nowhere: only entries in use are kept (a
                // stream's rows cost next to nothing in the file), an older section may know
                // better.
                continue;
            }
            if (!AddEntry(objectNumber, e)) return true;
        }
    }
    return true;
}

void Document::Charge(const Lexer& lex) {
    valueBudget_ = lex.Budget();
    if (lex.Dropped()) valuesCut_ = true;
}

bool Document::AddEntry(int number, const Entry& e) {
    if (xref_.size() >= maxEntries_ && !xref_.count(number)) return false;
    xref_[number] = e;
    return true;
}

void Document::MergeTrailer(const Value& dict, bool newerWins) {
    if (dict.type != Value::Dictionary) return;
    for (const auto& kv : *dict.entries) {
        if (kv.first == "Prev" || kv.first == "XRefStm" || kv.first == "Length" || kv.first == "Filter" ||
            kv.first == "DecodeParms" || kv.first == "W" || kv.first == "Index" || kv.first == "Type")
            continue;
        if (newerWins || !trailer_.entries->count(kv.first)) (*trailer_.entries)[kv.first] = kv.second;
    }
}

// "N G obj" at the position: the position after it, 0 when there is none.
size_t Document::ObjectHeaderAt(size_t at, int& number, int& generation) const {
    Lexer lex(d_, n_);
    size_t i = at;
    lex.SkipWhite(i);
    std::string words[3];
    for (std::string& w : words) {
        lex.SkipWhite(i);
        w = lex.Word(i);
        if (w.empty()) return 0;
        i += w.size();
    }
    if (!Lexer::IsWholeNumber(words[0]) || !Lexer::IsWholeNumber(words[1]) || words[2] != "obj") return 0;
    number = std::atoi(words[0].c_str());
    generation = std::atoi(words[1].c_str());
    return i;
}

bool Document::EntriesPointAtTheirObjects() const {
    for (const auto& kv : xref_) {
        if (kv.second.kind != Entry::Plain) continue;
        int number = -1, generation = 0;
        if (!ObjectHeaderAt(kv.second.offset, number, generation) || number != kv.first) return false;
    }
    return true;
}

// ---- rebuilding a damaged file -----------------------------------------------------------

void Document::Rebuild() {
    damaged_ = true;
    xref_.clear();
    cache_.clear();
    unreadable_.clear();
    streams_.clear();
    decoded_.clear();
    packs_.clear();
    keptBytes_ = 0;
    trailer_.entries->clear();
    valueBudget_ = ValueBudget(n_);   // the values read before are let go with the cache
    Lexer lex(d_, n_);
    // Walk the file token by token; "N G obj" starts a definition, "trailer" a trailer. The
    // two words before the current one, and where the older began.
    std::string older, newer;
    size_t olderAt = 0, newerAt = 0;
    size_t i = 0;
    while (i < n_ && !lex.TooDeep()) {
        lex.SkipWhite(i);
        if (i >= n_) break;
        if (IsDelimiter(d_[i])) {
            // Strings, names, arrays and dictionaries outside an object are stepped over whole.
            size_t before = i;
            lex.SetBudget(valueBudget_);
            lex.Parse(i);
            if (i == before) ++i;
            older.clear();
            newer.clear();
            continue;
        }
        const size_t wordAt = i;
        std::string word = lex.Word(i);
        i += word.empty() ? 1 : word.size();
        if (word == "obj" && Lexer::IsWholeNumber(older) && Lexer::IsWholeNumber(newer)) {
            const int number = std::atoi(older.c_str());
            Entry e;
            e.kind = Entry::Plain;
            e.offset = olderAt;
            e.generation = std::atoi(newer.c_str());
            AddEntry(number, e);
            size_t start = i;
            lex.SetBudget(valueBudget_);
            Value v = lex.Parse(i);
            older.clear();
            newer.clear();
            if (i == start) continue;
            const Value* type = v.Get("Type");
            if (type && type->IsName("XRef")) MergeTrailer(v, true);
            if (type && type->IsName("ObjStm")) scannedPacks_.emplace_back(olderAt, number);
            if (type && type->IsName("Catalog")) scannedCatalogue_ = number;
            // A stream's bytes are never scanned: jump over them.
            size_t j = i;
            lex.SkipWhite(j);
            if (lex.Word(j) == "stream") {
                size_t end = NextKeyword(&KeywordIndex::endstream, j + 6);
                i = end == std::string::npos ? n_ : end + 9;
            }
            continue;
        }
        if (word == "trailer") {
            lex.SetBudget(valueBudget_);
            Value v = lex.Parse(i);
            MergeTrailer(v, true);
            older.clear();
            newer.clear();
            continue;
        }
        older = std::move(newer);
        olderAt = newerAt;
        newer = std::move(word);
        newerAt = wordAt;
    }
    if (lex.TooDeep()) {
        tooDeep_ = true;
        xref_.clear();
        trailer_.entries->clear();
        scannedPacks_.clear();
    }
}

// After a rebuild: the objects of the object streams found (unless a later plain definition
// replaces them), and the catalogue when no trailer names one.
void Document::FindCatalogue() {
    for (const auto& found : scannedPacks_) {
        auto container = xref_.find(found.second);
        if (container == xref_.end() || container->second.offset != found.first) continue;   // replaced later
        std::shared_ptr<Pack> pack = LoadPack(found.second);
        if (!pack) continue;
        for (size_t k = 0; k < pack->order.size(); ++k) {
            const int number = pack->order[k];
            auto it = xref_.find(number);
            if (it != xref_.end() && it->second.offset > found.first) continue;
            Entry e;
            e.kind = Entry::Packed;
            e.offset = found.first;
            e.container = found.second;
            e.index = static_cast<int>(k);
            if (AddEntry(number, e)) {
                cache_.erase(number);
                unreadable_.erase(number);
            }
        }
    }
    const Value* root = trailer_.Get("Root");
    if (root && Resolve(*root).type == Value::Dictionary) return;
    int catalogue = scannedCatalogue_;
    size_t newest = 0;
    for (const auto& kv : xref_) {
        if (kv.second.kind != Entry::Packed || kv.second.offset < newest) continue;
        const Value* v = Object(kv.first);
        const Value* type = v ? v->Get("Type") : nullptr;
        if (type && type->IsName("Catalog")) {
            catalogue = kv.first;
            newest = kv.second.offset;
        }
    }
    if (catalogue > 0) (*trailer_.entries)["Root"] = Reference(catalogue);
}

// ---- encryption ---------------------------------------------------------------------------

void Document::SetUpEncryption() {
    const Value* encrypt = trailer_.Get("Encrypt");
    if (!encrypt) return;
    // A null, or a reference to an object the file does not define (which is null): the file
    // is not encrypted.
    if (encrypt->type == Value::Null) return;
    if (encrypt->type == Value::Reference) {
        const Value* object = Object(encrypt->objectNumber);
        // An object defined as null is null too; one that cannot be read is a broken dictionary.
        if (!object || (object->type == Value::Null && !unreadable_.count(encrypt->objectNumber))) return;
        encryptObject_ = encrypt->objectNumber;
    }
    const Value& dict = Resolve(*encrypt);
    std::string firstId;
    if (const Value* id = trailer_.Get("ID")) {
        const std::vector<Value>& items = Resolve(*id).Items();
        if (!items.empty() && items[0].type == Value::String) firstId = items[0].text;
    }
    // The handler's values as plain values (its crypt filters are dictionaries in place).
    auto handler = std::make_unique<SecurityHandler>(dict, firstId);
    switch (handler->state()) {
    case SecurityHandler::State::Open:
        crypt_ = std::move(handler);
        // Objects and streams read before the handler was known (none but the handler's own
        // and the cross-reference streams, as a rule) are read again.
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (it->first == encryptObject_) ++it;
            else it = cache_.erase(it);
        }
        unreadable_.clear();
        decoded_.clear();
        packs_.clear();
        keptBytes_ = 0;
        break;
    case SecurityHandler::State::NeedsPassword: access_ = Access::NeedsPassword; break;
    case SecurityHandler::State::Unsupported: access_ = Access::Unsupported; break;
    case SecurityHandler::State::Damaged: access_ = Access::Damaged; break;
    }
}

void Document::DecryptStrings(Value& v, int number, int generation) {
    if (v.type == Value::String) {
        if (!crypt_->DecryptString(v.text, number, generation)) v.text.clear();
    } else if (v.type == Value::Array && v.items) {
        for (Value& item : *v.items) DecryptStrings(item, number, generation);
    } else if (v.type == Value::Dictionary && v.entries) {
        for (auto& kv : *v.entries) DecryptStrings(kv.second, number, generation);
    }
}

// ---- objects ------------------------------------------------------------------------------

bool Document::ParseObjectAt(size_t offset, int number, Value& out, StreamAt* stream) {
    int found = -1, generation = 0;
    size_t i = ObjectHeaderAt(offset, found, generation);
    if (!i || found != number) return false;
    Lexer lex(d_, n_, valueBudget_);
    out = lex.Parse(i);
    Charge(lex);
    if (lex.TooDeep()) {
        tooDeep_ = true;
        out = Value();
        return false;
    }
    if (!stream || out.type != Value::Dictionary) return true;
    size_t j = i;
    lex.SkipWhite(j);
    if (lex.Word(j) != "stream") return true;
    j += 6;
    if (j < n_ && d_[j] == '\r') ++j;
    if (j < n_ && d_[j] == '\n') ++j;
    stream->start = j;
    stream->generation = generation;
    // The length the dictionary gives, when "endstream" follows it; else up to "endstream".
    size_t length = std::string::npos;
    if (const Value* l = out.Get("Length")) {
        const Value& resolved = l->type == Value::Reference && l->objectNumber != number ? Resolve(*l) : *l;
        if (resolved.IsNumber() && resolved.number >= 0 && resolved.number <= static_cast<double>(n_ - j)) {
            size_t e = j + static_cast<size_t>(resolved.number);
            lex.SkipWhite(e);
            if (lex.Word(e) == "endstream") length = static_cast<size_t>(resolved.number);
        }
    }
    if (length == std::string::npos) {
        size_t e = NextKeyword(&KeywordIndex::endstream, j);
        if (e == std::string::npos) e = n_;
        length = e - j;
        if (length > 0 && d_[j + length - 1] == '\n') --length;
        if (length > 0 && d_[j + length - 1] == '\r') --length;
    }
    stream->length = length;
    if (length == 0) stream->start = j;
    return true;
}

const Value* Document::Object(int n) {
    auto cached = cache_.find(n);
    if (cached != cache_.end()) return &cached->second;
    auto it = xref_.find(n);
    if (it == xref_.end() || it->second.kind == Entry::Free || tooDeep_) return nullptr;
    // Read inside the reading of too many others (a /Length that refers on and on): not read
    // here, and not kept as missing, so that it is read when asked for nearer the top.
    if (loading_.size() >= kMaxLoadDepth) {
        ++depthCuts_;
        return nullptr;
    }
    if (!loading_.insert(n).second) return nullptr;   // a value that leads back to itself
    const Entry e = it->second;
    Value v;
    if (e.kind == Entry::Plain) {
        StreamAt at;
        at.length = 0;
        at.start = std::string::npos;
        if (ParseObjectAt(e.offset, n, v, &at)) {
            if (at.start != std::string::npos) SetStream(n, at);
            const Value* type = v.Get("Type");
            const bool plainText = n == encryptObject_ || (type && type->IsName("XRef"));
            if (crypt_ && !plainText) DecryptStrings(v, n, e.generation);
        } else {
            v = Value();
            unreadable_.insert(n);
        }
    } else if (!ReadPacked(e, n, v)) {
        v = Value();
        unreadable_.insert(n);
    }
    loading_.erase(n);
    return &(cache_[n] = std::move(v));
}

const Value& Document::Resolve(const Value& v) {
    const Value* p = &v;
    for (int k = 0; k < kMaxChain && p->type == Value::Reference; ++k) {
        p = Object(p->objectNumber);
        if (!p) return NullValue();
    }
    return p->type == Value::Reference ? NullValue() : *p;
}

bool Document::RawStream(int number, const Value& dict, std::string& out, size_t limit) {
    auto at = streams_.find(number);
    if (at == streams_.end() || at->second.length > limit * 2 + 1024) return false;
    out.assign(d_ + at->second.start, at->second.length);
    const Value* type = dict.Get("Type");
    if (crypt_ && number != encryptObject_ && !(type && type->IsName("XRef")))
        return crypt_->DecryptStream(out, number, at->second.generation);
    return true;
}

void Document::SetStream(int number, const StreamAt& at) {
    auto known = streams_.find(number);
    if (known != streams_.end() && known->second.start == at.start && known->second.length == at.length) return;
    streams_[number] = at;
    decoded_.erase(number);   // what was decoded came from other bytes
    packs_.erase(number);
}

// Keeps a decoded stream while those kept fit the budget; over it, the ones kept are let go (the
// objects read from them stay, and a stream asked for again is decoded again, at its cost).
void Document::Keep(int number, const std::shared_ptr<const std::string>& bytes) {
    const size_t budget = n_ + kKeptBudgetExtra;
    if (keptBytes_ + bytes->size() > budget) {
        for (auto it = decoded_.begin(); it != decoded_.end();) {
            if (it->second.bytes) it = decoded_.erase(it);
            else ++it;
        }
        for (auto it = packs_.begin(); it != packs_.end();) {
            if (it->second) it = packs_.erase(it);
            else ++it;
        }
        keptBytes_ = 0;
    }
    if (bytes->size() > budget) return;
    decoded_[number].bytes = bytes;
    keptBytes_ += bytes->size();
}

std::shared_ptr<const std::string> Document::Stream(const Value& v, size_t limit, bool cutAtLimit) {
    if (v.type != Value::Reference) return nullptr;
    const int number = v.objectNumber;
    auto memo = decoded_.find(number);
    if (memo != decoded_.end()) {
        const Decoded& d = memo->second;
        if (d.bytes) {
            if (d.bytes->size() <= limit) return d.bytes;
            return cutAtLimit ? std::make_shared<const std::string>(*d.bytes, 0, limit) : nullptr;
        }
        // What failed for its size may still give its first bytes.
        if (d.failed && limit <= d.failedLimit && !(cutAtLimit && d.failedLimit != SIZE_MAX)) return nullptr;
    }
    // A failure is remembered unless an object it needed was left unread for its depth.
    const size_t cuts = depthCuts_;
    auto fail = [&](size_t under) -> std::shared_ptr<const std::string> {
        if (depthCuts_ != cuts) return nullptr;
        Decoded& d = decoded_[number];
        d.failed = true;
        d.failedLimit = std::max(d.failedLimit, under);
        return nullptr;
    };
    // With the decoding budget spent, the first bytes are none: not worth the raw bytes' copy.
    if (cutAtLimit && (limit < decodeBudget_ ? limit : decodeBudget_) == 0) return nullptr;
    const Value& dict = Resolve(v);
    if (dict.type != Value::Dictionary) return fail(SIZE_MAX);
    std::string raw;
    if (!RawStream(number, dict, raw, limit)) return fail(streams_.count(number) ? limit : SIZE_MAX);
    size_t work = raw.size();
    // The filters and their parameters, references resolved.
    const Value* f = dict.Get("Filter");
    const Value* p = dict.Get("DecodeParms");
    Value filter = f ? Resolve(*f) : Value();
    Value parms = p ? Resolve(*p) : Value();
    auto resolveItems = [&](Value& container) {
        if (container.type == Value::Array && container.items) {
            auto copy = std::make_shared<std::vector<Value>>(*container.items);
            for (Value& item : *copy) item = Resolve(item);
            container.items = copy;
        }
    };
    resolveItems(filter);
    resolveItems(parms);
    auto resolveEntries = [&](Value& d) {
        if (d.type != Value::Dictionary || !d.entries) return;
        auto copy = std::make_shared<std::map<std::string, Value>>(*d.entries);
        for (auto& kv : *copy) kv.second = Resolve(kv.second);
        d.entries = copy;
    };
    resolveEntries(parms);
    if (parms.type == Value::Array && parms.items)
        for (Value& item : *parms.items) resolveEntries(item);
    std::string out;
    DecodeResult r = DecodeStream(raw, filter, parms, limit < decodeBudget_ ? limit : decodeBudget_, out, work, cutAtLimit);
    // Every byte produced counts, whether the decode is kept or fails.
    decodeBudget_ -= work < decodeBudget_ ? work : decodeBudget_;
    if (r == DecodeResult::Unsupported) return fail(SIZE_MAX);
    if (r == DecodeResult::Limited) return std::make_shared<const std::string>(std::move(out));
    if (r != DecodeResult::Whole && r != DecodeResult::Cut) return fail(limit);
    auto bytes = std::make_shared<const std::string>(std::move(out));
    Keep(number, bytes);
    return bytes;
}

bool Document::StreamData(const Value& v, std::string& out, size_t limit) {
    std::shared_ptr<const std::string> bytes = Stream(v, limit);
    if (!bytes) {
        out.clear();
        return false;
    }
    out = *bytes;
    return true;
}

std::shared_ptr<Document::Pack> Document::LoadPack(int container) {
    auto found = packs_.find(container);
    if (found != packs_.end()) return found->second;
    const size_t cuts = depthCuts_;
    std::shared_ptr<Pack> pack = ReadPack(container);
    if (!pack && depthCuts_ != cuts) return pack;   // tried again when asked for nearer the top
    packs_[container] = pack;
    if (pack) keptBytes_ += pack->order.size() * kPackEntryCost;
    return pack;
}

std::shared_ptr<Document::Pack> Document::ReadPack(int container) {
    auto entry = xref_.find(container);
    if (entry == xref_.end() || entry->second.kind != Entry::Plain) return nullptr;   // no streams in streams
    const Value* dict = Object(container);
    const Value* type = dict ? dict->Get("Type") : nullptr;
    if (!type || !type->IsName("ObjStm")) return nullptr;
    const Value* n = dict->Get("N");
    const Value* first = dict->Get("First");
    const int count = n ? Resolve(*n).Int(-1) : -1;
    const int firstAt = first ? Resolve(*first).Int(-1) : -1;
    if (count < 0 || firstAt < 0) return nullptr;
    auto pack = std::make_shared<Pack>();
    pack->bytes = Stream(Reference(container), n_ + kKeptBudgetExtra);
    if (!pack->bytes || static_cast<size_t>(firstAt) > pack->bytes->size()) return nullptr;
    Lexer lex(pack->bytes->data(), static_cast<size_t>(firstAt), valueBudget_);
    size_t i = 0;
    for (int k = 0; k < count; ++k) {
        Value number = lex.Parse(i), offset = lex.Parse(i);
        const int object = number.Int(-1), at = offset.Int(-1);
        if (object < 0 || at < 0) break;
        pack->offsets.emplace(object, static_cast<size_t>(firstAt) + static_cast<size_t>(at));
        pack->order.push_back(object);
    }
    return pack;
}

bool Document::ReadPacked(const Entry& e, int number, Value& out) {
    std::shared_ptr<Pack> pack = LoadPack(e.container);
    if (!pack) return false;
    auto at = pack->offsets.find(number);
    if (at == pack->offsets.end() || at->second >= pack->bytes->size()) return false;
    Lexer lex(pack->bytes->data(), pack->bytes->size(), valueBudget_);
    size_t i = at->second;
    out = lex.Parse(i);
    Charge(lex);
    if (lex.TooDeep()) {
        tooDeep_ = true;
        out = Value();
        return false;
    }
    return true;
}

// ---- where streams and objects end ---------------------------------------------------------

size_t Document::NextKeyword(const std::vector<size_t> KeywordIndex::*list, size_t from) {
    if (!keywords_.built) {
        keywords_.built = true;
        for (size_t i = 0; i < n_; ++i) {
            const char c = d_[i];
            if (c == 'e') {
                if (n_ - i >= 9 && std::memcmp(d_ + i, "endstream", 9) == 0) keywords_.endstream.push_back(i);
                else if (n_ - i >= 6 && std::memcmp(d_ + i, "endobj", 6) == 0) keywords_.endobj.push_back(i);
            } else if (c == 't' && n_ - i >= 7 && std::memcmp(d_ + i, "trailer", 7) == 0) {
                keywords_.trailer.push_back(i);
            }
        }
    }
    const std::vector<size_t>& positions = keywords_.*list;
    auto it = std::lower_bound(positions.begin(), positions.end(), from);
    return it == positions.end() ? std::string::npos : *it;
}

// ---- pages --------------------------------------------------------------------------------

bool NodeSet::First(const Value& resolved) {
    const void* identity = resolved.type == Value::Dictionary ? static_cast<const void*>(resolved.entries.get())
                           : resolved.type == Value::Array    ? static_cast<const void*>(resolved.items.get())
                                                              : nullptr;
    return identity && seen_.insert(identity).second;
}

namespace {

void CollectPages(Document& doc, const Value& node, int depth, NodeSet& seen, std::vector<PageRef>& out,
                  size_t maxPages) {
    if (depth > kMaxNesting || out.size() >= maxPages) return;
    const Value& dict = doc.Resolve(node);
    if (dict.type != Value::Dictionary || !seen.First(dict)) return;
    const Value* kids = dict.Get("Kids");
    const Value* type = dict.Get("Type");
    if (kids && !(type && type->IsName("Page"))) {
        const Value& list = doc.Resolve(*kids);
        if (!seen.First(list)) return;
        for (const Value& kid : list.Items()) CollectPages(doc, kid, depth + 1, seen, out, maxPages);
        return;
    }
    PageRef page;
    page.number = node.type == Value::Reference ? node.objectNumber : 0;
    page.dict = &dict;
    out.push_back(page);
}

} // namespace

std::vector<PageRef> PageList(Document& doc, size_t maxPages) {
    std::vector<PageRef> pages;
    const Value* root = doc.Trailer().Get("Root");
    if (!root) return pages;
    const Value& catalogue = doc.Resolve(*root);
    const Value* tree = catalogue.Get("Pages");
    if (!tree) return pages;
    NodeSet seen;
    CollectPages(doc, *tree, 0, seen, pages, maxPages);
    return pages;
}

} // namespace pdf
