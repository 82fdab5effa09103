#include "RunProcessAndWait.h"
#include <string>
#include <vector>

namespace {
// A process and its first thread, closed when the holder goes.
struct ProcessHandles {
    PROCESS_INFORMATION pi{};
    ~ProcessHandles() {
        if (pi.hThread) CloseHandle(pi.hThread);
        if (pi.hProcess) CloseHandle(pi.hProcess);
    }
};
} // namespace

bool RunProcessAndWait(const char* lpszProgram, const char* lpszArguments, const char* lpszFolder,
                       DWORD dwCreationFlags) {
    std::string line = lpszProgram ? lpszProgram : "";
    if (lpszArguments && *lpszArguments) {
        line += ' ';
        line += lpszArguments;
    }
    // The system may write into the command line it is given.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');

    STARTUPINFOA si{};
    si.cb = sizeof si;
    ProcessHandles proc;
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, dwCreationFlags, nullptr,
                        lpszFolder && *lpszFolder ? lpszFolder : nullptr, &si, &proc.pi))
        return false;
    WaitForSingleObject(proc.pi.hProcess, INFINITE);
    return true;
}
