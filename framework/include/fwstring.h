// CString: the framework's 8-bit character string.
#pragma once
#include <windows.h>
#include <string>
#include <cstdarg>

// The text is held in a std::string, so lengths count bytes.
class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    // A null pointer becomes an empty string. The assignment, append and compare members below
    // also treat null as empty.
    CString(const char* psz) : m_s(psz ? psz : "") {}
    // A negative or zero length gives an empty string; otherwise pch must hold nLength characters,
    // which may include nulls.
    CString(const char* pch, int nLength) : m_s(pch ? std::string(pch, nLength > 0 ? nLength : 0) : std::string()) {}
    // Not explicit, so a char converts to a one-character string; CString('a', 3) is "aaa" and a
    // repeat of 0 or less is empty.
    CString(char ch, int nRepeat = 1) : m_s(nRepeat > 0 ? nRepeat : 0, ch) {}
    CString(const unsigned char* psz) : CString(reinterpret_cast<const char*>(psz)) {}
    // Explicit, so a std::string never converts silently.
    explicit CString(const std::string& s) : m_s(s) {}

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* psz) { m_s = psz ? psz : ""; return *this; }
    CString& operator=(char ch) { m_s.assign(1, ch); return *this; }

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // The pointer stays valid only until the string is next changed or destroyed.
    operator const char*() const { return m_s.c_str(); }
    const char* GetString() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }

    // at() checks the range and throws std::out_of_range; a negative index turns into a huge
    // size_t and throws as well.
    char GetAt(int i) const { return m_s.at(static_cast<size_t>(i)); }
    char operator[](int i) const { return GetAt(i); }
    void SetAt(int i, char ch) { m_s.at(static_cast<size_t>(i)) = ch; }

    CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
    CString& operator+=(const char* psz) { if (psz) m_s += psz; return *this; }
    CString& operator+=(char ch) { m_s += ch; return *this; }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const char* b) { CString r(a); r += b; return r; }
    friend CString operator+(const char* a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }
    friend CString operator+(char a, const CString& b) { CString r(a); r += b; return r; }

    // Compare orders by bytes with strcmp, while CompareNoCase and Collate use the Windows
    // compares lstrcmpiA and lstrcmpA, which can order strings differently from Compare and
    // operator<.
    int Compare(const char* psz) const { return strcmp(m_s.c_str(), psz ? psz : ""); }
    int CompareNoCase(const char* psz) const { return lstrcmpiA(m_s.c_str(), psz ? psz : ""); }
    int Collate(const char* psz) const { return lstrcmpA(m_s.c_str(), psz ? psz : ""); }
    // Two CStrings compare in full, including embedded nulls, but comparing with a char pointer
    // goes through strcmp and stops at the first null.
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
    friend bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }
    friend bool operator>(const CString& a, const CString& b) { return a.m_s > b.m_s; }

    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString SpanIncluding(const char* set) const;
    CString SpanExcluding(const char* set) const;

    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* set) const;

    void MakeUpper();
    void MakeLower();
    void MakeReverse();
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* set);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* set);
    // Trailing characters are trimmed first, then leading ones; the result is the same either way.
    CString& Trim() { TrimRight(); return TrimLeft(); }
    int Replace(char oldCh, char newCh);
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, const char* psz);
    int Delete(int index, int count = 1);

    void Format(const char* fmt, ...);
    void FormatV(const char* fmt, va_list args);
    void Format(UINT idFormat, ...);
    // Loads a string-table entry from the module's resource handle; false when there is none.
    BOOL LoadString(UINT id);

    // Direct buffer access: the buffer holds at least nMinLength characters and a terminator.
    char* GetBuffer(int nMinLength = 0);
    char* GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);
    // There is no locking: LockBuffer is GetBuffer(0) and UnlockBuffer does nothing.
    char* LockBuffer() { return GetBuffer(0); }
    void UnlockBuffer() {}
    // shrink_to_fit is only a request, so the capacity may stay as it is.
    void FreeExtra() { m_s.shrink_to_fit(); }

private:
    std::string m_s;
};

// Replaces %1 (and %2) in the string-table entry nIDS with the given texts.
void AfxFormatString1(CString& rString, UINT nIDS, const char* lpsz1);
void AfxFormatString2(CString& rString, UINT nIDS, const char* lpsz1, const char* lpsz2);
// rglpsz holds nString text pointers.
void AfxFormatStrings(CString& rString, const char* lpszFormat, const char* const* rglpsz, int nString);
