// The copies of documents that the program makes below the cache folder, named by document key
// in folders of their own, and the temporary files they are written to. Each is written down in
// the cache folder's record (".tessarin-copies") before it is made, so that a run that ends
// without its shut-down (killed, or the machine stopped) leaves nothing that a later run would
// take for its own: the start-up deletes what the record names, and only that.
#pragma once
#include "framework.h"

// The record's file name in the cache folder (a leading "." keeps the start-up's sweep of the
// folder's own files away from it).
constexpr const char* kCacheRecordName = ".tessarin-copies";

// Writes the file's path below the cache folder into the folder's record; false when the path
// lies elsewhere or the record cannot be written (the file must then not be made).
bool RecordCacheCopy(const char* lpszCacheFolder, const char* lpszPath);

// Takes the file's latest line out of the record: once it is gone (a temporary file renamed or
// deleted), or when the name was written down for a file that could not be made.
void ForgetCacheCopy(const char* lpszCacheFolder, const char* lpszPath);

// Deletes every file that the record names and that still lies below the cache folder without
// passing a link or junction, then keeps in the record only what could not be deleted.
void PurgeCacheCopies(const char* lpszCacheFolder);
