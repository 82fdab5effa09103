// The context-help library. Entry 2 names the help file that context help is taken from.
//
// Each call of entry 2 is also appended, as one line "<value> <help file path>", to the file
// named by the environment variable TESS_CSH_LOG when that is set, so that a test can see what
// the program asked for.
#include <windows.h>
#include <cstdio>
#include <string>

namespace {
std::string g_helpFile;
int g_mode = 0;
} // namespace

// Entry 2: helpFile is the full path of the help file, mode the way it is used (1: context help
// from that file). Returns 1 when the file was taken, 0 for a null path.
extern "C" int __cdecl CshSetHelpFile(const char* helpFile, int mode) {
    if (!helpFile) return 0;
    g_helpFile = helpFile;
    g_mode = mode;
    char log[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("TESS_CSH_LOG", log, sizeof(log));
    if (n > 0 && n < sizeof(log)) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%d %s\n", mode, helpFile);
            std::fclose(f);
        }
    }
    return 1;
}
