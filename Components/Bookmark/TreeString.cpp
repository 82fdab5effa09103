/*
 * Builds and reads the bookmark tree string. AppendTreeEntry and AppendTreeEnd write it,
 * CTreeReader walks it one whole entry at a time, and ParseTreeString checks a complete string
 * into depths measured from its first entry, the root.
 */
#include "TreeString.h"
#include <unordered_set>

void AppendTreeEntry(CString& tree, int level, int flag, int number)
{
    CString entry;
    // Level 2, flag 0 and number 7 give "2*0*7*".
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
        // Checked after each digit, so an overlong number fails before n can overflow;
        // "-2147483648*" is refused too.
        if (n > INT_MAX) return false;
        ++q;
    }
    // The closing "-1" has no "*" after it, so it is never read as an entry.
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
    // Works on a copy, so an entry that is only half there leaves m_p where it was.
    const char* p = m_p;
    if (!Field(p, level) || !Field(p, flag) || !Field(p, number)) return false;
    m_p = p;
    return true;
}

bool ParseTreeString(const char* text, size_t length, std::vector<TreeEntry>* entries)
{
    entries->clear();
    CTreeReader reader(text);
    int rootLevel, flag, number;
    if (!reader.ReadEntry(&rootLevel, &flag, &number) || (flag != 0 && flag != 1) || number < 0) return false;
    std::unordered_set<int> named;   // the own bookmarks named so far, by pre-order number
    if (flag == 1) named.insert(number);
    int depth = 0;
    int level;
    while (reader.ReadEntry(&level, &flag, &number)) {
        // Computed in long long so that a level far from rootLevel cannot overflow. A root at
        // level 3 followed by levels 4, 5, 4 gives depths 1, 2, 1.
        const long long next = (long long)level - rootLevel;
        if (next < 1 || next > depth + 1 || next > kMaxTreeDepth) return false;
        if ((flag != 0 && flag != 1) || number < 0) return false;
        // The root's number was inserted first, so naming it again is refused too.
        if (flag == 1 && (number == 0 || !named.insert(number).second)) return false;
        depth = int(next);
        entries->push_back(TreeEntry{depth, flag, number});
    }
    // Nothing may follow the entries but the closing "-1".
    const char* rest = reader.Rest();
    // For "0*1*0*1*0*5*-1" (length 14) the entries end at offset 12, and 12 + 2 == 14.
    return size_t(rest - text) + 2 == length && rest[0] == '-' && rest[1] == '1';
}
