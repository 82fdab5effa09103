/*
 * Creates a folder with a name of its own under the temporary folder, and on destruction deletes
 * it with everything inside, depth first.
 */
#include "TempFolder.h"
#include <windows.h>

namespace {
void removeTree(const std::string& folder) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..") continue;
            std::string path = folder + "\\" + name;
            // Clearing read-only lets DeleteFileA and RemoveDirectoryA succeed.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) removeTree(path);
            else DeleteFileA(path.c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}
} // namespace

TempFolder::TempFolder(const char* tag) {
    static LONG counter = 0;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string base = temp;
    if (!base.empty() && base.back() == '\\') base.pop_back();
    // The name joins the tag, the process id and a counter. A name that already exists moves the
    // counter on, while any other failure ends the loop with m_path naming a folder that was not
    // made.
    for (;;) {
        m_path = base + "\\tess-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(InterlockedIncrement(&counter));
        if (CreateDirectoryA(m_path.c_str(), nullptr)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
}

TempFolder::~TempFolder() { removeTree(m_path); }
