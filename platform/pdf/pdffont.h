// The fonts a page's text is shown in, as far as text needs them: how a font splits the bytes of
// a string into codes, the characters each code stands for, and how far each moves the pen.
//
// The characters come from the font's /ToUnicode map (its code space, bfchar and bfrange
// entries) where it has one, else from its encoding: a simple font's base encoding (named, or
// the one built into its embedded Type 1 program) with its /Differences, each glyph name read
// as its characters; a composite font whose encoding is a Unicode one (UCS-2 or UTF-16) tells
// its characters by its codes. Widths come from /Widths (simple fonts, scaled by the font
// matrix of a Type 3 font) or /W and /DW (composite fonts).
//
// Each font and each /ToUnicode map is read once per document, by the dictionary or stream
// that holds it. Any bytes are safe: the memory the fonts read hold is charged to a budget
// (past it, a font tells no characters), and every byte a font's reading scans, its decoded
// maps and programs included, to the caller's budget of work.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdfvalue.h"

namespace pdf {

class Document;

class Font {
public:
    // The code at s[i] (i < s.size()): its value; returns the bytes it takes (at least one).
    size_t NextCode(const std::string& s, size_t i, uint32_t& code) const;
    // The characters code stands for, appended to out; false when the font tells none.
    bool Characters(uint32_t code, std::u32string& out) const;
    // How far the code moves the pen, in units of the font size.
    double Width(uint32_t code) const;
    // Memory the font holds.
    size_t HeldBytes() const;

    // A map from codes to characters: ranges of codes, each to characters of its own or to
    // characters whose last one counts up along the range.
    struct UnicodeMap;
    struct CodeSpace {
        uint8_t bytes;
        uint32_t low, high;
    };

private:
    friend class FontSet;
    struct WidthRange {
        uint32_t low, high;
        float width;
    };

    bool composite_ = false;
    std::vector<CodeSpace> spaces_;            // composite fonts: empty means two bytes a code
    std::shared_ptr<const UnicodeMap> map_;    // the font's /ToUnicode
    bool unicodeCodes_ = false;                // the codes are UTF-16
    // Simple fonts: each code's characters, pool[at[c], at[c] + length[c]), and width.
    struct SimpleCodes {
        std::u32string pool;
        uint32_t at[256] = {};
        uint8_t length[256] = {};
        float widths[256] = {};
    };
    std::unique_ptr<SimpleCodes> simple_;
    std::vector<WidthRange> ranges_;            // composite fonts' widths by code
    float defaultWidth_ = 0.5f;
};

// The fonts of one document, each read once.
class FontSet {
public:
    // memoryBudget: the memory the fonts and maps read may hold together.
    FontSet(Document& doc, size_t memoryBudget);
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // The font of dict (resolved). work: the bytes its reading may still scan, less what it
    // scanned. Anything but a font dictionary, and any font once the memory budget is spent,
    // gives a font of StandardEncoding with estimated widths, or one that tells no characters.
    const Font& Get(const Value& dict, size_t& work);
    // The font of text shown before any font was chosen, or in a font the page does not have.
    const Font& Default() const { return *default_; }

private:
    std::shared_ptr<const Font::UnicodeMap> ReadMap(const Value& stream, size_t& work);
    bool Charge(size_t bytes);
    void ReadSimple(Font& font, const Value& dict, bool type3, size_t& work);
    void ReadComposite(Font& font, const Value& dict, size_t& work);
    bool BuiltInEncoding(const Value& descriptor, std::vector<std::string>& names, size_t& work);
    std::shared_ptr<const std::vector<std::string>> ReadBuiltIn(const Value& file, size_t& work);

    Document& doc_;
    size_t budget_;
    std::unordered_map<const void*, std::unique_ptr<Font>> fonts_;
    std::unordered_map<const void*, std::shared_ptr<const Font::UnicodeMap>> maps_;
    std::unordered_map<const void*, std::shared_ptr<const std::vector<std::string>>> builtIns_;
    std::unique_ptr<Font> default_, nothing_;
};

} // namespace pdf
