#include "DataFolder.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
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
    int fd = _open(logPath.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return;
    _write(fd, line.data(), static_cast<unsigned>(line.size()));
    _commit(fd);
    _close(fd);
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
