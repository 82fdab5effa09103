#include "CacheCopies.h"
#include "LibraryPath.h"
#include <cctype>
#include <string>
#include <vector>

namespace {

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

// The path of what the handle is open on, every link on the way resolved; empty when the system
// cannot tell it.
CString finalPathOf(HANDLE h) {
    std::vector<char> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD n = ::GetFinalPathNameByHandleA(h, buffer.data(), DWORD(buffer.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return CString();
        if (n < buffer.size()) return CString(buffer.data(), int(n));
        buffer.resize(n + 1);
    }
    return CString();
}

// Whether the handle is open on a file: neither a folder nor a link itself.
bool isPlainFile(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileInformationByHandle(h, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// The cache folder as the file system resolves it: a file is the folder's own only when the
// path of what a handle is open on is the folder's resolved path followed by the file's name.
class ResolvedFolder {
public:
    explicit ResolvedFolder(const CString& folder) : m_folder(folder) {
        CString path = folder;
        while (path.GetLength() > 1 && path[path.GetLength() - 1] == '\\') path = path.Left(path.GetLength() - 1);
        HANDLE h = ::CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return;
        BY_HANDLE_FILE_INFORMATION info;
        if (::GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            m_resolved = withBackslash(finalPathOf(h));
        ::CloseHandle(h);
    }
    bool Known() const { return !m_resolved.IsEmpty(); }
    // The folder as it was given, ending with "\".
    const CString& Path() const { return m_folder; }
    // Whether the handle is open on the file that the relative path names in the folder itself.
    bool Holds(HANDLE h, const CString& relative) const {
        return Known() && isPlainFile(h) && finalPathOf(h).CompareNoCase(m_resolved + relative) == 0;
    }

private:
    CString m_folder;
    CString m_resolved;
};

enum class Removal { Gone, Busy, Refused };

// Deletes the file that the relative path names in the folder, through the handle whose path
// was checked: Gone when it is no more (or never was) there, Busy when it is there but cannot
// be deleted now (in use), Refused when it is not the folder's own file (a folder, or a link
// that leads elsewhere: under Wine deleting it would delete its target).
Removal removeFile(const ResolvedFolder& folder, const CString& relative) {
    const CString path = folder.Path() + relative;
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return Removal::Gone;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Removal::Refused;
    HANDLE h = ::CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return ::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES ? Removal::Gone : Removal::Busy;
    Removal result = Removal::Refused;
    if (folder.Holds(h, relative)) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        result = ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) ? Removal::Gone
                                                                                                        : Removal::Busy;
    }
    ::CloseHandle(h);
    return result;
}

// The record's lines. False when the record is there but is not the folder's own file (a link)
// or cannot be read: it must then be neither read nor written.
bool readRecord(const ResolvedFolder& folder, std::vector<CString>& lines) {
    lines.clear();
    const CString path = folder.Path() + kCacheRecordName;
    HANDLE h = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES;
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

// Appends the line to the record, which is made when it is missing (anew: never through a link
// that leads to a file not there yet); false when the record is not the folder's own file.
bool appendToRecord(const ResolvedFolder& folder, const CString& line) {
    const CString path = folder.Path() + kCacheRecordName;
    const DWORD access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
    HANDLE h = ::CreateFileA(path, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND)
        h = ::CreateFileA(path, access, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = folder.Holds(h, kCacheRecordName) && writeAll(h, line + "\r\n");
    ::CloseHandle(h);
    return ok;
}

// The record written anew with the lines, or deleted when there are none.
void rewriteRecord(const ResolvedFolder& folder, const std::vector<CString>& lines) {
    if (lines.empty()) {
        removeFile(folder, kCacheRecordName);
        return;
    }
    const CString freshName = CString(kCacheRecordName) + ".new";
    if (removeFile(folder, freshName) != Removal::Gone) return;
    const CString fresh = folder.Path() + freshName;
    HANDLE h = ::CreateFileA(fresh, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    CString text;
    for (const CString& line : lines) text += line + "\r\n";
    const bool ok = folder.Holds(h, freshName) && writeAll(h, text);
    ::CloseHandle(h);
    // A rename replaces the name itself, never what a link there would lead to.
    if (!ok || !::MoveFileExA(fresh, folder.Path() + kCacheRecordName, MOVEFILE_REPLACE_EXISTING))
        removeFile(folder, freshName);
}

// Deletes what the record names, and keeps in it only what could not be deleted now.
void purgeRecorded(const ResolvedFolder& folder) {
    std::vector<CString> lines;
    if (!folder.Known() || !readRecord(folder, lines)) return;
    std::vector<CString> kept;
    for (const CString& relative : lines) {
        // A line that names nothing of ours below the folder is dropped, never followed.
        if (!isPlainRelativePath(relative)) continue;
        // A file still in use (a viewer that outlived its run holds it) is tried again next time.
        if (removeFile(folder, relative) == Removal::Busy) kept.push_back(relative);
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

bool RecordCacheCopy(const char* lpszCacheFolder, const char* lpszPath) {
    const CString folder = withBackslash(lpszCacheFolder);
    const CString relative = relativeTo(folder, lpszPath);
    return !relative.IsEmpty() && appendToRecord(ResolvedFolder(folder), relative);
}

void ForgetCacheCopy(const char* lpszCacheFolder, const char* lpszPath) {
    const CString folder = withBackslash(lpszCacheFolder);
    const CString relative = relativeTo(folder, lpszPath);
    if (relative.IsEmpty()) return;
    const ResolvedFolder resolved(folder);
    std::vector<CString> lines;
    if (!resolved.Known() || !readRecord(resolved, lines)) return;
    // The latest line of the name goes: an earlier one was written for another file of it.
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].CompareNoCase(relative) == 0) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            rewriteRecord(resolved, lines);
            return;
        }
}

void PurgeCacheCopies(const char* lpszCacheFolder) { purgeRecorded(ResolvedFolder(withBackslash(lpszCacheFolder))); }

void PurgeCacheFolder(const char* lpszCacheFolder) {
    const ResolvedFolder folder(withBackslash(lpszCacheFolder));
    if (!folder.Known()) return;
    purgeRecorded(folder);
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA(folder.Path() + "*", &fd);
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
    if (!relative.IsEmpty()) removeFile(ResolvedFolder(folder), relative);
}
