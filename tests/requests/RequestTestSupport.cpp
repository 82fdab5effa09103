/*
 * Provides the temporary folders and the console-driver runner that the request tests use.
 * RunDriver starts an executable from the build's bin folder with its standard output and error
 * redirected into files in a fresh TempFolder. It waits for the process, then reads both files
 * back before the folder is removed on return.
 */
#include "TestFiles.h"
#include "RequestTestSupport.h"

TempFolder::TempFolder(const std::string& name) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    // The process id keeps apart the folders of test runs that overlap.
    m_path = std::string(tmp) + name + "-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder() { testfiles::RemoveTree(m_path); }

std::string TempFolder::write(const std::string& relative, const std::string& bytes) const {
    std::string full = m_path + "\\" + relative;
    // Creates each folder between the root and the file, one backslash at a time; a folder that
    // already exists just makes CreateDirectoryA fail harmlessly.
    for (size_t i = m_path.size() + 1; i < full.size(); ++i)
        if (full[i] == '\\') CreateDirectoryA(full.substr(0, i).c_str(), nullptr);
    HANDLE h = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
    return full;
}

namespace {

HANDLE createOutputFile(const std::string& path) {
    // bInheritHandle TRUE makes the handle inheritable, which CreateProcessA with inheritance on
    // needs in order to hand it to the child as a standard handle.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS, 0, nullptr);
}

} // namespace

ProcessRun RunDriver(const std::string& exe, const std::string& args) {
    ProcessRun run;
    // Counts runs within this process so each run writes into a folder of its own.
    static int runs = 0;
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string bin(path);
    bin = bin.substr(0, bin.rfind('\\'));   // build\tests
    // Two levels up from the test executable and then bin: build\tests\x.exe gives build\bin\.
    bin = bin.substr(0, bin.rfind('\\')) + "\\bin\\";
    TempFolder folder("tess-driver-out-" + std::to_string(++runs));
    std::string outPath = folder.path() + "\\out", errPath = folder.path() + "\\err";
    HANDLE out = createOutputFile(outPath), err = createOutputFile(errPath);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    std::string cmd = "\"" + bin + exe + "\" " + args;
    PROCESS_INFORMATION pi{};
    BOOL started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The parent's copies are closed at once, so afterwards only the child holds the output files
    // open.
    CloseHandle(out);
    CloseHandle(err);
    if (started) {
        // After 30 seconds the child is terminated, and the exit code then read is the one passed
        // to TerminateProcess.
        if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 0xDEAD);
        GetExitCodeProcess(pi.hProcess, &run.exitCode);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    // If the process never started, exitCode stays 0xFFFFFFFF and both files are read as created,
    // empty.
    run.out = testfiles::ReadFileBytes(outPath);
    run.err = testfiles::ReadFileBytes(errPath);
    return run;
}
