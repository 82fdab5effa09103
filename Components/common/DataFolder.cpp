#include "DataFolder.h"

#include <windows.h>
#include "finalpath.h"
#include <ctime>

namespace plugin {

bool GetDataFolder(std::string& folder) {
    char program[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    std::string path(program, n);
    size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos) return false;
    path.resize(slash);
    path += "\\plug_ins";
    const std::string data = path + "\\tessdata";
    // The longest file name the plug-ins put there ("\Tessbmstr.dbf", "\BookmarkLog.txt") must
    // still fit.
    if (data.size() + 20 >= MAX_PATH) return false;
    if (!CreateFolder(path)) return false;
    folder = data;
    return true;
}

bool CreateFolder(const std::string& folder) {
    if (CreateDirectoryA(folder.c_str(), nullptr)) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void AppendLogLine(const std::string& logPath, const std::string& line) {
    // Only the folder's own file: never a link's target, nor a file made where a link leads.
    HANDLE h = OpenOwnFileAt(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, true);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, line.data(), DWORD(line.size()), &written, nullptr);
    FlushFileBuffers(h);
    CloseHandle(h);
}

std::string LogTime() {
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_s(&local, &now) != 0) return std::string();
    char text[128];
    size_t n = strftime(text, sizeof text, "%c", &local);
    return std::string(text, n);
}

} // namespace plugin
