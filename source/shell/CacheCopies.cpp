#include "CacheCopies.h"
#include <string>
#include <vector>

namespace {

CString withBackslash(const char* lpszFolder) {
    CString folder(lpszFolder);
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\') folder += '\\';
    return folder;
}

// A record line is a path relative to the cache folder: every component a plain name (no
// drive, no "." or "..", no empty part).
bool isPlainRelativePath(const CString& path) {
    if (path.IsEmpty() || path.Find(':') >= 0 || path.Find('/') >= 0) return false;
    int start = 0;
    for (;;) {
        int end = path.Find('\\', start);
        CString part = path.Mid(start, (end < 0 ? path.GetLength() : end) - start);
        if (part.IsEmpty() || part == "." || part == "..") return false;
        for (int i = 0; i < part.GetLength(); ++i)
            if (static_cast<unsigned char>(part[i]) < 0x20) return false;
        if (end < 0) return true;
        start = end + 1;
    }
}

// Whether a file below the folder can be reached without leaving it: no component on the way
// (folder or the file itself) is a link or junction.
bool reachableWithoutLinks(const CString& folder, const CString& relative) {
    int end = -1;
    do {
        end = relative.Find('\\', end + 1);
        CString path = folder + (end < 0 ? relative : relative.Left(end));
        DWORD attributes = ::GetFileAttributesA(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
        if ((end >= 0) != ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) return false;
    } while (end >= 0);
    return true;
}

std::vector<CString> readRecord(const CString& recordPath) {
    std::vector<CString> lines;
    HANDLE h = ::CreateFileA(recordPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lines;
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n) text.append(buffer, n);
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
    return lines;
}

bool appendLine(const CString& recordPath, const CString& line) {
    HANDLE h = ::CreateFileA(recordPath, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CString text = line + "\r\n";
    DWORD written = 0;
    bool ok = ::WriteFile(h, (const char*)text, DWORD(text.GetLength()), &written, nullptr) &&
              written == DWORD(text.GetLength()) && ::FlushFileBuffers(h);
    ::CloseHandle(h);
    return ok;
}

// The record written anew with the lines, or deleted when there are none.
void rewriteRecord(const CString& recordPath, const std::vector<CString>& lines) {
    if (lines.empty()) {
        ::DeleteFileA(recordPath);
        return;
    }
    const CString fresh = recordPath + ".new";
    ::DeleteFileA(fresh);
    for (const CString& line : lines)
        if (!appendLine(fresh, line)) {
            ::DeleteFileA(fresh);
            return;
        }
    ::MoveFileExA(fresh, recordPath, MOVEFILE_REPLACE_EXISTING);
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

bool RecordCacheCopy(const char* lpszCacheFolder, const char* lpszPath) {
    const CString folder = withBackslash(lpszCacheFolder);
    const CString relative = relativeTo(folder, lpszPath);
    return !relative.IsEmpty() && appendLine(folder + kCacheRecordName, relative);
}

void ForgetCacheCopy(const char* lpszCacheFolder, const char* lpszPath) {
    const CString folder = withBackslash(lpszCacheFolder);
    const CString relative = relativeTo(folder, lpszPath);
    if (relative.IsEmpty()) return;
    const CString recordPath = folder + kCacheRecordName;
    std::vector<CString> lines = readRecord(recordPath);
    // The latest line of the name goes: an earlier one was written for another file of it.
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].CompareNoCase(relative) == 0) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            rewriteRecord(recordPath, lines);
            return;
        }
}

void PurgeCacheCopies(const char* lpszCacheFolder) {
    const CString folder = withBackslash(lpszCacheFolder);
    if (folder.IsEmpty()) return;
    const CString recordPath = folder + kCacheRecordName;
    DWORD attributes = ::GetFileAttributesA(recordPath);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return;
    std::vector<CString> kept;
    for (const CString& relative : readRecord(recordPath)) {
        // A line that names nothing of ours below the folder is dropped, never followed.
        if (!isPlainRelativePath(relative)) continue;
        const CString path = folder + relative;
        if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) continue;
        if (!reachableWithoutLinks(folder, relative)) continue;
        // A file still in use (a viewer that outlived its run holds it) is tried again next time.
        if (!::DeleteFileA(path) && ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) kept.push_back(relative);
    }
    // The record is written anew with what is left, or goes when nothing is.
    rewriteRecord(recordPath, kept);
}
