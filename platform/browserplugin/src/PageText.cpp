// The text of a document's pages as a text extractor reads it: the content streams interpreted
// as far as text goes (the text and graphics state, the strings shown, the forms drawn), each
// string's codes turned into characters through its font, and the characters gathered into
// lines by where they stand on the page.
#include "DocumentImage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "pdfdocument.h"
#include "pdffont.h"
#include "pdfglyphs.h"

namespace browserplugin {
namespace {

// What one part of a page's content (a stream of it, a form it draws) costs read, besides its
// bytes.
constexpr size_t kPartCost = 16;
// Forms drawn inside forms: deeper ones are not read.
constexpr int kMaxFormDepth = 16;
// Graphics states saved inside one another: deeper saves are counted, not kept.
constexpr size_t kMaxSavedStates = 256;
// Operands kept before an operator (no operator takes more than a few): older ones are let go.
constexpr size_t kMaxOperands = 32;
// The memory one operand may hold (a TJ array of some ten thousand items), and the bytes a
// string keeps: the rest is read and let go.
constexpr size_t kOperandBudget = 2u << 20;
constexpr size_t kStringLimit = 1u << 20;

// Where glyphs stand, relative to their size: a glyph further along the line than this from the
// end of the one before starts a new word; one further off the line, or further back, starts a
// new line.
constexpr double kWordGap = 0.1;
constexpr double kLineRise = 0.5;
constexpr double kStepBack = 1.0;
// The characters one line holds.
constexpr size_t kMaxLine = 1u << 20;
// A glyph drawn again nearer than this to where it was drawn is the same glyph overprinted.
constexpr double kOverprint = 0.2;

struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// m, then n.
Matrix Multiply(const Matrix& m, const Matrix& n) {
    Matrix r;
    r.a = m.a * n.a + m.b * n.c;
    r.b = m.a * n.b + m.b * n.d;
    r.c = m.c * n.a + m.d * n.c;
    r.d = m.c * n.b + m.d * n.d;
    r.e = m.e * n.a + m.f * n.c + n.e;
    r.f = m.e * n.b + m.f * n.d + n.f;
    return r;
}

Matrix Translation(double x, double y) {
    Matrix m;
    m.e = x;
    m.f = y;
    return m;
}

// The bytes that end a word: white space and delimiters.
const struct Delimiters {
    bool table[256] = {};
    Delimiters() {
        for (int c = 0; c < 256; ++c) table[c] = pdf::IsDelimiter(char(c));
    }
    bool operator[](unsigned char c) const { return table[c]; }
} kDelimiters;

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

// The combining mark of a spacing accent as TeX's fonts draw accents over letters; 0 for any
// other character.
char32_t CombiningMark(char32_t accent, const char** name) {
    struct Accent {
        char32_t spacing, combining;
        const char* name;
    };
    static const Accent accents[] = {
        {0x60, 0x300, "grave"},      {0xb4, 0x301, "acute"},     {0x2c6, 0x302, "circumflex"},
        {0x5e, 0x302, "circumflex"}, {0x2dc, 0x303, "tilde"},    {0x7e, 0x303, "tilde"},
        {0xaf, 0x304, "macron"},     {0x2c9, 0x304, "macron"},   {0x2d8, 0x306, "breve"},
        {0x2d9, 0x307, "dotaccent"}, {0xa8, 0x308, "dieresis"},  {0x2da, 0x30a, "ring"},
        {0x2dd, 0x30b, "hungarumlaut"}, {0x2c7, 0x30c, "caron"}, {0xb8, 0x327, "cedilla"},
        {0x2db, 0x328, "ogonek"},
    };
    for (const Accent& a : accents) {
        if (a.spacing == accent) {
            *name = a.name;
            return a.combining;
        }
    }
    return 0;
}

bool IsLetter(char32_t c) {
    return c < 0x10000 && IsCharAlphaW(wchar_t(c));
}

// A letter and the accent drawn over (or under) it, as one character where there is one ("e"
// and acute: "é"), else as the letter followed by the combining mark.
std::u32string Accented(char32_t letter, char32_t accent) {
    const char* name = nullptr;
    const char32_t mark = CombiningMark(accent, &name);
    const char32_t base = letter == 0x131 ? U'i' : letter == 0x237 ? U'j' : letter;
    if (base < 0x80) {
        std::u32string composed;
        if (pdf::GlyphNameText(std::string(1, char(base)) + name, composed) && composed.size() == 1) return composed;
    }
    return std::u32string{letter, mark};
}

// Right-to-left letters (Hebrew, Arabic and their presentation forms, and the scripts beside
// them).
bool IsRightToLeft(char32_t c) {
    return (c >= 0x590 && c < 0x900) || (c >= 0xfb1d && c < 0xfe00) || (c >= 0xfe70 && c < 0xfeff) ||
           (c >= 0x10800 && c < 0x11000) || (c >= 0x1e800 && c < 0x1f000);
}

bool IsStrongLeftToRight(char32_t c) {
    return !IsRightToLeft(c) && (IsLetter(c) || (c >= '0' && c <= '9') || (c >= 0x660 && c <= 0x669) ||
                                 (c >= 0x6f0 && c <= 0x6f9));
}

// Reverses the runs of s[from, to) for which strong(c) holds, each with the characters between
// two of its own.
template <typename Strong>
void ReverseRuns(std::u32string& s, Strong strong) {
    for (size_t k = 0; k < s.size();) {
        if (!strong(s[k])) {
            ++k;
            continue;
        }
        size_t end = k + 1, last = k;
        for (; end < s.size(); ++end) {
            if (strong(s[end])) last = end;
            else if (IsRightToLeft(s[end]) != IsRightToLeft(s[k]) && (IsLetter(s[end]) || IsRightToLeft(s[end]))) break;
        }
        std::reverse(s.begin() + long(k), s.begin() + long(last) + 1);
        k = last + 1;
    }
}

// A line drawn left to right as it is seen, in the order it is read: where right-to-left letters
// are most of the line, the whole line read from the right with each run of left-to-right text
// (words, numbers) kept as it is; else each run of right-to-left letters reversed.
void ReadingOrder(std::u32string& line) {
    if (std::none_of(line.begin(), line.end(), IsRightToLeft)) return;
    size_t rtl = 0, ltr = 0;
    for (char32_t c : line) {
        if (IsRightToLeft(c)) ++rtl;
        else if (IsStrongLeftToRight(c)) ++ltr;
    }
    if (rtl > ltr) {
        std::reverse(line.begin(), line.end());
        ReverseRuns(line, IsStrongLeftToRight);
    } else {
        ReverseRuns(line, IsRightToLeft);
    }
}

// Gathers glyphs into lines by where they stand: a glyph on the line of the one before and not
// far behind it continues the line, after a space when it stands apart. A glyph drawn again over
// itself (overprinted for boldness) counts once, and an accent drawn over a letter makes one
// character with it. A word broken by a hyphen at the end of a line is joined again.
class LineBuilder {
public:
    LineBuilder(DocumentText& text, size_t budget) : m_text(text), m_budget(budget) {}

    // A glyph at (sx, sy) (device space), length long in the direction (dx, dy) of its line,
    // of the given size, showing chars.
    void Glyph(double sx, double sy, double dx, double dy, double length, double size, const std::u32string& chars) {
        if (m_full) return;
        const double ex = sx + dx * length, ey = sy + dy * length;
        if (!std::isfinite(size) || size < 0) size = 0;
        bool joined = false;
        if (m_started) {
            const double ref = std::max(std::max(size, m_size), 1e-6);
            const double vx = sx - m_ex, vy = sy - m_ey;
            const double along = vx * m_dx + vy * m_dy, across = vy * m_dx - vx * m_dy;
            // Drawn again where it was drawn: text goes on forward, so only a glyph that steps
            // back can be one.
            if (along < 0 && Overprinted(sx, sy, ref, chars)) return;
            const bool turned = dx * m_dx + dy * m_dy < 0.95;
            if (turned || std::fabs(across) > kLineRise * ref || along < -kStepBack * ref) {
                EndLine();
            } else if (along < 0 && along + length > -m_length && chars.size() == 1 && m_count == 1 &&
                       m_at + 1 == m_line.size()) {
                // Drawn over the glyph before: an accent and its letter, in either order.
                const char* name = nullptr;
                const char32_t before = m_line[m_at], now = chars[0];
                std::u32string one;
                if (CombiningMark(before, &name) && IsLetter(now)) one = Accented(now, before);
                else if (CombiningMark(now, &name) && IsLetter(before)) one = Accented(before, now);
                if (!one.empty()) {
                    m_line.resize(m_at);
                    m_line += one;
                    joined = true;
                }
            } else if (along > kWordGap * ref) {
                Space();
            }
        }
        if (!joined) {
            m_at = m_line.size();
            for (char32_t c : chars) Put(c);
            m_count = m_line.size() - m_at;
        }
        m_started = true;
        m_ex = ex;
        m_ey = ey;
        m_dx = dx;
        m_dy = dy;
        m_size = size;
        m_length = length;
        if (!chars.empty() && chars.size() <= 4) {
            Recent& r = m_recent[m_next++ % kRecent];
            r.x = sx;
            r.y = sy;
            r.count = chars.size();
            std::copy(chars.begin(), chars.end(), r.chars);
            m_recentCount = std::min(m_recentCount + 1, kRecent);
        }
    }

    // Ends the line being gathered.
    void EndLine() {
        m_started = false;
        m_recentCount = 0;
        while (!m_line.empty() && m_line.back() == ' ') m_line.pop_back();
        if (m_line.empty()) return;
        ReadingOrder(m_line);
        std::string text;
        for (char32_t c : m_line) AppendUtf8(text, c);
        m_line.clear();
        // "hyphen-" at the end of the line before, and a lower-case letter beginning this one:
        // the rest of the word joins the line before.
        std::string& before = m_pending;
        const size_t n = before.size();
        const unsigned char first = static_cast<unsigned char>(text[0]);
        if (n >= 2 && before[n - 1] == '-' && std::isalpha(static_cast<unsigned char>(before[n - 2])) && first >= 'a' &&
            first <= 'z') {
            const size_t space = text.find(' ');
            before.pop_back();
            before.append(text, 0, space);
            text = space == std::string::npos ? std::string() : text.substr(space + 1);
            if (text.empty()) return;
        }
        // The line before is done: this one waits for the next.
        Commit();
        m_pending = std::move(text);
    }

    // Ends the page: its last line is added to the text. False once the text held is full.
    bool EndPage() {
        EndLine();
        Commit();
        return !m_full;
    }
    bool Full() const { return m_full; }
    // Stops gathering: what is shown after does not count.
    void Stop() { m_full = true; }

private:
    // A glyph of the line drawn lately.
    struct Recent {
        double x, y;
        size_t count;
        char32_t chars[4];
    };
    static constexpr size_t kRecent = 32;

    // The glyph was drawn lately at (nearly) the same place: it is overprinted.
    bool Overprinted(double sx, double sy, double ref, const std::u32string& chars) const {
        if (chars.empty() || chars.size() > 4) return false;
        for (size_t k = 0; k < m_recentCount; ++k) {
            const Recent& r = m_recent[k];
            const double dx = sx - r.x, dy = sy - r.y;
            if (r.count == chars.size() && std::equal(chars.begin(), chars.end(), r.chars) &&
                dx * dx + dy * dy < kOverprint * kOverprint * ref * ref)
                return true;
        }
        return false;
    }

    void Commit() {
        if (!m_pending.empty() && !m_full && !m_text.AddLine(m_pending.data(), m_pending.size(), m_budget)) m_full = true;
        m_pending.clear();
    }

    void Space() {
        if (!m_line.empty() && m_line.back() != ' ') m_line += ' ';
    }
    void Put(char32_t c) {
        // No line of a page is this long: the rest of it goes on a line of its own.
        if (m_line.size() >= kMaxLine) EndLine();
        if (c == ' ' || c == 0xa0 || c == '\t') return Space();
        // Controls, zero-width marks and what is no character show nothing.
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x200b || c == 0x200c || c == 0x200d ||
            c == 0xfeff || (c >= 0xd800 && c < 0xe000) || (c & 0xfffe) == 0xfffe || c > 0x10ffff)
            return;
        // Latin ligatures as their letters.
        static const char32_t* const ligatures[] = {U"ff", U"fi", U"fl", U"ffi", U"ffl", U"st", U"st"};
        if (c >= 0xfb00 && c <= 0xfb06) {
            m_line += ligatures[c - 0xfb00];
            return;
        }
        m_line += c;
    }

    DocumentText& m_text;
    size_t m_budget;
    std::u32string m_line;   // the line being gathered, as drawn
    std::string m_pending;   // the line before, which a word broken at its end may join
    bool m_started = false, m_full = false;
    // The glyph before: where it starts and ends, its direction and size, and where its
    // characters begin in the line (and how many it put there); the glyphs of the line drawn
    // lately.
    double m_ex = 0, m_ey = 0, m_dx = 1, m_dy = 0, m_size = 0, m_length = 0;
    size_t m_at = 0, m_count = 0;
    Recent m_recent[kRecent];
    size_t m_next = 0, m_recentCount = 0;
};

// What the budgets of a document's text still allow.
struct Budgets {
    size_t held;   // bytes of text held
    size_t read;   // bytes of content, forms, fonts and maps read
};

// The text of one page: its content interpreted as far as text goes.
class PageReader {
public:
    PageReader(pdf::Document& doc, pdf::FontSet& fonts, DocumentText& text, Budgets& budgets)
        : m_doc(doc), m_fonts(fonts), m_text(text), m_budgets(budgets), m_lines(text, budgets.held) {}

    // Reads the page; false once the budgets are spent.
    bool Read(const pdf::Value& page) {
        const pdf::Value& resources = Resources(page);
        // The page's content: one stream, or an array of streams, each read on its own (a string
        // or an inline image does not run from one into the next), the state going on.
        const pdf::Value* contents = page.Get("Contents");
        if (contents) {
            const pdf::Value& resolved = m_doc.Resolve(*contents);
            std::vector<pdf::Value> single;
            const std::vector<pdf::Value>* streams = &single;
            if (resolved.type == pdf::Value::Array) streams = &resolved.Items();
            else single.push_back(*contents);
            for (const pdf::Value& s : *streams) {
                if (!Part(s, resources, 0)) break;
            }
        }
        const bool kept = m_lines.EndPage();
        if (!kept) m_text.AddNote(DocumentText::kTextNotKept);
        if (m_unknown > 0) m_text.AddNote(DocumentText::kUnknownCharacters);
        return kept && m_budgets.read > 0;
    }

private:
    struct State {
        Matrix ctm;
        const pdf::Font* font = nullptr;
        double size = 0, charSpace = 0, wordSpace = 0, scale = 1, leading = 0, rise = 0;
    };

    // The page's resources, or the nearest ancestor's.
    const pdf::Value& Resources(const pdf::Value& page) {
        const pdf::Value* node = &page;
        for (int depth = 0; depth <= pdf::kMaxNesting && node->type == pdf::Value::Dictionary; ++depth) {
            if (const pdf::Value* r = node->Get("Resources")) return m_doc.Resolve(*r);
            const pdf::Value* parent = node->Get("Parent");
            if (!parent) break;
            node = &m_doc.Resolve(*parent);
        }
        return pdf::NullValue();
    }

    // Reads one part of the content (a stream, or the stream of a form); false once the
    // budgets are spent.
    bool Part(const pdf::Value& ref, const pdf::Value& resources, int depth) {
        if (m_budgets.read < kPartCost || m_lines.Full()) {
            m_budgets.read = 0;
            m_lines.Stop();
            return false;
        }
        m_budgets.read -= kPartCost;   // a part costs its look-up, whatever it gives
        // A stream larger than any may be, or than the budget allows, shows the text of its
        // first part and says so.
        const size_t limit = std::min(m_budgets.read, pdf::kMaxStreamBytes);
        std::shared_ptr<const std::string> bytes = m_doc.Stream(ref, limit, true);
        if (!bytes) {
            if (m_doc.Resolve(ref).type == pdf::Value::Dictionary) m_text.AddNote(DocumentText::kUndecodedContent);
            return true;
        }
        if (bytes->size() >= limit) m_text.AddNote(DocumentText::kTextNotKept);
        m_budgets.read -= bytes->size();
        Run(bytes->data(), bytes->size(), resources, depth);
        return !m_lines.Full();
    }

    const pdf::Value& Resource(const pdf::Value& resources, const char* kind, const std::string& name) {
        const pdf::Value* group = resources.Get(kind);
        const pdf::Value* entry = group ? m_doc.Resolve(*group).Get(name.c_str()) : nullptr;
        return entry ? *entry : pdf::NullValue();
    }

    void Run(const char* p, size_t n, const pdf::Value& resources, int depth) {
        pdf::Lexer lex(p, n, kOperandBudget);
        lex.SetStringLimit(kStringLimit);
        std::vector<pdf::Value> operands;
        for (size_t i = 0; i < n && !m_lines.Full();) {
            lex.SkipWhite(i);   // comments too
            if (i >= n || lex.TooDeep()) break;
            // The words of content: numbers, names and operators, read here (the most of it);
            // strings, arrays and dictionaries read by the lexer.
            size_t end = i + (p[i] == '/' ? 1 : 0);
            while (end < n && !kDelimiters[static_cast<unsigned char>(p[end])]) ++end;
            pdf::Value v;
            if (p[i] == '/' && std::memchr(p + i, '#', end - i) == nullptr) {
                v.type = pdf::Value::Name;
                v.text.assign(p + i + 1, end - i - 1);
                i = end;
            } else if (end > i && Number(p + i, end - i, v.number)) {
                v.type = pdf::Value::Number;
                i = end;
            } else if (end > i && p[i] != '/' && !std::strchr("+-.0123456789", p[i])) {
                const std::string op(p + i, std::min<size_t>(end - i, 64));
                i = end;
                if (op == "BI") i = InlineImage(lex, p, n, i);
                else Operator(op, operands, resources, depth);
                operands.clear();
                continue;
            } else {
                const size_t before = i;
                lex.SetBudget(kOperandBudget);
                v = lex.Parse(i);
                if (i == before) {
                    i = std::max(end, i + 1);   // a stray delimiter or word
                    continue;
                }
            }
            // Past the most kept, the older half goes (an operator takes the last few).
            if (operands.size() == kMaxOperands) operands.erase(operands.begin(), operands.begin() + kMaxOperands / 2);
            operands.push_back(std::move(v));
        }
    }

    // The number that the whole word w[0, n) is ("12", "-3.5", ".5"); false for any other word.
    static bool Number(const char* w, size_t n, double& out) {
        size_t k = w[0] == '+' || w[0] == '-' ? 1 : 0;
        double value = 0, scale = 1;
        bool digits = false, point = false;
        for (; k < n; ++k) {
            if (w[k] >= '0' && w[k] <= '9') {
                digits = true;
                if (point) scale /= 10;
                value = value * 10 + (w[k] - '0');
            } else if (w[k] == '.' && !point) {
                point = true;
            } else {
                return false;
            }
        }
        if (!digits) return false;
        out = (w[0] == '-' ? -value : value) * scale;
        return true;
    }

    // Steps over the inline image whose "BI" ends at i: its dictionary up to "ID", then its
    // data, whose end is the /L (or /Length) bytes it gives when an "EI" follows there, and
    // otherwise the first "EI" that stands between white space. Returns where reading goes on.
    size_t InlineImage(pdf::Lexer& lex, const char* p, size_t n, size_t i) {
        double length = -1;
        std::string key;
        for (;;) {
            lex.SkipWhite(i);
            if (i >= n || lex.TooDeep()) return n;
            const size_t before = i;
            lex.SetBudget(kOperandBudget);
            pdf::Value v = lex.Parse(i);
            if (i == before) {
                const std::string word = lex.Word(i);
                i += word.empty() ? 1 : word.size();
                if (word == "ID") break;
                continue;
            }
            if (key.empty() && v.type == pdf::Value::Name) {
                key = v.text;
                continue;
            }
            if ((key == "L" || key == "Length") && v.IsNumber()) length = v.number;
            key.clear();
        }
        // One white-space byte after "ID", then the data.
        const size_t data = i < n && IsSpace(p[i]) ? i + 1 : i;
        if (length >= 0 && length <= double(n - data)) {
            size_t end = data + size_t(length);
            while (end < n && IsSpace(p[end])) ++end;
            if (end + 2 <= n && p[end] == 'E' && p[end + 1] == 'I' && (end + 2 == n || pdf::IsDelimiter(p[end + 2])))
                return end + 2;
        }
        for (size_t k = data; k + 2 <= n; ++k)
            if (p[k] == 'E' && p[k + 1] == 'I' && k > data && IsSpace(p[k - 1]) && (k + 2 == n || IsSpace(p[k + 2])))
                return k + 2;
        return n;
    }

    static double Number(const std::vector<pdf::Value>& operands, size_t fromEnd) {
        if (fromEnd > operands.size()) return 0;
        const pdf::Value& v = operands[operands.size() - fromEnd];
        return v.IsNumber() ? v.number : 0;
    }

    void Operator(const std::string& op, const std::vector<pdf::Value>& operands, const pdf::Value& resources,
                  int depth) {
        State& s = m_state;
        const size_t count = operands.size();
        switch (op[0]) {
        case 'B':
            if (op == "BT") m_tm = m_tlm = Matrix();
            return;
        case 'T':
            if (op.size() != 2) return;
            switch (op[1]) {
            case 'c': s.charSpace = Number(operands, 1); return;
            case 'w': s.wordSpace = Number(operands, 1); return;
            case 'z': s.scale = Number(operands, 1) / 100; return;
            case 'L': s.leading = Number(operands, 1); return;
            case 's': s.rise = Number(operands, 1); return;
            case 'f':
                if (count >= 2) {
                    const pdf::Value& name = operands[count - 2];
                    const pdf::Value& font = name.type == pdf::Value::Name ? Resource(resources, "Font", name.text)
                                                                            : pdf::NullValue();
                    s.font = font.type == pdf::Value::Null ? nullptr : &m_fonts.Get(m_doc.Resolve(font), m_budgets.read);
                    s.size = Number(operands, 1);
                }
                return;
            case 'd': MoveLine(Number(operands, 2), Number(operands, 1)); return;
            case 'D':
                s.leading = -Number(operands, 1);
                MoveLine(Number(operands, 2), Number(operands, 1));
                return;
            case 'm':
                if (count >= 6) {
                    m_tm.a = Number(operands, 6), m_tm.b = Number(operands, 5), m_tm.c = Number(operands, 4);
                    m_tm.d = Number(operands, 3), m_tm.e = Number(operands, 2), m_tm.f = Number(operands, 1);
                    m_tlm = m_tm;
                }
                return;
            case '*': MoveLine(0, -s.leading); return;
            case 'j':
                if (count >= 1) Show(operands[count - 1]);
                return;
            case 'J':
                if (count >= 1) ShowArray(operands[count - 1]);
                return;
            }
            return;
        case '\'':
            if (op.size() == 1 && count >= 1) {
                MoveLine(0, -s.leading);
                Show(operands[count - 1]);
            }
            return;
        case '"':
            if (op.size() == 1 && count >= 3) {
                s.wordSpace = Number(operands, 3);
                s.charSpace = Number(operands, 2);
                MoveLine(0, -s.leading);
                Show(operands[count - 1]);
            }
            return;
        case 'q':
            if (op.size() == 1) {
                if (m_saved.size() < kMaxSavedStates) m_saved.push_back(m_state);
                else ++m_unsaved;
            }
            return;
        case 'Q':
            if (op.size() == 1) {
                if (m_unsaved > 0) --m_unsaved;
                else if (!m_saved.empty()) {
                    m_state = m_saved.back();
                    m_saved.pop_back();
                }
            }
            return;
        case 'c':
            if (op == "cm" && count >= 6) {
                Matrix m;
                m.a = Number(operands, 6), m.b = Number(operands, 5), m.c = Number(operands, 4);
                m.d = Number(operands, 3), m.e = Number(operands, 2), m.f = Number(operands, 1);
                s.ctm = Multiply(m, s.ctm);
            }
            return;
        case 'D':
            if (op == "Do" && count >= 1 && operands[count - 1].type == pdf::Value::Name)
                Form(Resource(resources, "XObject", operands[count - 1].text), resources, depth);
            return;
        }
    }

    void MoveLine(double tx, double ty) {
        m_tlm = Multiply(Translation(tx, ty), m_tlm);
        m_tm = m_tlm;
    }

    // A form drawn: its content read in its own resources (the drawing ones when it has none)
    // through its matrix, once a page, at most kMaxFormDepth forms deep.
    void Form(const pdf::Value& ref, const pdf::Value& resources, int depth) {
        const pdf::Value& form = m_doc.Resolve(ref);
        const pdf::Value* subtype = form.Get("Subtype");
        if (!subtype || !m_doc.Resolve(*subtype).IsName("Form") || depth >= kMaxFormDepth || !m_forms.First(form)) return;
        const State saved = m_state;
        const size_t savedDepth = m_saved.size(), unsaved = m_unsaved;
        if (const pdf::Value* matrix = form.Get("Matrix")) {
            const std::vector<pdf::Value>& m = m_doc.Resolve(*matrix).Items();
            if (m.size() == 6) {
                Matrix f;
                double* parts[6] = {&f.a, &f.b, &f.c, &f.d, &f.e, &f.f};
                for (int k = 0; k < 6; ++k) {
                    const pdf::Value& item = m_doc.Resolve(m[k]);
                    *parts[k] = item.IsNumber() ? item.number : 0;
                }
                m_state.ctm = Multiply(f, m_state.ctm);
            }
        }
        const pdf::Value* own = form.Get("Resources");
        const pdf::Value& formResources = own && m_doc.Resolve(*own).type == pdf::Value::Dictionary ? m_doc.Resolve(*own)
                                                                                                      : resources;
        const Matrix tm = m_tm, tlm = m_tlm;
        Part(ref, formResources, depth + 1);
        m_tm = tm;
        m_tlm = tlm;
        m_state = saved;
        m_saved.resize(std::min(m_saved.size(), savedDepth));
        m_unsaved = unsaved;
    }

    void ShowArray(const pdf::Value& array) {
        const State& s = m_state;
        for (const pdf::Value& item : array.Items()) {
            if (item.type == pdf::Value::String) {
                Show(item);
            } else if (item.IsNumber()) {
                const double tx = -item.number / 1000 * s.size * s.scale;
                m_tm = Multiply(Translation(tx, 0), m_tm);
            }
        }
    }

    void Show(const pdf::Value& string) {
        if (string.type != pdf::Value::String) return;
        const State& s = m_state;
        const pdf::Font& font = s.font ? *s.font : m_fonts.Default();
        const std::string& bytes = string.text;
        // The text matrix and the page's together; a glyph at t along the line (text space)
        // stands at their origin moved t along their first axis (and up by the rise), its
        // width along the same axis, its size that of their second axis.
        const Matrix m = Multiply(m_tm, s.ctm);
        const double h = s.size * s.scale;
        const double axis = std::sqrt(m.a * m.a + m.b * m.b);
        const double dx = axis > 0 ? m.a / axis * (h < 0 ? -1 : 1) : 1, dy = axis > 0 ? m.b / axis * (h < 0 ? -1 : 1) : 0;
        const double size = std::fabs(s.size) * std::sqrt(m.c * m.c + m.d * m.d);
        const double x0 = m.e + s.rise * m.c, y0 = m.f + s.rise * m.d;
        double t = 0;
        std::u32string& chars = m_chars;
        for (size_t i = 0; i < bytes.size();) {
            uint32_t code = 0;
            const size_t length = font.NextCode(bytes, i, code);
            i += length;
            chars.clear();
            if (!font.Characters(code, chars)) ++m_unknown;
            const double width = font.Width(code);
            m_lines.Glyph(x0 + t * m.a, y0 + t * m.b, dx, dy, width * std::fabs(h) * axis, size, chars);
            double advance = width * s.size + s.charSpace;
            if (length == 1 && code == 32) advance += s.wordSpace;
            t += advance * s.scale;
        }
        m_tm.e += t * m_tm.a;
        m_tm.f += t * m_tm.b;
    }

    pdf::Document& m_doc;
    pdf::FontSet& m_fonts;
    DocumentText& m_text;
    Budgets& m_budgets;
    LineBuilder m_lines;
    State m_state;
    std::vector<State> m_saved;
    size_t m_unsaved = 0;
    Matrix m_tm, m_tlm;
    pdf::NodeSet m_forms;
    size_t m_unknown = 0;
    std::u32string m_chars;   // the characters of the glyph being shown
};

} // namespace

DocumentText PageTexts(const char* data, size_t size) {
    DocumentText text;
    pdf::Document doc(data, size);
    if (doc.access() != pdf::Document::Access::Open) return text;
    // The text held stays within a few times the document's size, and so does what is read for
    // it: pages past either budget (many pages showing one content stream over and over) show no
    // text and say so.
    Budgets budgets{size * 4 + (32u << 20), size * 16 + (64u << 20)};
    pdf::FontSet fonts(doc, size + (16u << 20));
    bool full = false;
    for (const pdf::PageRef& page : pdf::PageList(doc)) {
        text.AddPage();
        if (full) {
            text.AddNote(DocumentText::kTextNotKept);
            continue;
        }
        PageReader reader(doc, fonts, text, budgets);
        full = !reader.Read(*page.dict);
    }
    return text;
}

} // namespace browserplugin
