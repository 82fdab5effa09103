/*
 * Starts a child program with its standard input on NUL and its standard output on an anonymous
 * pipe, then gathers that output into lines without ever blocking on the pipe. ReadAvailable
 * drains whatever the pipe holds into m_pending and moves each complete line into m_lines;
 * WaitForLine, TakeLines and WaitForExit all go through it. The waits poll every 10 ms and pump
 * messages through PumpFor between reads. The destructor terminates a child that still runs and
 * closes both handles.
 */
#include "ChildProcess.h"
#include <cstdio>

std::string BinFolder() {
    char path[MAX_PATH];
    // n is the copied length without the terminator, so s holds exactly the path.
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    // build\tests\x.exe -> build\bin\ .
    s.erase(s.find_last_of('\\'));
    // The first erase leaves build\tests; this one cuts after the backslash that follows build, so
    // "bin\" lands beside the tests folder.
    s.erase(s.find_last_of('\\') + 1);
    return s + "bin\\";
}

CChildProcess::~CChildProcess() {
    if (m_hProcess) {
        // A zero wait tells whether the child still runs; only a live child is terminated, so one
        // that already ended keeps its exit code.
        if (WaitForSingleObject(m_hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_hProcess, 1);
        CloseHandle(m_hProcess);
    }
    if (m_hOut) CloseHandle(m_hOut);
}

bool CChildProcess::Start(const std::string& commandLine) {
    // Inheritable attributes make both pipe ends and the NUL handle inheritable; the read end is
    // made non-inheritable next, so the child gets only the write end.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // Standard input reads from NUL, so a child that reads its input sees end of file instead of
    // waiting on the console.
    HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = writeEnd;
    // Standard error goes to the test's own stream, so a child's error text reaches the test log
    // and never the captured lines.
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    // Under a heavily loaded machine Wine now and then fails to start a process at all; the
    // failure is reported and the start tried again, since what these tests check is what the
    // child does once it runs.
    BOOL ok = FALSE;
    for (int attempt = 1; attempt <= 3 && !ok; ++attempt) {
        // CreateProcessA may write into its command-line buffer, so each attempt gets a fresh
        // writable copy.
        std::string cmd = commandLine;
        ok = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
        if (!ok) {
            fprintf(stderr, "CreateProcess failed (error %lu, attempt %d): %s\n", GetLastError(), attempt,
                    commandLine.c_str());
            Sleep(500);
        }
    }
    // The child has inherited its own copies by now, so the parent's write end and NUL are closed
    // after the attempts, whether they failed or not.
    CloseHandle(writeEnd);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!ok) {
        CloseHandle(readEnd);
        return false;
    }
    // Only the process handle is kept; the thread handle is not needed.
    CloseHandle(pi.hThread);
    m_hProcess = pi.hProcess;
    m_hOut = readEnd;
    return true;
}

void CChildProcess::ReadAvailable() {
    if (!m_hOut) return;
    for (;;) {
        DWORD avail = 0;
        // PeekNamedPipe reports the waiting byte count without blocking; zero or an error ends the
        // draining, so the ReadFile below never blocks.
        if (!PeekNamedPipe(m_hOut, nullptr, 0, nullptr, &avail, nullptr) || avail == 0) break;
        char buf[512];
        DWORD got = 0;
        if (!ReadFile(m_hOut, buf, avail < sizeof buf ? avail : sizeof buf, &got, nullptr) || got == 0) break;
        m_pending.append(buf, got);
    }
    size_t nl;
    // Each complete line moves to m_lines without its "\n" or a "\r" before it; e.g. pending
    // "ab\r\ncd" yields "ab" and leaves "cd" until its line end arrives.
    while ((nl = m_pending.find('\n')) != std::string::npos) {
        std::string line = m_pending.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        m_lines.push_back(line);
        m_pending.erase(0, nl + 1);
    }
}

bool CChildProcess::WaitForLine(std::string& line, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        ReadAvailable();
        if (!m_lines.empty()) {
            line = m_lines.front();
            m_lines.erase(m_lines.begin());
            return true;
        }
        // Unsigned subtraction keeps the elapsed time right even when the tick count wraps.
        if (GetTickCount() - start >= timeoutMs) return false;
        PumpFor(10);
    }
}

std::vector<std::string> CChildProcess::TakeLines() {
    ReadAvailable();
    std::vector<std::string> lines;
    // The swap hands over the lines and leaves m_lines empty.
    lines.swap(m_lines);
    return lines;
}

bool CChildProcess::WaitForExit(DWORD timeoutMs, DWORD* pExitCode) {
    if (!m_hProcess) return false;
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(m_hProcess, 0) == WAIT_TIMEOUT) {
        if (GetTickCount() - start >= timeoutMs) return false;
        ReadAvailable();
        PumpFor(10);
    }
    // A last read after the end picks up output the child wrote just before it ended.
    ReadAvailable();
    // Once the child has ended, what it wrote after its last line end is a line too.
    if (!m_pending.empty()) {
        m_lines.push_back(m_pending);
        m_pending.clear();
    }
    if (pExitCode) GetExitCodeProcess(m_hProcess, pExitCode);
    return true;
}

void CChildProcess::Kill() {
    if (!m_hProcess) return;
    // Same exit code as the destructor; the bounded wait lets the process actually end before the
    // test goes on.
    TerminateProcess(m_hProcess, 1);
    WaitForSingleObject(m_hProcess, 5000);
}
