#include "TreeString.h"

void AppendTreeEntry(CString& tree, int level, int flag, int number)
{
    CString entry;
    entry.Format("%i*%i*%i*", level, flag, number);
    tree += entry;
}

void AppendTreeEnd(CString& tree)
{
    tree += "-1";
}

// A decimal number followed by "*"; p moves past the "*".
bool CTreeReader::Field(const char*& p, int* value)
{
    const char* q = p;
    bool negative = *q == '-';
    if (negative) ++q;
    if (*q < '0' || *q > '9') return false;
    long long n = 0;
    while (*q >= '0' && *q <= '9') {
        n = n * 10 + (*q - '0');
        if (n > INT_MAX) return false;
        ++q;
    }
    if (*q != '*') return false;
    *value = int(negative ? -n : n);
    p = q + 1;
    return true;
}

int CTreeReader::PeekLevel() const
{
    const char* p = m_p;
    int level, flag, number;
    if (!Field(p, &level) || !Field(p, &flag) || !Field(p, &number)) return kEnd;
    return level;
}

bool CTreeReader::ReadEntry(int* level, int* flag, int* number)
{
    const char* p = m_p;
    if (!Field(p, level) || !Field(p, flag) || !Field(p, number)) return false;
    m_p = p;
    return true;
}
