// Small file helpers shared by the test programs.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace testfiles {

// The whole file, read while other processes may still write it; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string& path) {
    std::string bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    char buf[65536];
    DWORD n;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) bytes.append(buf, n);
    CloseHandle(h);
    return bytes;
}

// Writes the bytes as the whole file; false when it cannot be written.
inline bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr) && n == bytes.size();
    CloseHandle(h);
    return ok;
}

// The build folder (the test programs live in its "tests" folder), without a trailing "\".
inline std::string BuildFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    p = p.substr(0, p.find_last_of('\\'));
    return p.substr(0, p.find_last_of('\\'));
}

// FNV-1a over the bytes as 16 lower-case hexadecimal digits (what the plug-in stand-in logs).
inline std::string Fnv1aHex(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    char hex[17];
    snprintf(hex, sizeof hex, "%016llx", (unsigned long long)h);
    return hex;
}

// Every file below the folder, as paths relative to it ("sub\\name"), in the order they are found.
inline std::vector<std::string> FilesBelow(const std::string& dir, const std::string& prefix = std::string()) {
    std::vector<std::string> files;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return files;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            files.push_back(prefix + name);
            continue;
        }
        for (std::string& f : FilesBelow(dir + "\\" + name, prefix + name + "\\")) files.push_back(std::move(f));
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return files;
}

// Removes the folder with everything below it; what cannot be removed stays.
inline void RemoveTree(const std::string& dir) {
    std::string from = dir + '\0';  // the list of names ends with an empty one
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationA(&op);
}

// The Unix path of a Windows path under Wine (its last component need not exist yet); empty
// where there is none.
inline std::string UnixPathOf(const std::string& path) {
    typedef char*(CDECL * ToUnix)(LPCWSTR);
    static const ToUnix toUnix =
        reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
    int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (!toUnix || n <= 0) return std::string();
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], n);
    char* unix = toUnix(wide.c_str());
    if (!unix) return std::string();
    std::string result = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}


// A symbolic link made from the Unix side, as a user of the machine makes one with "ln -s": under
// Wine a link to a file looks like a plain file, opening it opens its target and deleting it
// deletes its target; a link that leads nowhere is not seen at all (so made() tells a link only
// to what is there). It is removed from the Unix side again when the object goes.
class UnixLink {
public:
    // A link at the Windows path to the Windows path.
    UnixLink(const std::string& link, const std::string& target) : UnixLink(link, UnixPathOf(link), UnixPathOf(target)) {}
    // A link at the Unix path to the Unix path; Windows sees it at seenAs.
    UnixLink(const std::string& seenAs, const std::string& unixLink, const std::string& unixTarget)
        : m_seenAs(seenAs), m_unixLink(unixLink) {
        if (unixLink.empty() || unixTarget.empty()) return;
        // Wine hands Windows no handle of a Unix process to wait on: the link is awaited instead.
        if (!runUnix("Z:\\bin\\ln", "ln -s \"" + unixTarget + "\" \"" + unixLink + "\"")) return;
        for (int i = 0; i < 200 && !exists(seenAs); ++i) Sleep(25);
        m_made = exists(seenAs);
    }
    ~UnixLink() {
        if (!m_made || !runUnix("Z:\\bin\\rm", "rm -f \"" + m_unixLink + "\"")) return;
        for (int i = 0; i < 200 && exists(m_seenAs); ++i) Sleep(25);
    }
    UnixLink(const UnixLink&) = delete;
    UnixLink& operator=(const UnixLink&) = delete;
    bool made() const { return m_made; }

private:
    static bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    static bool runUnix(const char* program, std::string commandLine) {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // Wine hands back no handles of a Unix process: what it leaves in pi is not this
        // process's to close (it may be the number of a handle in use, standard output's).
        return CreateProcessA(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
    }
    std::string m_seenAs;
    std::string m_unixLink;
    bool m_made = false;
};

// A drive of the test's own whose root is the folder: a link in the Wine prefix's "dosdevices"
// folder, made at the first letter from Q that names no drive, removed when the object goes.
class FolderAsDrive {
public:
    explicit FolderAsDrive(const std::string& folder) {
        std::string devices = UnixPathOf("C:\\");   // ".../dosdevices/c:/"
        const size_t at = devices.rfind("/c:");
        if (at == std::string::npos) return;
        devices.resize(at + 1);
        for (char letter = 'Q'; letter <= 'Y' && m_drive.empty(); ++letter) {
            const std::string root = std::string(1, letter) + ":\\";
            if (GetDriveTypeA(root.c_str()) != DRIVE_NO_ROOT_DIR) continue;
            const std::string device = devices + char(letter - 'A' + 'a') + ":";
            m_link.reset(new UnixLink(root, device, UnixPathOf(folder)));
            if (m_link->made()) m_drive = root.substr(0, 2);
        }
    }
    // The drive ("Q:"), or empty when none could be made.
    const std::string& drive() const { return m_drive; }

private:
    std::unique_ptr<UnixLink> m_link;
    std::string m_drive;
};

} // namespace testfiles
