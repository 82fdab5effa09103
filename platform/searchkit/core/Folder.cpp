/*
 * Creates folders together with any missing parents, and deletes a folder with everything beneath
 * it, through the ANSI Win32 calls.
 */
#include "Folder.h"
#include <windows.h>

namespace searchkit {

bool MakeFolder(const std::string& path)
{
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    DWORD e = GetLastError();
    // An existing path counts as success only when it is a folder.
    if (e == ERROR_ALREADY_EXISTS) return (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (e != ERROR_PATH_NOT_FOUND) return false;
    size_t slash = path.find_last_of("\\/");
    // With no separator, or only a leading one, there is no parent to create, so the call fails.
    if (slash == std::string::npos || slash == 0) return false;
    return MakeFolder(path.substr(0, slash)) && CreateDirectoryA(path.c_str(), nullptr);
}

void RemoveTree(const std::string& path)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(child);
            else DeleteFileA(child.c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    // Failures are not reported.
    RemoveDirectoryA(path.c_str());
}

}  // namespace searchkit
