/*
 * Confines file work to one folder's own entries on Windows. ResolvedFolder opens the folder once
 * and keeps its final path. Each open, create, move or delete then opens the name without
 * following a reparse point and accepts the handle only when it is a plain file whose final path
 * equals the folder's final path plus the relative name. Renames and deletes go through that same
 * handle, so the file that was checked is the one changed. The *At variants split a full path into
 * folder and name and resolve the folder on every call, and a root folder is never resolved, so
 * nothing in it is accepted.
 */
#include "finalpath.h"
#include <cstdio>
#include <vector>

namespace {

std::string withBackslash(std::string folder) {
    // An empty folder stays empty, so relative names are then used as given.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

// Whether the handle is open on a file: neither a folder nor a link itself.
bool isPlainFile(HANDLE h) {
    // On a handle opened with FILE_FLAG_OPEN_REPARSE_POINT the attributes are the link's own, so a
    // link shows the reparse attribute and is rejected.
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileInformationByHandle(h, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// The system's own name of a path in the folder (what a rename takes): "\??\" and the folder's
// final path after its "\\?\", then the relative path; empty when the folder is not known.
std::wstring systemName(const ResolvedFolder& folder, const std::string& relative) {
    const std::string prefix = "\\\\?\\";
    if (folder.Resolved().compare(0, prefix.size(), prefix) != 0) return std::wstring();
    const std::string path = "\\??\\" + folder.Resolved().substr(prefix.size()) + relative;
    const int n = ::MultiByteToWideChar(CP_ACP, 0, path.data(), int(path.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, path.data(), int(path.size()), &wide[0], n);
    return wide;
}

// Renames the file open on h (with DELETE access) to the relative path in the folder, replacing
// what holds that name. A rename replaces the name itself: a link there goes, never its target.
bool renameTo(HANDLE h, const ResolvedFolder& folder, const std::string& relative) {
    const std::wstring target = systemName(folder, relative);
    if (target.empty()) return false;
    // FileNameLength is in bytes and the name needs no terminator; the structure's own
    // one-character array leaves spare room.
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(WCHAR));
    FILE_RENAME_INFO* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(target.size() * sizeof(WCHAR));
    target.copy(info->FileName, target.size());
    return ::SetFileInformationByHandle(h, FileRenameInfo, info, DWORD(buffer.size())) != 0;
}

// Deletes the file open on h (with DELETE access).
void deleteOpen(HANDLE h) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

} // namespace

bool SamePath(const std::string& a, const std::string& b) {
    // Equal length is checked first; the comparison ignores letter case in the invariant locale.
    return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), int(a.size()),
                                                  b.data(), int(b.size())) == CSTR_EQUAL;
}

std::string FinalPathOf(HANDLE h) {
    std::vector<char> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD n = ::GetFinalPathNameByHandleA(h, buffer.data(), DWORD(buffer.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return std::string();
        // A result at least the buffer size is the length needed; the buffer grows and retries, at
        // most three times in case the path changes between calls, and gives "" on failure.
        if (n < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(n + 1);
    }
    return std::string();
}

bool IsRootPath(const std::string& finalPath) {
    std::string path = finalPath;
    bool share = false;
    // Examples: "\\?\C:\" becomes "C:" and counts as a root; "\\?\UNC\srv\share\" becomes
    // "srv\share", also a root; "\\?\C:\data" does not.
    if (path.compare(0, 8, "\\\\?\\UNC\\") == 0) {
        path = path.substr(8);
        share = true;
    } else if (path.compare(0, 4, "\\\\?\\") == 0) {
        path = path.substr(4);
    } else if (path.compare(0, 2, "\\\\") == 0) {
        path = path.substr(2);
        share = true;
    }
    while (!path.empty() && path.back() == '\\') path.pop_back();
    if (!share) return path.size() <= 2;   // "", "C:"
    // "server" or "server\share"
    const size_t server = path.find('\\');
    return server == std::string::npos || path.find('\\', server + 1) == std::string::npos;
}

std::string FolderPartOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    // A path without a separator lies in "."; "C:\a\b.dbf" gives "C:\a".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string NamePartOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

ResolvedFolder::ResolvedFolder(const std::string& folder) : m_folder(withBackslash(folder)) {
    std::string path = m_folder;
    while (path.size() > 1 && path.back() == '\\') path.pop_back();
    // Backup semantics are needed to open a folder; this open follows links, so the final path is
    // where the folder really is.
    HANDLE h = ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // A root still counts as existing, but m_resolved stays empty for it.
        m_exists = true;
        const std::string resolved = FinalPathOf(h);
        // A root holds what is not the program's, whatever name led to it.
        if (!resolved.empty() && !IsRootPath(resolved)) m_resolved = withBackslash(resolved);
    }
    ::CloseHandle(h);
}

bool ResolvedFolder::Holds(HANDLE h, const std::string& relative) const {
    // Comparing final paths rejects a handle reached through a link or a name that leads outside
    // the folder.
    return Known() && isPlainFile(h) && SamePath(FinalPathOf(h), m_resolved + relative);
}

bool ResolvedFolder::Contains(const std::string& finalPath) const {
    // The path must be strictly longer than the folder's, so the folder itself is not contained.
    return Known() && finalPath.size() > m_resolved.size() &&
           SamePath(finalPath.substr(0, m_resolved.size()), m_resolved);
}

OwnRemoval RemoveOwnFile(const ResolvedFolder& folder, const std::string& relative) {
    const std::string path = folder.Path() + relative;
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    // A missing name counts as already removed; a folder is never removed.
    if (attributes == INVALID_FILE_ATTRIBUTES) return OwnRemoval::Gone;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return OwnRemoval::Refused;
    HANDLE h = ::CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return ::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? OwnRemoval::Gone : OwnRemoval::Busy;
    OwnRemoval result = OwnRemoval::Refused;
    if (folder.Holds(h, relative)) {
        // The file is marked for deletion through the checked handle and goes once its last handle
        // is closed.
        FILE_DISPOSITION_INFO disposition{TRUE};
        result = ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition)
                     ? OwnRemoval::Gone
                     : OwnRemoval::Busy;
    }
    ::CloseHandle(h);
    return result;
}

HANDLE OpenOwnFile(const ResolvedFolder& folder, const std::string& relative, DWORD access, DWORD share, bool create,
                   bool* refused) {
    if (refused) *refused = false;
    const std::string path = folder.Path() + relative;
    access |= FILE_READ_ATTRIBUTES;
    // The existing name is opened first without following a link; a create is tried only when the
    // system reports the name as free.
    HANDLE h = ::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // CREATE_NEW, unlike the other ways of making a file, fails on a link that leads nowhere.
    if (h == INVALID_HANDLE_VALUE && create && ::GetLastError() == ERROR_FILE_NOT_FOUND)
        h = ::CreateFileA(path.c_str(), access, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // A name the system calls taken while nothing is seen there is a link that leads nowhere.
        const DWORD error = ::GetLastError();
        // Refused is set only for a dangling link here; other failures leave it false and keep the
        // system's error for the caller.
        if (refused && create && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) &&
            ::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            *refused = true;
        ::SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    if (folder.Holds(h, relative)) return h;
    ::CloseHandle(h);
    // A handle that is not the folder's own plain file is closed, and the failure reads as access
    // denied.
    if (refused) *refused = true;
    ::SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
}

HANDLE OpenOwnFileAt(const std::string& path, DWORD access, DWORD share, bool create, bool* refused) {
    return OpenOwnFile(ResolvedFolder(FolderPartOf(path)), NamePartOf(path), access, share, create, refused);
}

OwnRemoval RemoveOwnFileAt(const std::string& path) {
    return RemoveOwnFile(ResolvedFolder(FolderPartOf(path)), NamePartOf(path));
}

HANDLE MakeOwnFile(const ResolvedFolder& folder, const std::string& relative, DWORD access, DWORD share) {
    // DELETE is needed so that a replacement file can be renamed, or deleted, through its handle.
    access |= DELETE;
    bool refused = false;
    HANDLE h = OpenOwnFile(folder, relative, access, share, true, &refused);
    // The new handle's position is 0, so SetEndOfFile truncates the file there.
    if (h != INVALID_HANDLE_VALUE) {
        // A file that was there already starts empty, as a new one.
        if (::SetEndOfFile(h)) return h;
        ::CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    if (!refused) return INVALID_HANDLE_VALUE;
    // A link holds the name: a new file made under a name of its own takes the name over.
    static LONG made = 0;
    // Only a clash with an existing name moves on to the next suffix; the counter is shared across
    // threads and the process id keeps processes apart, with up to 16 tries.
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        snprintf(suffix, sizeof suffix, ".%lx-%lx.new", ::GetCurrentProcessId(), ::InterlockedIncrement(&made));
        const std::string fresh = relative + suffix;
        h = ::CreateFileA((folder.Path() + fresh).c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return INVALID_HANDLE_VALUE;
        }
        // The file is checked under its temporary name, renamed over the link, and checked again
        // under the final name; if any step fails it is deleted.
        if (folder.Holds(h, fresh) && renameTo(h, folder, relative) && folder.Holds(h, relative)) return h;
        deleteOpen(h);
        ::CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

bool MoveOwnFile(const ResolvedFolder& folder, const std::string& from, const std::string& to, bool* refused) {
    if (refused) *refused = false;
    HANDLE h = ::CreateFileA((folder.Path() + from).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool moved = false;
    // Only the folder's own plain file moves; anything else sets refused.
    if (!folder.Holds(h, from)) {
        if (refused) *refused = true;
    } else {
        const DWORD there = ::GetFileAttributesA((folder.Path() + to).c_str());
        // A folder at the target is never replaced; a file or link there is replaced by the
        // rename.
        moved = (there == INVALID_FILE_ATTRIBUTES || !(there & FILE_ATTRIBUTE_DIRECTORY)) && renameTo(h, folder, to);
    }
    ::CloseHandle(h);
    return moved;
}

bool IsLinkToNothing(const std::string& path) {
    // A name that resolves to something is not a dangling link.
    if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    // Making the name (gone again at once) tells a free name from one a link holds.
    HANDLE h = ::CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // The probe file is created with delete-on-close, so the name is free again once the handle
    // closes.
    if (h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
        return false;
    }
    const DWORD error = ::GetLastError();
    return (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) &&
           ::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

HANDLE MakeOwnFileAt(const std::string& path, DWORD access, DWORD share) {
    return MakeOwnFile(ResolvedFolder(FolderPartOf(path)), NamePartOf(path), access, share);
}

bool MoveOwnFileAt(const std::string& from, const std::string& to, bool* refused) {
    // Moves stay within one folder: different folders fail with refused left false.
    if (!SamePath(FolderPartOf(from), FolderPartOf(to))) {
        if (refused) *refused = false;
        return false;
    }
    return MoveOwnFile(ResolvedFolder(FolderPartOf(from)), NamePartOf(from), NamePartOf(to), refused);
}
