// The shell's folder browser as the preferences use it: the whole name space, file-system
// folders only.
#pragma once
#include "framework.h"

// Lets the user choose a folder; true with its path in rPath. Shows message 5076 or 5077 when
// the browser cannot be prepared; a choice without a file-system path leaves rPath as it was.
bool BrowseForFolder(CWnd* pOwner, UINT nIDTitle, CString& rPath);
