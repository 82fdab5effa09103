// What the plug-in holds of a document that arrives range by range: its bytes so far, which of
// them have arrived, and what it reads of them once they are all there.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace browserplugin {

class DocumentImage {
public:
    // A document of `length` bytes, none received yet. Larger than kMaxLength: refused (false).
    bool Reset(uint32_t length);
    uint32_t Length() const { return uint32_t(m_bytes.size()); }

    // Takes the bytes of a write; the part beyond the document's end is dropped. Returns the
    // number of bytes kept.
    uint32_t Put(int64_t offset, const char* data, uint32_t count);
    bool Has(uint32_t offset, uint32_t count) const;
    bool Complete() const { return !m_bytes.empty() && Missing(UINT32_MAX, 1).empty(); }

    // The gaps not yet received, cut into pieces of at most maxChunk bytes, in ascending order,
    // at most maxRanges of them.
    std::vector<std::pair<uint32_t, uint32_t>> Missing(uint32_t maxChunk, size_t maxRanges) const;

    const std::vector<char>& Bytes() const { return m_bytes; }
    // FNV-1a over the bytes, as 16 hexadecimal digits: what the tests compare with the file.
    std::string Fingerprint() const;

    static const uint32_t kMaxLength = 256u << 20;

private:
    std::vector<char> m_bytes;
    std::vector<std::pair<uint32_t, uint32_t>> m_have;   // sorted, merged [begin, end)
};

// The text of a document's pages, held as compactly as its bytes: every line's bytes (UTF-8)
// one after another, each behind its length (one byte for a line of fewer than 128), in blocks
// that grow without being copied; where each page's lines begin; and what each page says of
// text it cannot show.
class DocumentText {
public:
    // What a page says of text it cannot show, one line each, before its own lines.
    enum Note : unsigned char {
        kUnknownCharacters = 1,   // text in a font that tells no characters for its codes
        kUndecodedContent = 2,    // content this reader cannot decode
        kTextNotKept = 4,         // text past what the viewer keeps of a document
    };
    static const char* NoteText(Note note);

    size_t size() const { return m_pageStarts.size(); }
    bool empty() const { return m_pageStarts.empty(); }
    // The first `most` lines of the page (all of them by default), its notes first.
    std::vector<std::string> Lines(size_t page, size_t most = SIZE_MAX) const { return LinesFrom(page, 0, most); }
    // The page's lines from its line `first` (counted from 0, its notes first) on, at most `most`
    // of them.
    std::vector<std::string> LinesFrom(size_t page, size_t first, size_t most) const;
    // The page's lines, its notes included.
    size_t LineCount(size_t page) const;
    // The notes of the page, together.
    unsigned char Notes(size_t page) const { return page < m_notes.size() ? m_notes[page] : 0; }
    // The bytes held for the lines, their lengths and the pages' notes included.
    size_t HeldBytes() const { return m_bytes.size() + m_notes.size(); }

    // Starts the next page; its lines are the ones added until the next.
    void AddPage() {
        m_pageStarts.push_back(m_bytes.size());
        m_pageFirstLines.push_back(m_lines);
        m_notes.push_back(0);
    }
    // Adds a line to the last page; false (nothing added) when it would take the bytes held
    // past budget.
    bool AddLine(const char* text, size_t length, size_t budget);
    // Adds a note to the last page.
    void AddNote(Note note) {
        if (!m_notes.empty()) m_notes.back() |= note;
    }

private:
    // The length of the line at `at`, read from its prefix; `at` moves to the line's text.
    size_t readLength(size_t& at, size_t end) const;
    // The texts of the page's notes, in their order.
    std::vector<const char*> noteTexts(size_t page) const;

    // Where every kMarkEvery-th line begins (counted over all pages): a line deep in a long page
    // is found without reading every line before it.
    static const size_t kMarkEvery = 1024;
    std::deque<char> m_bytes;
    std::vector<size_t> m_pageStarts;
    std::vector<size_t> m_pageFirstLines;   // the number of each page's first line over all pages
    std::vector<size_t> m_marks;
    size_t m_lines = 0;
    std::vector<unsigned char> m_notes;
};

// The text each page shows, as a text extractor reads it: the strings its content streams and
// the forms they draw show, decoded through their fonts into characters (UTF-8), gathered into
// lines by where they stand on the page, in the page tree's order. Where a page has text it
// cannot show (in a font that tells no characters, in content that is not decoded, or past what
// is kept), its notes say so. A file that needs a password (or whose encryption is not read)
// has no pages. A content stream that decodes to more than a stream may give shows the text of
// its first part. Any bytes are safe to pass: the text held stays within 4 times the file's
// size and 32 MB; the content, forms, fonts and maps read for it within 16 times and 64 MB; the
// fonts kept within the file's size and 16 MB; pages past that show no text and say so.
DocumentText PageTexts(const char* data, size_t size);

} // namespace browserplugin
