// A child program started by a test, its standard output read line by line. Every wait pumps
// the calling thread's messages, so that calls into this apartment get through meanwhile.
#pragma once
#include "MessagePump.h"
#include <windows.h>
#include <string>
#include <vector>

// The folder of the build's programs, with a trailing backslash.
std::string BinFolder();

class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool Start(const std::string& commandLine);
    // The next line of output (without its line end); false when none came within the time.
    bool WaitForLine(std::string& line, DWORD timeoutMs);
    // Every line the child wrote so far that was not yet taken.
    std::vector<std::string> TakeLines();
    // Waits for the child to end; false on time-out.
    bool WaitForExit(DWORD timeoutMs, DWORD* pExitCode = nullptr);
    // Ends the child at once, as a crash would.
    void Kill();

private:
    void ReadAvailable();

    HANDLE m_hProcess = nullptr;
    HANDLE m_hOut = nullptr;
    std::string m_pending;
    std::vector<std::string> m_lines;
};
