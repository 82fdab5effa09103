/*
 * Holds a document that arrives in ranges, and its extracted text. DocumentImage fills a byte
 * buffer sized by Reset. Put copies each write into that buffer and merges the written span into
 * m_have, a sorted list of disjoint [begin, end) spans. Has, Missing and Complete read that list.
 * DocumentText appends length-prefixed lines to one byte store with AddPage and AddLine, and
 * LinesFrom reads them back through per-page starts and a mark every kMarkEvery lines.
 */
#include "DocumentImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace browserplugin {

bool DocumentImage::Reset(uint32_t length) {
    m_have.clear();
    m_bytes.clear();
    // When the length is refused, both members were already cleared, so the image stays empty with
    // nothing received.
    if (length > kMaxLength) return false;
    m_bytes.assign(length, '\0');
    return true;
}

uint32_t DocumentImage::Put(int64_t offset, const char* data, uint32_t count) {
    if (offset < 0 || uint64_t(offset) >= m_bytes.size() || count == 0) return 0;
    uint32_t begin = uint32_t(offset);
    // The count is cut at the document's end: with 100 bytes, offset 90 and count 30, n is 10.
    uint32_t n = uint32_t(std::min<uint64_t>(count, m_bytes.size() - begin));
    memcpy(&m_bytes[begin], data, n);
    uint32_t end = begin + n;
    // Merge [begin, end) into the sorted list of received intervals.
    std::vector<std::pair<uint32_t, uint32_t>> merged;
    bool placed = false;
    for (const auto& r : m_have) {
        // Spans that only touch are merged: with [0,10) and [20,30) held, a write of [10,20) fails
        // both tests for both spans and leaves one span, [0,30).
        if (r.second < begin) {
            merged.push_back(r);
        } else if (r.first > end) {
            if (!placed) merged.emplace_back(begin, end), placed = true;
            merged.push_back(r);
        } else {
            begin = std::min(begin, r.first);
            end = std::max(end, r.second);
        }
    }
    if (!placed) merged.emplace_back(begin, end);
    m_have.swap(merged);
    return n;
}

bool DocumentImage::Has(uint32_t offset, uint32_t count) const {
    // The sum is taken in 64 bits so that offset plus count cannot wrap past zero and pass the
    // test.
    uint64_t end = uint64_t(offset) + count;
    for (const auto& r : m_have)
        if (r.first <= offset && end <= r.second) return true;
    return false;
}

std::vector<std::pair<uint32_t, uint32_t>> DocumentImage::Missing(uint32_t maxChunk, size_t maxRanges) const {
    std::vector<std::pair<uint32_t, uint32_t>> gaps;
    uint32_t at = 0;
    auto addGap = [&](uint32_t from, uint32_t to) {
        // Each pair is (start, size), not (start, end); maxRanges caps the total over all gaps, so
        // later gaps may be dropped.
        while (from < to && gaps.size() < maxRanges) {
            uint32_t n = std::min(maxChunk, to - from);
            gaps.emplace_back(from, n);
            from += n;
        }
    };
    for (const auto& r : m_have) {
        // With length 100, [10,40) held and maxChunk 16, the result is (0,10), (40,16), (56,16),
        // (72,16), (88,12).
        addGap(at, r.first);
        at = r.second;
    }
    addGap(at, Length());
    return gaps;
}

std::string DocumentImage::Fingerprint() const {
    uint64_t h = 1469598103934665603ull;
    for (char c : m_bytes) h = (h ^ (unsigned char)c) * 1099511628211ull;
    char hex[17];
    // Padding to 16 digits keeps every fingerprint the same width; hex holds those digits and the
    // terminating zero.
    snprintf(hex, sizeof hex, "%016llx", (unsigned long long)h);
    return hex;
}

const char* DocumentText::NoteText(Note note) {
    switch (note) {
    case kUnknownCharacters: return "[Some text of this page is in a font that does not tell its characters: it is not shown.]";
    case kUndecodedContent: return "[Some content of this page is compressed in a way this viewer cannot read: its text is not shown.]";
    case kTextNotKept: return "[This page holds more than the viewer reads: some of its text is not shown.]";
    }
    return "";
}

size_t DocumentText::readLength(size_t& at, size_t end) const {
    size_t length = 0;
    // Seven bits per byte, low group first; a clear high bit ends the prefix. The bytes 0xAC 0x02
    // give 44 + (2 << 7) = 300. Reading stops at end even in the middle of a prefix.
    for (int shift = 0; at < end; shift += 7) {
        const unsigned char b = static_cast<unsigned char>(m_bytes[at++]);
        length |= size_t(b & 0x7f) << shift;
        if (!(b & 0x80)) break;
    }
    return length;
}

std::vector<const char*> DocumentText::noteTexts(size_t page) const {
    std::vector<const char*> notes;
    for (Note note : {kUnknownCharacters, kUndecodedContent, kTextNotKept})
        if (m_notes[page] & note) notes.push_back(NoteText(note));
    return notes;
}

size_t DocumentText::LineCount(size_t page) const {
    if (page >= m_pageStarts.size()) return 0;
    // Line numbers run over all pages, so a page's own lines end where the next page's first line
    // begins.
    const size_t next = page + 1 < m_pageStarts.size() ? m_pageFirstLines[page + 1] : m_lines;
    return noteTexts(page).size() + next - m_pageFirstLines[page];
}

std::vector<std::string> DocumentText::LinesFrom(size_t page, size_t first, size_t most) const {
    std::vector<std::string> lines;
    if (first >= LineCount(page)) return lines;
    // The page's notes come before its own lines.
    const std::vector<const char*> notes = noteTexts(page);
    for (size_t k = first; k < notes.size() && lines.size() < most; ++k) lines.push_back(notes[k]);
    // After this step, first counts only the page's own lines. When the request began inside the
    // notes, it is 0.
    first = first > notes.size() ? first - notes.size() : 0;
    if (first >= LineCount(page) - notes.size()) return lines;
    const size_t end = page + 1 < m_pageStarts.size() ? m_pageStarts[page + 1] : m_bytes.size();
    // From the nearest mark before the line, skip to it line by line.
    const size_t line = m_pageFirstLines[page] + first;
    size_t at = m_marks[line / kMarkEvery];
    for (size_t skip = line % kMarkEvery; skip > 0 && at < end; --skip) {
        const size_t length = readLength(at, end);
        at += std::min(length, end - at);
    }
    while (at < end && lines.size() < most) {
        const size_t length = readLength(at, end);
        const size_t n = std::min(length, end - at);
        lines.emplace_back(m_bytes.begin() + at, m_bytes.begin() + at + n);
        at += n;
    }
    return lines;
}

bool DocumentText::AddLine(const char* text, size_t length, size_t budget) {
    char prefix[10];
    size_t k = 0;
    for (size_t rest = length;; rest >>= 7) {
        // 300 becomes 0xAC 0x02. Ten bytes hold any 64-bit length.
        prefix[k++] = static_cast<char>((rest & 0x7f) | (rest > 0x7f ? 0x80 : 0));
        if (rest <= 0x7f) break;
    }
    // The size is checked against budget before subtracting, so the subtraction cannot wrap.
    if (m_bytes.size() > budget || budget - m_bytes.size() < k + length) return false;
    if (m_lines % kMarkEvery == 0) m_marks.push_back(m_bytes.size());
    m_bytes.insert(m_bytes.end(), prefix, prefix + k);
    m_bytes.insert(m_bytes.end(), text, text + length);
    ++m_lines;
    return true;
}

} // namespace browserplugin
