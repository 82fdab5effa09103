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

namespace {

// What one text line costs held: the string and its place in the page's list.
constexpr size_t kLineCost = 48;
// What one part of a page's content costs read, besides its bytes.
constexpr size_t kPartCost = 16;

// The text strings "(...)" followed by a text operator in a content stream, appended to lines
// while budget (bytes of text held, kLineCost a line) lasts.
void textLines(const char* p, size_t n, std::vector<std::string>& lines, size_t& budget) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != '(') continue;
        std::string s;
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
        if (budget < kLineCost + s.size()) {
            budget = 0;
            return;
        }
        budget -= kLineCost + s.size();
        lines.push_back(std::move(s));
        i = j;
    }
}

} // namespace

std::vector<std::vector<std::string>> PageTexts(const char* data, size_t size) {
    std::vector<std::vector<std::string>> pages;
    pdf::Document doc(data, size);
    if (doc.access() != pdf::Document::Access::Open) return pages;
    // The text held stays within a few times the document's size, and so does the content read
    // for it: pages past either budget (many pages showing one content stream over and over)
    // show no text.
    size_t held = size * 4 + (32u << 20), read = size * 16 + (64u << 20);
    for (const pdf::PageRef& page : pdf::PageList(doc)) {
        pages.emplace_back();
        std::vector<std::string>& lines = pages.back();
        // The page's content: one stream, or an array of streams read as one.
        const pdf::Value* contents = page.dict->Get("Contents");
        if (!contents || held == 0 || read == 0) continue;
        const pdf::Value& resolved = doc.Resolve(*contents);
        std::vector<pdf::Value> single;
        const std::vector<pdf::Value>* streams = &single;
        if (resolved.type == pdf::Value::Array) streams = &resolved.Items();
        else single.push_back(*contents);
        // The parts, read as one: a single part as it is, more joined by line ends.
        std::vector<std::shared_ptr<const std::string>> parts;
        size_t length = 0;
        for (const pdf::Value& s : *streams) {
            if (read < kPartCost + length) {
                read = 0;
                break;
            }
            read -= kPartCost;   // a part costs its look-up, whatever it gives
            std::shared_ptr<const std::string> part = doc.Stream(s);
            if (!part) continue;
            length += part->size() + 1;
            parts.push_back(std::move(part));
        }
        std::string joined;
        if (parts.size() > 1)
            for (const auto& part : parts) joined.append(*part).push_back('\n');
        const std::string& content = parts.size() == 1 ? *parts[0] : joined;
        const size_t scanned = std::min(read, content.size());
        read -= scanned;
        textLines(content.data(), scanned, lines, held);
    }
    return pages;
}

} // namespace browserplugin
