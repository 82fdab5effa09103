#include "pdffont.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "pdfdocument.h"
#include "pdfglyphs.h"

namespace pdf {

struct Font::UnicodeMap {
    struct Entry {
        uint32_t low, high;
        uint32_t at;          // the characters, pool[at, at + length)
        uint16_t length;
        bool counts;          // the last character counts up from low to high
    };
    std::vector<Entry> entries;   // sorted by low, entries of equal lows in the order defined
    std::u32string pool;
    std::vector<CodeSpace> spaces;

    bool Find(uint32_t code, std::u32string& out) const {
        auto it = std::upper_bound(entries.begin(), entries.end(), code,
                                   [](uint32_t c, const Entry& e) { return c < e.low; });
        // Ranges do not overlap in a map written as they should be: a few steps back cover
        // the ones that do.
        for (int step = 0; step < 8 && it != entries.begin(); ++step) {
            const Entry& e = *--it;
            if (code > e.high) continue;
            const size_t from = out.size();
            out.append(pool, e.at, e.length);
            if (e.counts && e.length > 0) out.back() = char32_t(out.back() + (code - e.low));
            return out.size() > from || e.length == 0;
        }
        return false;
    }
    size_t HeldBytes() const {
        return sizeof(*this) + entries.capacity() * sizeof(Entry) + pool.capacity() * sizeof(char32_t) +
               spaces.capacity() * sizeof(CodeSpace);
    }
};

namespace {

// The characters one destination of a map may give: more are cut.
constexpr size_t kMaxMappedCharacters = 32;
// The memory one value read from a map or a program may hold: more of an array is let go.
constexpr size_t kValueBudget = 1u << 20;
// The memory one /ToUnicode map may hold: a map for every code of two bytes holds a megabyte.
constexpr size_t kMaxMapBytes = 4u << 20;

uint32_t CodeOf(const char* bytes, size_t n) {
    uint32_t v = 0;
    for (size_t k = 0; k < n; ++k) v = (v << 8) | static_cast<unsigned char>(bytes[k]);
    return v;
}

uint32_t CodeOf(const std::string& bytes) {
    return CodeOf(bytes.data(), bytes.size());
}

// UTF-16BE bytes as characters (a byte left over counts as one character of its own).
std::u32string FromUtf16(const std::string& bytes) {
    std::u32string out;
    for (size_t k = 0; k < bytes.size() && out.size() < kMaxMappedCharacters; k += 2) {
        if (k + 1 == bytes.size()) {
            out.push_back(static_cast<unsigned char>(bytes[k]));
            break;
        }
        char32_t unit = (char32_t(static_cast<unsigned char>(bytes[k])) << 8) | static_cast<unsigned char>(bytes[k + 1]);
        if (unit >= 0xd800 && unit < 0xdc00 && k + 3 < bytes.size()) {
            const char32_t low = (char32_t(static_cast<unsigned char>(bytes[k + 2])) << 8) | static_cast<unsigned char>(bytes[k + 3]);
            if (low >= 0xdc00 && low < 0xe000) {
                unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
                k += 2;
            }
        }
        out.push_back(unit);
    }
    return out;
}

double NumberOf(Document& doc, const Value* v, double fallback) {
    if (!v) return fallback;
    const Value& r = doc.Resolve(*v);
    return r.IsNumber() ? r.number : fallback;
}

std::string NameOf(Document& doc, const Value* v) {
    if (!v) return std::string();
    const Value& r = doc.Resolve(*v);
    return r.type == Value::Name ? r.text : std::string();
}

// Reads the values and words of a map or a program, calling value(v) at each value and word(w)
// at each word (the keywords and operators) until one of them returns false. The values are
// the callers' to keep or let go, so that any bytes hold little.
template <typename OnValue, typename OnWord>
void Scan(const char* data, size_t size, OnValue value, OnWord word) {
    Lexer lex(data, size, kValueBudget);
    for (size_t i = 0; i < size;) {
        lex.SkipWhite(i);
        if (i >= size || lex.TooDeep()) break;
        const size_t before = i;
        lex.SetBudget(kValueBudget);
        Value v = lex.Parse(i);
        if (i != before) {
            if (!value(std::move(v))) break;
            continue;
        }
        const std::string w = lex.Word(i);
        i += w.empty() ? 1 : w.size();
        if (!w.empty() && !word(w)) break;
    }
}

// A name that is a few letters and the code it stands at, in decimal or hexadecimal ("a98",
// "g62", "cid41" at 0x41), as the bitmap fonts of TeX's drivers name their glyphs: the printable
// character of that code in ASCII or Latin-1.
bool NamedByCode(const std::string& name, int code, std::u32string& out) {
    size_t letters = 0;
    while (letters < name.size() && letters < 3 && std::isalpha(static_cast<unsigned char>(name[letters]))) ++letters;
    if (letters == 0 || letters == name.size() || code < 0x21 || code == 0x7f || (code >= 0x80 && code < 0xa1)) return false;
    const std::string digits = name.substr(letters);
    if (digits.size() > 3) return false;
    char decimal[8], hex[8], upperHex[8];
    std::snprintf(decimal, sizeof decimal, "%d", code);
    std::snprintf(hex, sizeof hex, "%02x", code);
    std::snprintf(upperHex, sizeof upperHex, "%02X", code);
    if (digits != decimal && digits != hex && digits != upperHex) return false;
    out.push_back(char32_t(code));
    return true;
}

} // namespace

// ---- Font ---------------------------------------------------------------------------------

size_t Font::NextCode(const std::string& s, size_t i, uint32_t& code) const {
    const size_t left = s.size() - i;
    if (!composite_) {
        code = static_cast<unsigned char>(s[i]);
        return 1;
    }
    const std::vector<CodeSpace>& spaces = !spaces_.empty() ? spaces_ : map_ && !unicodeCodes_ ? map_->spaces : spaces_;
    if (spaces.empty()) {
        const size_t n = std::min<size_t>(2, left);
        code = CodeOf(s.data() + i, n);
        return n;
    }
    size_t shortest = 4;
    for (size_t n = 1; n <= 4 && n <= left; ++n) {
        const uint32_t v = CodeOf(s.data() + i, n);
        for (const CodeSpace& space : spaces) {
            if (space.bytes == n && v >= space.low && v <= space.high) {
                code = v;
                return n;
            }
        }
    }
    for (const CodeSpace& space : spaces) shortest = std::min<size_t>(shortest, space.bytes);
    const size_t n = std::max<size_t>(1, std::min(shortest, left));
    code = CodeOf(s.data() + i, n);
    return n;
}

bool Font::Characters(uint32_t code, std::u32string& out) const {
    if (map_ && map_->Find(code, out)) return true;
    if (simple_ && code < 256 && simple_->length[code] > 0) {
        out.append(simple_->pool, simple_->at[code], simple_->length[code]);
        return true;
    }
    if (unicodeCodes_) {
        if (code > 0xffff) {
            // A surrogate pair as one four-byte code.
            const uint32_t high = code >> 16, low = code & 0xffff;
            if (high < 0xd800 || high >= 0xdc00 || low < 0xdc00 || low >= 0xe000) return false;
            out.push_back(char32_t(0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00)));
            return true;
        }
        if (code >= 0xd800 && code < 0xe000) return false;
        out.push_back(char32_t(code));
        return true;
    }
    return false;
}

double Font::Width(uint32_t code) const {
    if (simple_) return code < 256 ? simple_->widths[code] : defaultWidth_;
    if (!composite_) return defaultWidth_;
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), code,
                               [](uint32_t c, const WidthRange& r) { return c < r.low; });
    if (it != ranges_.begin() && code <= (it - 1)->high) return (it - 1)->width;
    return defaultWidth_;
}

size_t Font::HeldBytes() const {
    return sizeof(*this) + spaces_.capacity() * sizeof(CodeSpace) + ranges_.capacity() * sizeof(WidthRange) +
           (simple_ ? sizeof(SimpleCodes) + simple_->pool.capacity() * sizeof(char32_t) : 0);
}

// ---- FontSet ------------------------------------------------------------------------------

FontSet::FontSet(Document& doc, size_t memoryBudget) : doc_(doc), budget_(memoryBudget) {
    // Text before any font is chosen: StandardEncoding, letters half as wide as the size.
    default_ = std::make_unique<Font>();
    default_->simple_ = std::make_unique<Font::SimpleCodes>();
    Font::SimpleCodes& codes = *default_->simple_;
    const char* const* standard = BaseEncoding("StandardEncoding");
    for (int c = 0; c < 256; ++c) {
        codes.widths[c] = c == 32 ? 0.25f : 0.5f;
        std::u32string chars;
        if (standard[c] && GlyphNameText(standard[c], chars)) {
            codes.at[c] = uint32_t(codes.pool.size());
            codes.length[c] = uint8_t(chars.size());
            codes.pool += chars;
        }
    }
    nothing_ = std::make_unique<Font>();
}

FontSet::~FontSet() = default;

bool FontSet::Charge(size_t bytes) {
    if (bytes > budget_) {
        budget_ = 0;
        return false;
    }
    budget_ -= bytes;
    return true;
}

const Font& FontSet::Get(const Value& dict, size_t& work) {
    if (dict.type != Value::Dictionary || !dict.entries) return *default_;
    const void* identity = dict.entries.get();
    auto known = fonts_.find(identity);
    if (known != fonts_.end()) return known->second ? *known->second : *nothing_;
    // Past the budget a font is not read; the ones already read stay as they are.
    if (!Charge(sizeof(Font) + 64)) {
        fonts_.emplace(identity, nullptr);
        return *nothing_;
    }
    auto font = std::make_unique<Font>();
    const std::string subtype = NameOf(doc_, dict.Get("Subtype"));
    if (subtype == "Type0") ReadComposite(*font, dict, work);
    else ReadSimple(*font, dict, subtype == "Type3", work);
    if (const Value* map = dict.Get("ToUnicode")) font->map_ = ReadMap(*map, work);
    if (!Charge(font->HeldBytes() - sizeof(Font))) {
        fonts_.emplace(identity, nullptr);
        return *nothing_;
    }
    // The dictionary is the document's, which outlives the fonts: its address names it.
    const Font& result = *font;
    fonts_.emplace(identity, std::move(font));
    return result;
}

void FontSet::ReadSimple(Font& font, const Value& dict, bool type3, size_t& work) {
    font.simple_ = std::make_unique<Font::SimpleCodes>();
    Font::SimpleCodes& codes = *font.simple_;
    const Value& descriptor = dict.Get("FontDescriptor") ? doc_.Resolve(*dict.Get("FontDescriptor")) : NullValue();

    // Widths: thousandths of the size, or glyph space through the font matrix of a Type 3 font.
    double scale = 0.001;
    if (type3) {
        const Value* matrix = dict.Get("FontMatrix");
        const std::vector<Value>& m = matrix ? doc_.Resolve(*matrix).Items() : std::vector<Value>();
        if (!m.empty()) scale = NumberOf(doc_, &m[0], 0.001);
    }
    const Value* widthsValue = dict.Get("Widths");
    const std::vector<Value>& widths = widthsValue ? doc_.Resolve(*widthsValue).Items() : std::vector<Value>();
    const double missing = NumberOf(doc_, descriptor.Get("MissingWidth"), 0) * scale;
    if (widths.empty()) {
        // A font of the standard fourteen, as a rule: estimated widths.
        const bool fixed = NameOf(doc_, dict.Get("BaseFont")).find("Courier") != std::string::npos;
        for (int c = 0; c < 256; ++c) codes.widths[c] = fixed ? 0.6f : c == 32 ? 0.25f : 0.5f;
    } else {
        for (float& w : codes.widths) w = float(missing);
        const double first = NumberOf(doc_, dict.Get("FirstChar"), 0);
        for (size_t k = 0; k < widths.size(); ++k) {
            const double code = first + double(k);
            if (code >= 0 && code < 256) codes.widths[int(code)] = float(NumberOf(doc_, &widths[k], 0) * scale);
        }
    }
    font.defaultWidth_ = float(missing);

    // The glyph names: the base encoding, then the differences.
    std::vector<std::string> names(256);
    const Value& encoding = dict.Get("Encoding") ? doc_.Resolve(*dict.Get("Encoding")) : NullValue();
    const char* const* base = nullptr;
    if (encoding.type == Value::Name) base = BaseEncoding(encoding.text);
    else if (encoding.type == Value::Dictionary) base = BaseEncoding(NameOf(doc_, encoding.Get("BaseEncoding")));
    if (!base && !type3 && !BuiltInEncoding(descriptor, names, work)) base = BaseEncoding("StandardEncoding");
    if (base)
        for (int c = 0; c < 256; ++c) names[c] = base[c] ? base[c] : "";
    if (encoding.type == Value::Dictionary) {
        const Value* differences = encoding.Get("Differences");
        int code = 0;
        for (const Value& item : differences ? doc_.Resolve(*differences).Items() : std::vector<Value>()) {
            const Value& v = doc_.Resolve(item);
            if (v.IsNumber()) code = v.Int(256);
            else if (v.type == Value::Name && code >= 0 && code < 256) names[code++] = v.text;
        }
    }
    for (int c = 0; c < 256; ++c) {
        std::u32string chars;
        if (names[c].empty()) continue;
        if (!GlyphNameText(names[c], chars) && !NamedByCode(names[c], c, chars)) continue;
        chars.resize(std::min(chars.size(), kMaxMappedCharacters));
        codes.at[c] = uint32_t(codes.pool.size());
        codes.length[c] = uint8_t(chars.size());
        codes.pool += chars;
    }
}

bool FontSet::BuiltInEncoding(const Value& descriptor, std::vector<std::string>& names, size_t& work) {
    const Value* file = descriptor.Get("FontFile");
    std::shared_ptr<const std::vector<std::string>> builtIn = file ? ReadBuiltIn(*file, work) : nullptr;
    if (!builtIn) return false;
    names = *builtIn;
    return true;
}

// The encoding built into an embedded Type 1 program, read once a program: in its clear-text
// part, "StandardEncoding" or "dup CODE /NAME put" for each code.
std::shared_ptr<const std::vector<std::string>> FontSet::ReadBuiltIn(const Value& file, size_t& work) {
    const Value& stream = doc_.Resolve(file);
    if (stream.type != Value::Dictionary || !stream.entries) return nullptr;
    const void* identity = stream.entries.get();
    auto known = builtIns_.find(identity);
    if (known != builtIns_.end()) return known->second;
    builtIns_[identity] = nullptr;
    if (!Charge(sizeof(std::vector<std::string>) + 256 * sizeof(std::string))) return nullptr;
    std::shared_ptr<const std::string> bytes = doc_.Stream(file);
    if (!bytes || bytes->size() > work) return nullptr;
    work -= bytes->size();
    // The clear-text part: the first /Length1 bytes, or those before "eexec".
    const double length1 = NumberOf(doc_, stream.Get("Length1"), 0);
    size_t clear = length1 >= 1 && length1 < double(bytes->size()) ? size_t(length1) : bytes->size();
    clear = std::min(clear, bytes->find("eexec"));
    const std::string& text = *bytes;
    const size_t at = text.find("/Encoding");
    if (at == std::string::npos || at + 9 > clear) return nullptr;
    auto names = std::make_shared<std::vector<std::string>>(256);
    bool found = false;
    size_t held = 0;
    // The values since the last word: "dup CODE /NAME put" puts the name at the code.
    std::vector<Value> values;
    auto value = [&](Value&& v) {
        if (values.size() == 2) values.erase(values.begin());
        values.push_back(std::move(v));
        return true;
    };
    auto word = [&](const std::string& w) {
        if (w == "StandardEncoding") {
            const char* const* standard = BaseEncoding("StandardEncoding");
            for (int c = 0; c < 256; ++c) (*names)[c] = standard[c] ? standard[c] : "";
            found = true;
            return false;
        }
        if (w == "put" && values.size() == 2 && values[0].IsNumber() && values[1].type == Value::Name) {
            const int code = values[0].Int(-1);
            if (code >= 0 && code < 256) {
                held += values[1].text.size();
                (*names)[code] = values[1].text;
                found = true;
            }
        }
        values.clear();
        return w != "def" && w != "readonly" && w != "eexec";
    };
    Scan(text.data() + at + 9, clear - at - 9, value, word);
    if (!found || !Charge(held)) return nullptr;
    builtIns_[identity] = names;
    return names;
}

void FontSet::ReadComposite(Font& font, const Value& dict, size_t& work) {
    font.composite_ = true;
    font.defaultWidth_ = 1.0f;
    const Value* descendants = dict.Get("DescendantFonts");
    const std::vector<Value>& list = descendants ? doc_.Resolve(*descendants).Items() : std::vector<Value>();
    const Value& cidFont = list.empty() ? NullValue() : doc_.Resolve(list[0]);
    font.defaultWidth_ = float(NumberOf(doc_, cidFont.Get("DW"), 1000) / 1000);
    // /W: "first [w w ...]" and "first last w".
    const Value* w = cidFont.Get("W");
    const std::vector<Value>& items = w ? doc_.Resolve(*w).Items() : std::vector<Value>();
    for (size_t k = 0; k + 1 < items.size();) {
        const double first = NumberOf(doc_, &items[k], -1);
        const Value& next = doc_.Resolve(items[k + 1]);
        if (next.type == Value::Array) {
            const std::vector<Value>& ws = next.Items();
            for (size_t j = 0; j < ws.size() && first >= 0 && first + double(j) <= 4294967295.0; ++j) {
                const uint32_t c = uint32_t(first) + uint32_t(j);
                font.ranges_.push_back({c, c, float(NumberOf(doc_, &ws[j], 0) / 1000)});
            }
            k += 2;
        } else if (k + 2 < items.size()) {
            const double last = NumberOf(doc_, &next, -1);
            if (first >= 0 && last >= first && last <= 4294967295.0)
                font.ranges_.push_back({uint32_t(first), uint32_t(last), float(NumberOf(doc_, &items[k + 2], 0) / 1000)});
            k += 3;
        } else {
            break;
        }
    }
    std::stable_sort(font.ranges_.begin(), font.ranges_.end(),
                     [](const Font::WidthRange& a, const Font::WidthRange& b) { return a.low < b.low; });

    // The encoding: Identity (two bytes, each code its glyph), a Unicode one, or a map of the
    // file's own that gives its code space.
    const Value& encoding = dict.Get("Encoding") ? doc_.Resolve(*dict.Get("Encoding")) : NullValue();
    if (encoding.type == Value::Name) {
        const std::string& name = encoding.text;
        if (name.find("UCS2") != std::string::npos || name.find("UTF16") != std::string::npos) {
            font.unicodeCodes_ = true;
            font.spaces_.push_back({2, 0x0000, 0xd7ff});
            font.spaces_.push_back({2, 0xe000, 0xffff});
            if (name.find("UTF16") != std::string::npos) font.spaces_.push_back({4, 0xd800dc00u, 0xdbffdfffu});
        }
    } else if (encoding.type == Value::Dictionary) {
        if (std::shared_ptr<const Font::UnicodeMap> cmap = ReadMap(*dict.Get("Encoding"), work)) font.spaces_ = cmap->spaces;
    }
}

std::shared_ptr<const Font::UnicodeMap> FontSet::ReadMap(const Value& ref, size_t& work) {
    const Value& stream = doc_.Resolve(ref);
    if (stream.type != Value::Dictionary || !stream.entries) return nullptr;
    const void* identity = stream.entries.get();
    auto known = maps_.find(identity);
    if (known != maps_.end()) return known->second;
    maps_[identity] = nullptr;   // read once, whatever it gives
    std::shared_ptr<const std::string> bytes = doc_.Stream(ref);
    if (!bytes || bytes->size() > work || !Charge(sizeof(Font::UnicodeMap))) return nullptr;
    work -= bytes->size();
    auto map = std::make_shared<Font::UnicodeMap>();
    enum { None, Spaces, Chars, Ranges } section = None;
    bool full = false;
    size_t held = 0;
    auto add = [&](uint32_t low, uint32_t high, const std::u32string& chars, bool counts) {
        const size_t cost = sizeof(Font::UnicodeMap::Entry) + chars.size() * sizeof(char32_t);
        held += cost;
        if (full || held > kMaxMapBytes || !Charge(cost)) {
            full = true;
            return;
        }
        map->entries.push_back({low, high, uint32_t(map->pool.size()), uint16_t(chars.size()), counts});
        map->pool += chars;
    };
    auto destination = [](const Value& v) {
        if (v.type == Value::String) return FromUtf16(v.text);
        std::u32string chars;
        if (v.type == Value::Name) GlyphNameText(v.text, chars);
        return chars;
    };
    // The values between the keywords, taken in groups of two (code space, bfchar) or three
    // (bfrange).
    std::vector<Value> group;
    auto value = [&](Value&& v) {
        if (section == None) return true;
        group.push_back(std::move(v));
        if (group.size() < (section == Ranges ? 3u : 2u)) return true;
        const Value& a = group[0];
        const Value& b = group[1];
        const bool code = a.type == Value::String && !a.text.empty() && a.text.size() <= 4;
        if (section == Spaces) {
            if (code && b.type == Value::String && a.text.size() == b.text.size() && map->spaces.size() < 256)
                map->spaces.push_back({uint8_t(a.text.size()), CodeOf(a.text), CodeOf(b.text)});
        } else if (section == Chars) {
            if (code) add(CodeOf(a.text), CodeOf(a.text), destination(b), false);
        } else if (code && b.type == Value::String && b.text.size() <= 4 && CodeOf(b.text) >= CodeOf(a.text)) {
            const uint32_t low = CodeOf(a.text), high = CodeOf(b.text);
            if (group[2].type == Value::Array) {
                // One destination a code.
                uint32_t at = low;
                for (const Value& item : group[2].Items()) {
                    add(at, at, destination(item), false);
                    if (at++ == high) break;
                }
            } else {
                add(low, high, destination(group[2]), true);
            }
        }
        group.clear();
        return !full;
    };
    auto word = [&](const std::string& w) {
        section = w == "begincodespacerange" ? Spaces : w == "beginbfchar" ? Chars : w == "beginbfrange" ? Ranges : None;
        group.clear();
        return true;
    };
    Scan(bytes->data(), bytes->size(), value, word);
    // Sorted by the first code; of entries for the same codes, the one defined last wins.
    map->entries.shrink_to_fit();
    map->pool.shrink_to_fit();
    std::vector<Font::UnicodeMap::Entry>& e = map->entries;
    std::stable_sort(e.begin(), e.end(), [](const Font::UnicodeMap::Entry& x, const Font::UnicodeMap::Entry& y) {
        return x.low < y.low;
    });
    std::shared_ptr<const Font::UnicodeMap> result = map;
    maps_[identity] = result;
    return result;
}

} // namespace pdf
