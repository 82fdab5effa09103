/*
 * Implements CString operations over its std::string member m_s: substrings, searches, case
 * changes, trimming, replacing, inserting and deleting, printf-style and positional formatting,
 * loading resource strings, and direct buffer access. Positions and counts are ints, clamped to
 * the range 0 to the length or checked against it. A search that finds nothing returns -1. Null
 * set or text arguments are treated as empty strings.
 */
#include "fwstring.h"
#include "fwmodule.h"
#include <cstring>
#include <cstdio>
#include <algorithm>

CString CString::Left(int n) const {
    // The count is clamped to the range 0 to the length: on "abc", Left(5) gives "abc" and
    // Left(-2) gives "".
    n = std::max(0, std::min(n, GetLength()));
    return CString(m_s.substr(0, static_cast<size_t>(n)));
}

CString CString::Right(int n) const {
    n = std::max(0, std::min(n, GetLength()));
    // The count is clamped the same way and taken from the end: on "hello", Right(2) is substr(3),
    // which gives "lo".
    return CString(m_s.substr(m_s.size() - static_cast<size_t>(n)));
}

// The count is everything after the clamped start: on "abc", Mid(-3) counts 3 characters from 0
// and gives "abc".
CString CString::Mid(int first) const { return Mid(first, GetLength() - std::max(first, 0)); }

CString CString::Mid(int first, int count) const {
    first = std::max(first, 0);
    count = std::max(count, 0);
    // A start at or past the end gives an empty string. A count that runs past the end is cut
    // short by substr.
    if (first >= GetLength()) return CString();
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::SpanIncluding(const char* set) const {
    // This is the leading run of characters that are in the set: "aab1".SpanIncluding("ab") gives
    // "aab".
    return Left(static_cast<int>(strspn(m_s.c_str(), set)));
}

CString CString::SpanExcluding(const char* set) const {
    return Left(static_cast<int>(strcspn(m_s.c_str(), set)));
}

int CString::Find(char ch, int start) const {
    // The start must lie inside the string, so a start equal to the length gives -1. The substring
    // overload below accepts that start.
    if (start < 0 || start >= GetLength()) return -1;
    size_t p = m_s.find(ch, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const {
    if (!sub || start < 0 || start > GetLength()) return -1;
    size_t p = m_s.find(sub, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const {
    size_t p = m_s.rfind(ch);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* set) const {
    // A null set searches for none of the characters, so it gives -1.
    size_t p = m_s.find_first_of(set ? set : "");
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

// The case is changed in place by the Windows conversion functions. An empty string is skipped
// because &m_s[0] would not be needed.
void CString::MakeUpper() { if (!m_s.empty()) CharUpperBuffA(&m_s[0], static_cast<DWORD>(m_s.size())); }
void CString::MakeLower() { if (!m_s.empty()) CharLowerBuffA(&m_s[0], static_cast<DWORD>(m_s.size())); }
void CString::MakeReverse() { std::reverse(m_s.begin(), m_s.end()); }

// Blank means a space or any of tab, line feed, vertical tab, form feed and carriage return (0x09
// to 0x0D).
static bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < m_s.size() && isBlank(m_s[i])) ++i;
    m_s.erase(0, i);
    return *this;
}
CString& CString::TrimLeft(char ch) {
    size_t i = 0;
    while (i < m_s.size() && m_s[i] == ch) ++i;
    m_s.erase(0, i);
    return *this;
}
CString& CString::TrimLeft(const char* set) {
    size_t i = m_s.find_first_not_of(set ? set : "");
    // npos means every character is in the set, so the whole string is erased.
    m_s.erase(0, i == std::string::npos ? m_s.size() : i);
    return *this;
}
CString& CString::TrimRight() {
    while (!m_s.empty() && isBlank(m_s.back())) m_s.pop_back();
    return *this;
}
CString& CString::TrimRight(char ch) {
    while (!m_s.empty() && m_s.back() == ch) m_s.pop_back();
    return *this;
}
CString& CString::TrimRight(const char* set) {
    size_t i = m_s.find_last_not_of(set ? set : "");
    // On "ab  " with the set " ", the last character not in the set is at 1, so everything from 2
    // on is erased. If every character is in the set, the string becomes empty.
    m_s.erase(i == std::string::npos ? 0 : i + 1);
    return *this;
}

int CString::Replace(char oldCh, char newCh) {
    int n = 0;
    for (char& c : m_s)
        if (c == oldCh) { c = newCh; ++n; }
    return n;
}

// Matches are replaced left to right without overlapping: "aXbXc" with "X" to "--" gives "a--b--c"
// and returns 2, and "aaa" with "aa" gives one match. The string is swapped in only when something
// matched. An empty oldText replaces nothing.
int CString::Replace(const char* oldText, const char* newText) {
    if (!oldText || !*oldText) return 0;
    std::string out;
    size_t oldLen = strlen(oldText), pos = 0;
    int n = 0;
    for (size_t hit; (hit = m_s.find(oldText, pos)) != std::string::npos; pos = hit + oldLen, ++n)
        out.append(m_s, pos, hit - pos).append(newText ? newText : "");
    if (n) { out.append(m_s, pos, std::string::npos); m_s.swap(out); }
    return n;
}

int CString::Remove(char ch) {
    size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, char ch) {
    // The index is clamped, so Insert(99, 'x') appends. The new length is returned.
    index = std::max(0, std::min(index, GetLength()));
    m_s.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* psz) {
    index = std::max(0, std::min(index, GetLength()));
    m_s.insert(static_cast<size_t>(index), psz ? psz : "");
    return GetLength();
}

int CString::Delete(int index, int count) {
    // A count that reaches past the end erases up to the end. A bad index or a count below 1
    // leaves the string unchanged.
    if (index >= 0 && index < GetLength() && count > 0)
        m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

void CString::FormatV(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures the result. It uses a copy because vsnprintf consumes the
    // va_list, and the original is still needed for the second pass.
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) { m_s.clear(); return; }
    // One extra byte holds the terminator that vsnprintf writes. The string is then cut back to
    // the n characters.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(&out[0], out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
    m_s.swap(out);
}

void CString::Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

void CString::Format(UINT idFormat, ...) {
    CString fmt;
    // If the resource does not load, the format is empty, and so is the result.
    fmt.LoadString(idFormat);
    va_list args;
    va_start(args, idFormat);
    FormatV(fmt, args);
    va_end(args);
}

BOOL CString::LoadString(UINT id) {
    char buf[4096];
    int n = AfxLoadString(id, buf, sizeof buf);
    m_s.assign(buf, static_cast<size_t>(n));
    // The characters AfxLoadString reports are stored, and a result of 0 counts as failure.
    return n > 0;
}

char* CString::GetBuffer(int nMinLength) {
    // The buffer only grows, never shrinks. The caller writes through the pointer and then calls
    // ReleaseBuffer.
    if (nMinLength > GetLength()) m_s.resize(static_cast<size_t>(nMinLength));
    return &m_s[0];
}

char* CString::GetBufferSetLength(int nLength) {
    m_s.resize(static_cast<size_t>(std::max(nLength, 0)));
    return &m_s[0];
}

void CString::ReleaseBuffer(int nNewLength) {
    // A negative length means up to the first NUL in the buffer. The string is never made longer
    // than it already is.
    if (nNewLength < 0) nNewLength = static_cast<int>(strnlen(m_s.c_str(), m_s.size()));
    m_s.resize(static_cast<size_t>(std::min(nNewLength, GetLength())));
}

void AfxFormatStrings(CString& rString, const char* lpszFormat, const char* const* rglpsz, int nString) {
    CString out;
    for (const char* p = lpszFormat; *p; ++p) {
        // %1 through %9 stand for rglpsz[0] through rglpsz[8]: "%2 of %1" with {"a", "b"} gives "b
        // of a". An index at or past nString, or a null entry, inserts nothing. Any other % is
        // copied as it stands, and a % at the very end is fine because p[1] is then the
        // terminator.
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            int i = p[1] - '1';
            if (i < nString && rglpsz[i]) out += rglpsz[i];
            ++p;
        } else {
            out += *p;
        }
    }
    rString = out;
}

void AfxFormatString1(CString& rString, UINT nIDS, const char* lpsz1) {
    CString fmt;
    fmt.LoadString(nIDS);
    AfxFormatStrings(rString, fmt, &lpsz1, 1);
}

void AfxFormatString2(CString& rString, UINT nIDS, const char* lpsz1, const char* lpsz2) {
    CString fmt;
    fmt.LoadString(nIDS);
    const char* args[2] = {lpsz1, lpsz2};
    AfxFormatStrings(rString, fmt, args, 2);
}
