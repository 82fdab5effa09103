// prefscan.dll: the set-up script's window on an installation's preferences file, plus two
// helpers of its own: the printer-driver folder and running a program to its end. Every export
// uses the C calling convention and returns a 32-bit number.
#include <windows.h>
#include <cstring>
#include "framework.h"
#include "prefscann.h"
#include "RunProcessAndWait.h"

namespace {
const DWORD kDriverDirSize = 255;
}

// Reads "tessarin.cfg" in the folder, which becomes the process's current folder.
extern "C" LONG __cdecl init(char* pszFolder) {
    return prefscann::Get().Init(pszFolder);
}

// init with the folder in the buffer.
extern "C" LONG __cdecl initFromIS(HWND /*hwnd*/, LONG* /*pnValue*/, char* pszBuffer) {
    return prefscann::Get().Init(pszBuffer);
}

// The number holds the attribute on entry and a number attribute's value on return; a string
// attribute goes into the buffer.
extern "C" LONG __cdecl getAttribute(HWND /*hwnd*/, LONG* pnValue, char* pszBuffer) {
    return prefscann::Get().GetAttribute(pnValue, pszBuffer);
}

extern "C" LONG __cdecl dumpToOutputWindow(HWND /*hwnd*/, LONG* /*pnValue*/, char* /*pszBuffer*/) {
    return prefscann::Get().DumpToOutputWindow();
}

// The printer-driver folder of this computer into the buffer (at least 255 bytes); the result
// is the system call's.
extern "C" LONG __cdecl GetPrintDriverDir(HWND /*hwnd*/, LONG* /*pnValue*/, char* pszBuffer) {
    BYTE folder[kDriverDirSize] = {};
    DWORD needed = 0;
    BOOL ok = GetPrinterDriverDirectoryA(nullptr, nullptr, 1, folder, kDriverDirSize, &needed);
    if (pszBuffer) memcpy(pszBuffer, folder, kDriverDirSize);
    return ok;
}

// Runs the command line in a console of its own and waits until the program ends.
extern "C" LONG __cdecl LaunchProcessAndWait(HWND /*hwnd*/, LONG* /*pnValue*/, char* pszCommandLine) {
    const char* line = pszCommandLine ? pszCommandLine : "";
    if (RunProcessAndWait(line, nullptr, nullptr, CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP))
        return 1;
    CString text;
    text.Format("Error: could not run the program \"%s\"", line);
    AfxMessageBox(text, MB_OK);
    return 0;
}
