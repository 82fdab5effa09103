/*
 * Scans a PDF file's raw bytes once, without parsing objects, to estimate its page count and read
 * the linearisation hints. Scanner walks the bytes as tokens and keeps a stack of DictState, one
 * for each open dictionary. A name becomes either a key or the value of the pending key, and a
 * number fills the pending key. When a dictionary closes, what it held is folded into the
 * scanner's totals. Run then picks the count from those totals in a fixed order of preference.
 * ReadFileBytes and InspectPdfFile load at most a size limit of a file and pass it to InspectPdf.
 */
#include "pdfinfo.h"

#include <windows.h>
#include <climits>
#include <cstring>
#include <vector>

#include "pdfvalue.h"
#include "winhandle.h"

namespace viewer {
namespace {

using pdf::IsDelimiter;
using pdf::IsWhite;

// One dictionary being read: what its keys said so far.
struct DictState {
    // Offset of the "<<" that opened this dictionary; Close uses it to tell whether a
    // linearisation dictionary lies within the first 1024 bytes.
    size_t start = 0;
    bool typePages = false;
    bool typePage = false;
    bool hasParent = false;
    bool linearized = false;
    // Each stays -1 until a number follows its key: /Count, /L, /E and /N in turn.
    long long count = -1, length = -1, firstEnd = -1, pages = -1;
    int arrayDepth = 0;  // inside an array value: its tokens are no keys
    // The key whose value comes next, at this dictionary's own level.
    enum Key { None, Type, Count, Parent, Linearized, L, E, N, Other } pending = None;
};

// A non-negative decimal integer; -1 when it is not one or does not fit.
long long ParseCount(const char* p, size_t n) {
    // At most 18 digits, so v cannot overflow: 18 nines is below the largest long long, which has
    // 19 digits.
    if (n == 0 || n > 18) return -1;
    long long v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

class Scanner {
public:
    Scanner(const char* data, size_t size) : d_(data), n_(size) {}

    PdfInfo Run() {
        PdfInfo info;
        // The header search is capped at the file size for short files; the loop bound keeps
        // memcmp within the data.
        size_t head = n_ < kPdfHeaderRoom ? n_ : kPdfHeaderRoom;
        for (size_t i = 0; i + 5 <= head; ++i)
            if (std::memcmp(d_ + i, "%PDF-", 5) == 0) { info.isPdf = true; break; }
        Scan();
        long long pages = -1;
        // Preference order: the last root /Pages count, then the largest /Count seen, then the
        // linearisation /N, and finally a count of /Type /Page dictionaries. For example, a file
        // with no /Pages count, no /N and 7 page dictionaries gives 7.
        if (lastRootCount_ >= 0) pages = lastRootCount_;
        else if (maxPagesCount_ >= 0) pages = maxPagesCount_;
        else if (linearPages_ >= 0) pages = linearPages_;
        else pages = pageDicts_;
        // Counts are clamped rather than wrapped when they are cast to int.
        info.pageCount = pages > INT_MAX ? INT_MAX : (int)pages;
        info.pageDictionaries = pageDicts_ > INT_MAX ? INT_MAX : (int)pageDicts_;
        info.hintLength = linearLength_;
        info.hintFirstEnd = linearFirstEnd_;
        return info;
    }

private:
    void Scan() {
        size_t i = 0;
        while (i < n_) {
            char c = d_[i];
            if (IsWhite(c)) { ++i; continue; }
            // A comment runs to the end of its line; its bytes are never tokens.
            if (c == '%') { while (i < n_ && d_[i] != '\r' && d_[i] != '\n') ++i; continue; }
            // After the string is skipped, Value(-1) consumes any key waiting for it, so a string
            // value does not leave /Count pending for a later number.
            if (c == '(') { i = SkipString(i); Value(-1); continue; }
            if (c == '<' && i + 1 < n_ && d_[i + 1] == '<') { Open(i); i += 2; continue; }
            if (c == '>' && i + 1 < n_ && d_[i + 1] == '>') { Close(); i += 2; continue; }
            if (c == '<') {  // hex string
                while (i < n_ && d_[i] != '>') ++i;
                if (i < n_) ++i;
                Value(-1);
                continue;
            }
            if (c == '/') {
                size_t s = ++i;
                while (i < n_ && !IsDelimiter(d_[i])) ++i;
                Name(d_ + s, i - s);
                continue;
            }
            if (c == '[') { Array(+1); ++i; continue; }
            if (c == ']') { Array(-1); ++i; continue; }
            if (IsDelimiter(c)) { ++i; continue; }  // { } > ) on their own
            size_t s = i;
            while (i < n_ && !IsDelimiter(d_[i])) ++i;
            Word(d_ + s, i - s);
            // Once the word "stream" is seen, the stream's bytes are jumped over so that binary
            // content is never read as tokens.
            if (wordWasStream_) { i = SkipStream(i); wordWasStream_ = false; }
        }
    }

    size_t SkipString(size_t i) {
        // Depth counts nested parentheses, which PDF allows unescaped. The first '(' brings it to
        // 1, and the matching ')' ends the string. A backslash skips the byte after it, so "\)"
        // does not close the string.
        int depth = 0;
        for (; i < n_; ++i) {
            char c = d_[i];
            if (c == '\\') { ++i; continue; }
            if (c == '(') ++depth;
            else if (c == ')' && --depth == 0) return i + 1;
        }
        // An unterminated string consumes the rest of the data.
        return n_;
    }

    size_t SkipStream(size_t i) {
        static const char kEnd[] = "endstream";
        const size_t len = sizeof(kEnd) - 1;
        for (; i + len <= n_; ++i)
            if (d_[i] == 'e' && std::memcmp(d_ + i, kEnd, len) == 0) return i + len;
        return n_;
    }

    void Array(int step) {
        // Brackets outside any dictionary, or inside dictionaries beyond the depth limit, are
        // ignored.
        if (stack_.empty() || overflow_ > 0) return;
        DictState& st = stack_.back();
        if (step > 0) {
            st.pending = DictState::None;  // the array is the pending key's value
            ++st.arrayDepth;
        } else if (st.arrayDepth > 0) {
            --st.arrayDepth;
        }
    }

    void Open(size_t at) {
        if (!stack_.empty()) stack_.back().pending = DictState::None;  // a dictionary as a value
        // Dictionaries past kMaxDepth are only counted, so that their ">>" closes them without
        // popping a tracked state.
        if (stack_.size() >= kMaxDepth) { ++overflow_; return; }
        DictState st;
        st.start = at;
        stack_.push_back(st);
    }

    void Close() {
        // Each overflowed dictionary must close before any tracked state is popped.
        if (overflow_ > 0) { --overflow_; return; }
        if (stack_.empty()) return;
        DictState st = stack_.back();
        stack_.pop_back();
        if (st.typePages && st.count >= 0) {
            // A later /Pages root overwrites an earlier one, so the last root in the bytes wins.
            if (!st.hasParent) lastRootCount_ = st.count;
            if (st.count > maxPagesCount_) maxPagesCount_ = st.count;
        }
        if (st.typePage) ++pageDicts_;
        // The linearisation data is taken at most once, and only while neither /L nor /E has been
        // recorded.
        if (st.linearized && st.start < 1024 && linearLength_ < 0 && linearFirstEnd_ < 0) {
            linearLength_ = st.length;
            linearFirstEnd_ = st.firstEnd;
            linearPages_ = st.pages;
        }
    }

    void Name(const char* p, size_t n) {
        if (stack_.empty() || overflow_ > 0) return;
        DictState& st = stack_.back();
        // Names inside an array value are neither keys nor values of this dictionary.
        if (st.arrayDepth > 0) return;
        if (st.pending == DictState::Type) {
            // The lengths are compared exactly, so "/Pages" never counts as "/Page".
            if (n == 5 && std::memcmp(p, "Pages", 5) == 0) st.typePages = true;
            else if (n == 4 && std::memcmp(p, "Page", 4) == 0) st.typePage = true;
            st.pending = DictState::None;
            return;
        }
        // A key is already waiting, so this name is its value and not a new key.
        if (st.pending != DictState::None) { st.pending = DictState::None; return; }  // a name value
        auto is = [&](const char* k) { return n == std::strlen(k) && std::memcmp(p, k, n) == 0; };
        if (is("Type")) st.pending = DictState::Type;
        else if (is("Count")) st.pending = DictState::Count;
        else if (is("Parent")) { st.hasParent = true; st.pending = DictState::Parent; }
        else if (is("Linearized")) { st.linearized = true; st.pending = DictState::Linearized; }
        else if (is("L")) st.pending = DictState::L;
        else if (is("E")) st.pending = DictState::E;
        else if (is("N")) st.pending = DictState::N;
        else st.pending = DictState::Other;
    }

    void Word(const char* p, size_t n) {
        // The word "stream" only raises the flag; Scan does the skipping.
        if (n == 6 && std::memcmp(p, "stream", 6) == 0) { wordWasStream_ = true; return; }
        // A word that is not a plain integer, such as true, null, obj or R, is passed as -1. For
        // example, "/Count 12" sets count to 12, while "/Count true" sets it to -1.
        Value(ParseCount(p, n));
    }

    // A value token at the current level: a number gives its value, anything else -1. The words
    // after a reference's first number ("3 0 R") find no key pending and change nothing.
    void Value(long long number) {
        if (stack_.empty() || overflow_ > 0) return;
        DictState& st = stack_.back();
        if (st.arrayDepth > 0) return;
        switch (st.pending) {
        case DictState::Count: st.count = number; break;
        case DictState::L: st.length = number; break;
        case DictState::E: st.firstEnd = number; break;
        case DictState::N: st.pages = number; break;
        default: break;
        }
        // Every value ends the pending key, so a number with no key before it changes nothing.
        st.pending = DictState::None;
    }

    static constexpr size_t kMaxDepth = 64;
    const char* d_;
    size_t n_;
    std::vector<DictState> stack_;
    size_t overflow_ = 0;
    bool wordWasStream_ = false;
    // pageDicts_ starts at 0 and not -1 because it is the final fallback count.
    long long lastRootCount_ = -1, maxPagesCount_ = -1, pageDicts_ = 0;
    long long linearLength_ = -1, linearFirstEnd_ = -1, linearPages_ = -1;
};

} // namespace

PdfInfo InspectPdf(const char* data, size_t size) {
    // With null data the scan sees no bytes: the result is isPdf false and pageCount 0.
    if (!data) size = 0;
    return Scanner(data, size).Run();
}

bool ReadFileBytes(const std::string& path, std::string& bytes, size_t maxBytes) {
    // Sharing for writing lets the file be read while another program has it open for writing.
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return false;
    // The read is capped at maxBytes. A larger file yields only its first maxBytes.
    size_t want = (unsigned long long)size.QuadPart < maxBytes ? (size_t)size.QuadPart : maxBytes;
    bytes.assign(want, '\0');
    size_t got = 0;
    while (got < want) {
        // Chunks of at most 16 MiB keep each request within ReadFile's DWORD length.
        DWORD chunk = (DWORD)((want - got) > (1u << 24) ? (1u << 24) : (want - got)), read = 0;
        if (!ReadFile(file.get(), &bytes[got], chunk, &read, nullptr)) return false;
        // A zero-byte read means the file ended early. The result is trimmed to what arrived and
        // still counts as success.
        if (read == 0) break;
        got += read;
    }
    bytes.resize(got);
    return true;
}

bool InspectPdfFile(const std::string& path, PdfInfo& info, size_t maxBytes) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes, maxBytes)) return false;
    info = InspectPdf(bytes.data(), bytes.size());
    return true;
}

} // namespace viewer
