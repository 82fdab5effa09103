/* Stands in for the viewer program in tests: appends its command line, as one line, to the
   file named by TESS_ARGS_FILE, then ends. */
#include <windows.h>

int main(void) {
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("TESS_ARGS_FILE", path, sizeof path);
    if (n == 0 || n >= sizeof path) return 2;
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return 1;
    const char* line = GetCommandLineA();
    DWORD written = 0;
    WriteFile(h, line, lstrlenA(line), &written, NULL);
    WriteFile(h, "\n", 1, &written, NULL);
    CloseHandle(h);
    return 0;
}
