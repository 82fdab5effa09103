// The cache folder and what the program deletes there: the copies of documents that it makes
// below the folder, named by document key in folders of their own, the temporary files they are
// written to, and at start-up every top-level file of the folder. Each copy is written down in
// the cache folder's record (".tessarin-copies") before it is made, so that a run that ends
// without its shut-down (killed, or the machine stopped) leaves nothing that a later run would
// take for its own.
//
// A file is deleted only through a handle opened on it whose final path (every link resolved)
// is exactly the path meant below the folder's own final path: a link (which under Wine looks
// like a plain file, and whose deletion deletes its target) to anything elsewhere is left alone,
// and so is a record that is a link.
//
// Programs of several sessions (or machines) may share the folder: the record is read and written
// only under its lock, so that what one program reads for a change and writes back holds every
// change of the others. A program waits a few seconds at most for another to let go; one that
// dies lets go with its handles.
#pragma once
#include "framework.h"

// The record's file name in the cache folder (a leading "." keeps the start-up's sweep of the
// folder's own files away from it).
constexpr const char* kCacheRecordName = ".tessarin-copies";

// The record's lock beside it: a file of the folder's own, held open by one program at a time.
constexpr const char* kCacheRecordLockName = ".tessarin-copies.lock";

// How long a change of the record waits for another program that holds it.
constexpr DWORD kCacheRecordWaitMs = 3000;

// The lock of a cache folder's record, held from construction to destruction: its file opened
// with no sharing, so that another program's opening of it fails until this one lets go. Another
// holder is waited for until the wait is over (by the framework's clock).
class CacheRecordLock {
public:
    explicit CacheRecordLock(const char* lpszCacheFolder);
    ~CacheRecordLock();
    CacheRecordLock(const CacheRecordLock&) = delete;
    CacheRecordLock& operator=(const CacheRecordLock&) = delete;

    bool Held() const { return m_hFile != INVALID_HANDLE_VALUE; }
    // Another holder kept it for longer than the wait.
    bool InUse() const { return m_bInUse; }
    // What has the lock's name is not the folder's own file (a link, a folder): the record is
    // then never written.
    bool Refused() const { return m_bRefused; }

private:
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    bool m_bInUse = false;
    bool m_bRefused = false;
};

// The cache folder that a `Cache` value names: its full path ending in "\", or empty when the
// value is empty or names no folder of its own whatever the current folder is: a relative path
// (".", "cache"), a drive-relative one ("Z:", "Z:cache"), the root of a drive or a share ("Z:\",
// "\\server\share") or a device path ("\\.\", "\\?\").
CString CacheFolderOf(const char* lpszValue);

// Whether the cache folder, every link resolved, is the root of a drive or a share.
bool IsCacheFolderARoot(const char* lpszCacheFolder);

// Writes the file's path below the cache folder into the folder's record; false when the path
// lies elsewhere or the record cannot be written (or is not the folder's own file): the file
// must then not be made. *pInUse tells a record that another program held for longer than the
// wait.
bool RecordCacheCopy(const char* lpszCacheFolder, const char* lpszPath, bool* pInUse = nullptr);

// Whether the record can still be written anew; false when what holds the name it is first
// written under (".tessarin-copies.new") or the name of its lock is not the folder's own file (a
// link, a folder): the record would then only grow, or not be written at all, and nothing more
// is written down in it. False too when another program held the record for longer than the
// wait, which *pInUse tells.
bool CacheRecordRenewable(const char* lpszCacheFolder, bool* pInUse = nullptr);

// Whether the full path that a `Cache` value names is too long for the system to hold a file in
// the folder.
bool CachePathTooLong(const char* lpszValue);

enum class CacheFolderMade { Made, NotMade, Outside };

// Makes every folder on the way to the file below the cache folder (those there stay). Outside
// when one of them is not the folder meant below the cache folder (a link that leads elsewhere,
// or the cache folder resolves to a drive's root): nothing is then made through it.
CacheFolderMade MakeCacheFolders(const char* lpszCacheFolder, const char* lpszPath);

// Takes the file's latest line out of the record: once it is gone (a temporary file renamed or
// deleted), or when the name was written down for a file that could not be made.
void ForgetCacheCopy(const char* lpszCacheFolder, const char* lpszPath);

// Deletes every file that the record names and that is still where the record says below the
// cache folder, then keeps in the record only what could not be deleted (a file in use).
void PurgeCacheCopies(const char* lpszCacheFolder);

// The start-up's purge: what the record names, then every file at the top of the folder whose
// name does not begin with "." (subfolders and what they hold stay).
void PurgeCacheFolder(const char* lpszCacheFolder);

// Deletes the file below the cache folder, when it is there and no link on the way leads
// elsewhere.
void DeleteCacheFile(const char* lpszCacheFolder, const char* lpszPath);
