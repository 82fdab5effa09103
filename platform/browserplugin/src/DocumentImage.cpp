#include "DocumentImage.h"

#include "pdfdocument.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace browserplugin {

bool DocumentImage::Reset(uint32_t length) {
    m_have.clear();
    m_bytes.clear();
    if (length > kMaxLength) return false;
    m_bytes.assign(length, '\0');
    return true;
}

uint32_t DocumentImage::Put(int64_t offset, const char* data, uint32_t count) {
    if (offset < 0 || uint64_t(offset) >= m_bytes.size() || count == 0) return 0;
    uint32_t begin = uint32_t(offset);
    uint32_t n = uint32_t(std::min<uint64_t>(count, m_bytes.size() - begin));
    memcpy(&m_bytes[begin], data, n);
    uint32_t end = begin + n;
    // Merge [begin, end) into the sorted list of received intervals.
    std::vector<std::pair<uint32_t, uint32_t>> merged;
    bool placed = false;
    for (const auto& r : m_have) {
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
    uint64_t end = uint64_t(offset) + count;
    for (const auto& r : m_have)
        if (r.first <= offset && end <= r.second) return true;
    return false;
}

std::vector<std::pair<uint32_t, uint32_t>> DocumentImage::Missing(uint32_t maxChunk, size_t maxRanges) const {
    std::vector<std::pair<uint32_t, uint32_t>> gaps;
    uint32_t at = 0;
    auto addGap = [&](uint32_t from, uint32_t to) {
        while (from < to && gaps.size() < maxRanges) {
            uint32_t n = std::min(maxChunk, to - from);
            gaps.emplace_back(from, n);
            from += n;
        }
    };
    for (const auto& r : m_have) {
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
    snprintf(hex, sizeof hex, "%016llx", (unsigned long long)h);
    return hex;
}

size_t DocumentText::readLength(size_t& at, size_t end) const {
    size_t length = 0;
    for (int shift = 0; at < end; shift += 7) {
        const unsigned char b = static_cast<unsigned char>(m_bytes[at++]);
        length |= size_t(b & 0x7f) << shift;
        if (!(b & 0x80)) break;
    }
    return length;
}

size_t DocumentText::LineCount(size_t page) const {
    if (page >= m_pageStarts.size()) return 0;
    const size_t next = page + 1 < m_pageStarts.size() ? m_pageFirstLines[page + 1] : m_lines;
    return next - m_pageFirstLines[page];
}

std::vector<std::string> DocumentText::LinesFrom(size_t page, size_t first, size_t most) const {
    std::vector<std::string> lines;
    if (first >= LineCount(page)) return lines;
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
        prefix[k++] = static_cast<char>((rest & 0x7f) | (rest > 0x7f ? 0x80 : 0));
        if (rest <= 0x7f) break;
    }
    if (m_bytes.size() > budget || budget - m_bytes.size() < k + length) return false;
    if (m_lines % kMarkEvery == 0) m_marks.push_back(m_bytes.size());
    m_bytes.insert(m_bytes.end(), prefix, prefix + k);
    m_bytes.insert(m_bytes.end(), text, text + length);
    ++m_lines;
    return true;
}

namespace {

// What one part of a page's content costs read, besides its bytes.
constexpr size_t kPartCost = 16;

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c) {
    return isSpace(c) || strchr("()<>[]{}/%", c) != nullptr;
}

// The operator op (two letters) stands at i as a token of its own: after a space or the end of a
// value before it, and before a space, a delimiter or the end.
bool operatorAt(const char* p, size_t n, size_t i, const char* op) {
    if (i + 2 > n || p[i] != op[0] || p[i + 1] != op[1]) return false;
    if (i > 0 && !isSpace(p[i - 1]) && !strchr(")>]", p[i - 1])) return false;
    return i + 2 == n || isDelimiter(p[i + 2]);
}

// Where the data of an inline image whose dictionary is p[from, id) and whose data starts at data
// ends: after the /L (or /Length) bytes the dictionary gives, or else at the first "EI" that
// stands between spaces (or at the end).
size_t inlineImageEnd(const char* p, size_t n, size_t from, size_t id, size_t data) {
    for (size_t k = from; k + 2 < id; ++k) {
        if (p[k] != '/' || p[k + 1] != 'L') continue;
        size_t v = k + 2;
        if (id - v >= 5 && memcmp(p + v, "ength", 5) == 0) v += 5;
        if (v >= id || !isDelimiter(p[v])) continue;
        while (v < id && isSpace(p[v])) ++v;
        size_t length = 0;
        bool digits = false;
        for (; v < id && p[v] >= '0' && p[v] <= '9'; ++v, digits = true)
            length = length > (n / 10) ? n : length * 10 + size_t(p[v] - '0');
        if (digits) return length < n - data ? data + length : n;
    }
    for (size_t k = data; k + 2 <= n; ++k)
        if (p[k] == 'E' && p[k + 1] == 'I' && k > data && isSpace(p[k - 1]) && (k + 2 == n || isSpace(p[k + 2]))) return k;
    return n;
}

// The text strings "(...)" of a content stream, appended to the page's lines while the bytes held
// stay within budget (false once a line did not fit). The data of inline images (between "ID"
// and "EI") is skipped.
bool textLines(const char* p, size_t n, DocumentText& text, size_t budget) {
    std::string s;
    size_t image = SIZE_MAX;   // where the dictionary of an inline image begins, after its "BI"
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == 'B' && operatorAt(p, n, i, "BI")) {
            image = i + 2;
            ++i;
            continue;
        }
        if (p[i] == 'I' && image != SIZE_MAX && operatorAt(p, n, i, "ID")) {
            // One space after "ID", then the image's data.
            const size_t data = std::min(n, i + 3);
            i = inlineImageEnd(p, n, image, i, data);
            image = SIZE_MAX;
            continue;
        }
        if (p[i] != '(') continue;
        s.clear();
        int depth = 1;
        size_t j = i + 1;
        for (; j < n && depth > 0; ++j) {
            char c = p[j];
            if (c == '\\' && j + 1 < n) {
                c = p[++j];
                if (c == 'n') c = '\n';
                else if (c == 'r') c = '\r';
                else if (c == 't') c = '\t';
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                break;
            }
            s.push_back(c);
        }
        if (!text.AddLine(s.data(), s.size(), budget)) return false;
        i = j;
    }
    return true;
}

} // namespace

DocumentText PageTexts(const char* data, size_t size) {
    DocumentText text;
    pdf::Document doc(data, size);
    if (doc.access() != pdf::Document::Access::Open) return text;
    // The text held stays within a few times the document's size, and so does the content read
    // for it: pages past either budget (many pages showing one content stream over and over)
    // show no text.
    const size_t held = size * 4 + (32u << 20);
    size_t read = size * 16 + (64u << 20);
    bool full = false;
    for (const pdf::PageRef& page : pdf::PageList(doc)) {
        text.AddPage();
        // The page's content: one stream, or an array of streams, each read on its own (a string
        // or an inline image does not run from one into the next).
        const pdf::Value* contents = page.dict->Get("Contents");
        if (!contents || full || read == 0) continue;
        const pdf::Value& resolved = doc.Resolve(*contents);
        std::vector<pdf::Value> single;
        const std::vector<pdf::Value>* streams = &single;
        if (resolved.type == pdf::Value::Array) streams = &resolved.Items();
        else single.push_back(*contents);
        for (const pdf::Value& s : *streams) {
            if (read < kPartCost) {
                read = 0;
                break;
            }
            read -= kPartCost;   // a part costs its look-up, whatever it gives
            // A stream larger than any may be shows the text of its first part.
            std::shared_ptr<const std::string> part = doc.Stream(s, std::min(read, pdf::kMaxStreamBytes), true);
            if (!part) continue;
            const size_t scanned = std::min(read, part->size());
            read -= scanned;
            if (!textLines(part->data(), scanned, text, held)) {
                full = true;
                break;
            }
        }
    }
    return text;
}

} // namespace browserplugin
