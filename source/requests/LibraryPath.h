// Paths of the local library. What a request or the collection list names below the folder
// "collect" of RootPath is resolved there and must stay there: no "..", drive or root may lead
// out of it, and no name of a device (NUL, COM1...) stands for a file of the library.
#pragma once
#include "framework.h"

// True when a path component opens a device whatever its extension: CON, PRN, AUX, NUL,
// COM0-COM9, LPT0-LPT9 (also with a superscript 1, 2 or 3), CONIN$ and CONOUT$, in any case,
// before the first "." or ":", trailing spaces ignored.
bool IsDeviceName(const char* lpszComponent);

// The system's full form of a path: "." and ".." applied, separators made single "\"; empty
// when the path cannot be resolved.
CString FullPath(const char* lpszPath);

// The full path of strRelative ("/" or "\" separated) below strFolder, in strResolved. False
// when it names the folder itself or anything outside it, or when a component is a device name.
bool ResolveBelow(const CString& strFolder, const CString& strRelative, CString& strResolved);
