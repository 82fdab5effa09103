// The local collection list "mount.dat": tokens separated by any run of ";", CR and LF, taken
// in pairs (title, directory). Only the first 2400 bytes of the file count.
#pragma once
#include "framework.h"
#include <vector>

struct MountEntry {
    CString title;       // shown to the user
    CString directory;   // folder below "\collect\" that holds the collection
};

enum { kMountListBytes = 2400 };

// The complete pairs of the bytes given, in order; a last token without a partner is dropped.
std::vector<MountEntry> ParseMountList(const char* pBytes, int nCount);
// True when the bytes hold a token: any byte that is not ";", CR or LF.
bool HoldsMountToken(const char* pBytes, int nCount);
