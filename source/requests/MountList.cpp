#include "MountList.h"

std::vector<MountEntry> ParseMountList(const char* pBytes, int nCount) {
    std::vector<MountEntry> entries;
    std::vector<CString> tokens;
    int i = 0;
    while (i < nCount) {
        while (i < nCount && (pBytes[i] == ';' || pBytes[i] == '\r' || pBytes[i] == '\n')) ++i;
        int start = i;
        while (i < nCount && pBytes[i] != ';' && pBytes[i] != '\r' && pBytes[i] != '\n') ++i;
        if (i > start) tokens.emplace_back(pBytes + start, i - start);
    }
    for (size_t t = 0; t + 1 < tokens.size(); t += 2) entries.push_back({tokens[t], tokens[t + 1]});
    return entries;
}
