/*
 * Log appends one formatted line per call to the file named by TESS_BROWSERPLUGIN_LOG, opening and
 * closing it each time so that every line reaches the file at once. A static mutex keeps lines
 * from different threads whole, and an unset or too-long variable makes every call return without
 * writing.
 */
#include "PluginLog.h"
#include <windows.h>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace browserplugin {

void Log(const char* format, ...) {
    static std::mutex mutex;
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("TESS_BROWSERPLUGIN_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    // Two bytes of the buffer are held back so the newline appended below always has room.
    int len = vsnprintf(line, sizeof line - 2, format, args);
    va_end(args);
    if (len < 0) return;
    if (len > int(sizeof line - 2)) len = sizeof line - 2;
    line[len++] = '\n';
    std::lock_guard<std::mutex> lock(mutex);
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, line, DWORD(len), &written, nullptr);
    CloseHandle(h);
}

} // namespace browserplugin
