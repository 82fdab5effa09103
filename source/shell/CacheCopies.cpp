#include "CacheCopies.h"
#include "LibraryPath.h"
#include "finalpath.h"
#include <cctype>
#include <string>
#include <vector>

namespace {

// The pause between two tries for a lock another program holds.
const DWORD kLockPauseMs = 5;

CString withBackslash(const char* lpszFolder) {
    CString folder(lpszFolder);
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\') folder += '\\';
    return folder;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// A record line is a path relative to the cache folder: every component a plain name (no
// drive, no "." or "..", no empty part), none the name of a device (which no file can have).
bool isPlainRelativePath(const CString& path) {
    if (path.IsEmpty() || path.Find(':') >= 0 || path.Find('/') >= 0) return false;
    int start = 0;
    for (;;) {
        int end = path.Find('\\', start);
        CString part = path.Mid(start, (end < 0 ? path.GetLength() : end) - start);
        if (part.IsEmpty() || part == "." || part == ".." || IsDeviceName(part)) return false;
        for (int i = 0; i < part.GetLength(); ++i)
            if (static_cast<unsigned char>(part[i]) < 0x20) return false;
        if (end < 0) return true;
        start = end + 1;
    }
}

std::string str(const CString& text) { return std::string((const char*)text); }

OwnRemoval removeFile(const ResolvedFolder& folder, const CString& relative) {
    return RemoveOwnFile(folder, str(relative));
}

// The record's lines. False when the record is there but is not the folder's own file (a link)
// or cannot be read: it must then be neither read nor written.
bool readRecord(const ResolvedFolder& folder, std::vector<CString>& lines) {
    lines.clear();
    const std::string path = folder.Path() + kCacheRecordName;
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    const bool own = folder.Holds(h, kCacheRecordName);
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    while (own && ::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n) text.append(buffer, n);
    ::CloseHandle(h);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        if (stop > start) lines.emplace_back(text.data() + start, int(stop - start));
        start = end + 1;
    }
    return own;
}

bool writeAll(HANDLE h, const CString& text) {
    DWORD written = 0;
    return ::WriteFile(h, (const char*)text, DWORD(text.GetLength()), &written, nullptr) &&
           written == DWORD(text.GetLength()) && ::FlushFileBuffers(h);
}

// Appends the line to the record, which is made when it is missing; false when the record is
// not the folder's own file.
bool appendToRecord(const ResolvedFolder& folder, const CString& line) {
    HANDLE h = OpenOwnFile(folder, kCacheRecordName, FILE_APPEND_DATA, FILE_SHARE_READ, true);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = writeAll(h, line + "\r\n");
    ::CloseHandle(h);
    return ok;
}

// The name the record is written anew under before it takes the record's place.
const std::string kFreshRecordName = std::string(kCacheRecordName) + ".new";

// The record written anew with the lines, or deleted when there are none. What an interrupted
// rewrite left under the new form's name goes either way: it is never left beside the record.
void rewriteRecord(const ResolvedFolder& folder, const std::vector<CString>& lines) {
    if (lines.empty()) {
        removeFile(folder, kCacheRecordName);
        RemoveOwnFile(folder, kFreshRecordName);
        return;
    }
    if (RemoveOwnFile(folder, kFreshRecordName) != OwnRemoval::Gone) return;
    const std::string fresh = folder.Path() + kFreshRecordName;
    HANDLE h = ::CreateFileA(fresh.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    CString text;
    for (const CString& line : lines) text += line + "\r\n";
    const bool ok = folder.Holds(h, kFreshRecordName) && writeAll(h, text);
    ::CloseHandle(h);
    // A rename replaces the name itself, never what a link there would lead to.
    if (!ok || !::MoveFileExA(fresh.c_str(), (folder.Path() + kCacheRecordName).c_str(), MOVEFILE_REPLACE_EXISTING))
        RemoveOwnFile(folder, kFreshRecordName);
}

// Whether the record can be written anew: nothing but a file of the folder's own holds the name
// it is written under first.
bool recordRenewable(const ResolvedFolder& folder) {
    const std::string fresh = folder.Path() + kFreshRecordName;
    // Windows does not see a link that leads nowhere: it holds the name all the same.
    if (::GetFileAttributesA(fresh.c_str()) == INVALID_FILE_ATTRIBUTES) return !IsLinkToNothing(fresh);
    bool refused = false;
    HANDLE h = OpenOwnFile(folder, kFreshRecordName, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false,
                           &refused);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    return !refused && h != INVALID_HANDLE_VALUE;
}

// Deletes what the record names, and keeps in it only what could not be deleted now.
void purgeRecorded(const ResolvedFolder& folder) {
    const CacheRecordLock lock(folder.Path().c_str());
    std::vector<CString> lines;
    if (!folder.Known() || !lock.Held() || !readRecord(folder, lines)) return;
    std::vector<CString> kept;
    for (const CString& relative : lines) {
        // A line that names nothing of ours below the folder is dropped, never followed.
        if (!isPlainRelativePath(relative)) continue;
        // A file still in use (a viewer that outlived its run holds it) is tried again next time.
        if (removeFile(folder, relative) == OwnRemoval::Busy) kept.push_back(relative);
    }
    rewriteRecord(folder, kept);
}

// The path relative to the cache folder, or empty when it does not lie below it.
CString relativeTo(const CString& folder, const char* lpszPath) {
    const CString path(lpszPath);
    if (folder.IsEmpty() || path.GetLength() <= folder.GetLength() ||
        path.Left(folder.GetLength()).CompareNoCase(folder) != 0)
        return CString();
    const CString relative = path.Mid(folder.GetLength());
    return isPlainRelativePath(relative) ? relative : CString();
}

} // namespace

CacheRecordLock::CacheRecordLock(const char* lpszCacheFolder) {
    const ResolvedFolder folder(lpszCacheFolder);
    if (!folder.Known()) return;
    const DWORD start = fw::TickCount();
    for (;;) {
        // Opened for reading: sharing counts only openings for the file's bytes.
        m_hFile = OpenOwnFile(folder, kCacheRecordLockName, GENERIC_READ, 0, true, &m_bRefused);
        if (m_hFile != INVALID_HANDLE_VALUE || m_bRefused) return;
        // Held, or made this very moment, by another program; any other failure lasts.
        const DWORD error = ::GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            const DWORD attributes = ::GetFileAttributesA((folder.Path() + kCacheRecordLockName).c_str());
            m_bRefused = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
            return;
        }
        if (fw::TickCount() - start >= kCacheRecordWaitMs) {
            m_bInUse = true;
            return;
        }
        ::Sleep(kLockPauseMs);
    }
}

CacheRecordLock::~CacheRecordLock() {
    if (m_hFile != INVALID_HANDLE_VALUE) ::CloseHandle(m_hFile);
}

CString CacheFolderOf(const char* lpszValue) {
    const CString value(lpszValue);
    // Only a path from the root of a drive or of a share names one folder whatever the current
    // folder is.
    const bool fromDrive = value.GetLength() >= 3 && isalpha(static_cast<unsigned char>(value[0])) &&
                           value[1] == ':' && isSeparator(value[2]);
    const bool fromShare = value.GetLength() >= 2 && isSeparator(value[0]) && isSeparator(value[1]);
    if (!fromDrive && !fromShare) return CString();
    CString full = FullPath(value);
    while (!full.IsEmpty() && full[full.GetLength() - 1] == '\\') full = full.Left(full.GetLength() - 1);
    // The root the resolved path begins with ("X:\" or "\\server\share\"): the folder lies below
    // it. (A device name resolves to a device path, "\\.\NUL", and is refused with those.)
    int root = -1;
    if (fromDrive && full.GetLength() >= 3 && full[1] == ':' && full[2] == '\\') {
        root = 3;
    } else if (fromShare && full.GetLength() >= 2 && full[0] == '\\' && full[1] == '\\') {
        const int server = full.Find('\\', 2);
        const int share = server > 2 ? full.Find('\\', server + 1) : -1;
        const CString host = server > 2 ? full.Mid(2, server - 2) : CString();
        if (share > server + 1 && host.Compare(".") != 0 && host.Compare("?") != 0) root = share + 1;
    }
    if (root < 0 || full.GetLength() <= root) return CString();
    return full + "\\";
}

bool RecordCacheCopy(const char* lpszCacheFolder, const char* lpszPath, bool* pInUse) {
    if (pInUse) *pInUse = false;
    const CString folder = withBackslash(lpszCacheFolder);
    const CString relative = relativeTo(folder, lpszPath);
    if (relative.IsEmpty()) return false;
    const CacheRecordLock lock(folder);
    if (pInUse) *pInUse = lock.InUse();
    // A record that could never be written anew would only grow: nothing more goes into it.
    const ResolvedFolder resolved(str(folder));
    return lock.Held() && recordRenewable(resolved) && appendToRecord(resolved, relative);
}

bool IsCacheFolderARoot(const char* lpszCacheFolder) {
    const ResolvedFolder folder(lpszCacheFolder);
    return folder.Exists() && !folder.Known();
}

bool CacheRecordRenewable(const char* lpszCacheFolder, bool* pInUse) {
    // A folder not there yet has no lock to wait for: its record is made new.
    const CacheRecordLock lock(lpszCacheFolder);
    if (pInUse) *pInUse = lock.InUse();
    return !lock.InUse() && !lock.Refused() && recordRenewable(ResolvedFolder(lpszCacheFolder));
}

bool CachePathTooLong(const char* lpszValue) {
    // The folder's path and its "\" within the system's limit, and room for a name in it.
    if (strlen(lpszValue) + 2 >= MAX_PATH) return true;
    const CString full = FullPath(lpszValue);
    return full.GetLength() + 2 >= MAX_PATH;
}

CacheFolderMade MakeCacheFolders(const char* lpszCacheFolder, const char* lpszPath) {
    const CString folder = withBackslash(lpszCacheFolder);
    const CString relative = relativeTo(folder, lpszPath);
    if (relative.IsEmpty()) return CacheFolderMade::Outside;
    // The cache folder itself is made where it is missing, as the value names it.
    if (::GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES)
        for (int i = 1; i < folder.GetLength(); ++i)
            if (folder[i] == '\\' && folder[i - 1] != ':') ::CreateDirectoryA(folder.Left(i), nullptr);
    const ResolvedFolder cache(str(folder));
    if (!cache.Known()) return cache.Exists() ? CacheFolderMade::Outside : CacheFolderMade::NotMade;
    // Folder by folder: each one that is there already, or has just been made, must be the very
    // folder meant below the cache folder before anything is made in it.
    for (int end = relative.Find('\\'); end >= 0; end = relative.Find('\\', end + 1)) {
        const std::string part((const char*)relative.Left(end));
        const std::string path = cache.Path() + part;
        if (!::CreateDirectoryA(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return CacheFolderMade::NotMade;
        const ResolvedFolder made(path);
        if (!made.Known() || !SamePath(made.Resolved(), cache.Resolved() + part + "\\"))
            return made.Exists() ? CacheFolderMade::Outside : CacheFolderMade::NotMade;
    }
    return CacheFolderMade::Made;
}

void ForgetCacheCopy(const char* lpszCacheFolder, const char* lpszPath) {
    const CString folder = withBackslash(lpszCacheFolder);
    const CString relative = relativeTo(folder, lpszPath);
    if (relative.IsEmpty()) return;
    const CacheRecordLock lock(folder);
    const ResolvedFolder resolved(str(folder));
    std::vector<CString> lines;
    if (!lock.Held() || !readRecord(resolved, lines)) return;
    // The latest line of the name goes: an earlier one was written for another file of it.
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].CompareNoCase(relative) == 0) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            rewriteRecord(resolved, lines);
            return;
        }
}

void PurgeCacheCopies(const char* lpszCacheFolder) { purgeRecorded(ResolvedFolder(lpszCacheFolder)); }

void PurgeCacheFolder(const char* lpszCacheFolder) {
    const ResolvedFolder folder(lpszCacheFolder);
    if (!folder.Known()) return;
    purgeRecorded(folder);
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA((folder.Path() + "*").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE) return;
    do {
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || fd.cFileName[0] == '.') continue;
        removeFile(folder, fd.cFileName);
    } while (::FindNextFileA(hFind, &fd));
    ::FindClose(hFind);
}

void DeleteCacheFile(const char* lpszCacheFolder, const char* lpszPath) {
    const CString folder = withBackslash(lpszCacheFolder);
    const CString relative = relativeTo(folder, lpszPath);
    if (!relative.IsEmpty()) removeFile(ResolvedFolder(str(folder)), relative);
}
