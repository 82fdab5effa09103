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

// The text of a document's pages, held as compactly as its bytes: every line's bytes one after
// another, each behind its length (one byte for a line of fewer than 128), in blocks that grow
// without being copied; and where each page's lines begin.
class DocumentText {
public:
    size_t size() const { return m_pageStarts.size(); }
    bool empty() const { return m_pageStarts.empty(); }
    // The first `most` lines of the page (all of them by default).
    std::vector<std::string> Lines(size_t page, size_t most = SIZE_MAX) const { return LinesFrom(page, 0, most); }
    // The page's lines from its line `first` (counted from 0) on, at most `most` of them.
    std::vector<std::string> LinesFrom(size_t page, size_t first, size_t most) const;
    size_t LineCount(size_t page) const;
    // The bytes held for the lines, their lengths included.
    size_t HeldBytes() const { return m_bytes.size(); }

    // Starts the next page; its lines are the ones added until the next.
    void AddPage() {
        m_pageStarts.push_back(m_bytes.size());
        m_pageFirstLines.push_back(m_lines);
    }
    // Adds a line to the last page; false (nothing added) when it would take the bytes held
    // past budget.
    bool AddLine(const char* text, size_t length, size_t budget);

private:
    // The length of the line at `at`, read from its prefix; `at` moves to the line's text.
    size_t readLength(size_t& at, size_t end) const;

    // Where every kMarkEvery-th line begins (counted over all pages): a line deep in a long page
    // is found without reading every line before it.
    static const size_t kMarkEvery = 1024;
    std::deque<char> m_bytes;
    std::vector<size_t> m_pageStarts;
    std::vector<size_t> m_pageFirstLines;   // the number of each page's first line over all pages
    std::vector<size_t> m_marks;
    size_t m_lines = 0;
};

// The text each page shows: the strings of its content streams, one a line, in the page tree's
// order; the data of an inline image is not text. A page whose content cannot be read has no
// lines; a file that needs a password (or whose encryption is not read) has no pages. A content
// stream that decodes to more than a stream may give shows the text of its first part. Any bytes
// are safe to pass: the text held stays within 4 times the file's size and 32 MB, the content
// read for it within 16 times and 64 MB; pages past that show no text.
DocumentText PageTexts(const char* data, size_t size);

} // namespace browserplugin
