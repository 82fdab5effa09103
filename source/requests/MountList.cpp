/*
 * Splits the collection list's bytes into tokens at runs of ";", CR and LF and pairs them in
 * order; HoldsMountToken tells a list holding only separators from one with content.
 */
#include "MountList.h"

namespace {
bool isSeparator(char c) { return c == ';' || c == '\r' || c == '\n'; }
} // namespace

std::vector<MountEntry> ParseMountList(const char* pBytes, int nCount) {
    std::vector<MountEntry> entries;
    std::vector<CString> tokens;
    int i = 0;
    while (i < nCount) {
        while (i < nCount && isSeparator(pBytes[i])) ++i;
        int start = i;
        while (i < nCount && !isSeparator(pBytes[i])) ++i;
        if (i > start) tokens.emplace_back(pBytes + start, i - start);
    }
    // Five tokens give two entries; the fifth is dropped.
    for (size_t t = 0; t + 1 < tokens.size(); t += 2) entries.push_back({tokens[t], tokens[t + 1]});
    return entries;
}

bool HoldsMountToken(const char* pBytes, int nCount) {
    for (int i = 0; i < nCount; ++i)
        if (!isSeparator(pBytes[i])) return true;
    return false;
}
