// What the plug-in holds of a document that arrives range by range: its bytes so far, which of
// them have arrived, and what it reads of them once they are all there.
#pragma once
#include <cstdint>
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

// The text each page shows: the strings of its content streams, one a line, in the page tree's
// order. A page whose content cannot be read has no lines; a file that needs a password (or
// whose encryption is not read) has no pages. Any bytes are safe to pass: the text held stays
// within 4 times the file's size and 32 MB, the content read for it within 16 times and 64 MB;
// pages past that show no text.
std::vector<std::vector<std::string>> PageTexts(const char* data, size_t size);

} // namespace browserplugin
