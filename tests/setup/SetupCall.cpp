/*
 * Starts setupcall.exe from the build's bin folder as a child process, with its standard output
 * and error sent to two files in a temporary folder, and waits for it to end. The output is then
 * parsed in pairs of lines: a "return=... num=..." line, followed by a hex dump of that call's
 * buffer. Each pair becomes one SetupCallResult in call order. messages() later picks the message
 * lines out of the captured error text. Each argument is quoted by the usual Windows command-line
 * rules so it reaches the child unchanged.
 */
#include "SetupCall.h"
#include <windows.h>
#include <sstream>
#include "TempFolder.h"

namespace {

std::string quote(const std::string& arg) {
    std::string q = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') { ++backslashes; continue; }
        if (c == '"') q.append(backslashes * 2 + 1, '\\');
        else q.append(backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(backslashes * 2, '\\');
    return q + "\"";
}

// A file handle the child inherits as one of its standard streams.
struct InheritedFile {
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit InheritedFile(const std::string& path) {
        // bInheritHandle TRUE lets the handle pass to the child through STARTUPINFO, and the share
        // flags let the child write while this side still holds the file open.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    }
    ~InheritedFile() { if (h != INVALID_HANDLE_VALUE) CloseHandle(h); }
    std::string readAll() const {
        std::string s;
        // The child wrote through its inherited copy of the handle, which shares this file
        // position, so the position must be rewound before reading.
        SetFilePointer(h, 0, nullptr, FILE_BEGIN);
        char chunk[4096];
        DWORD n = 0;
        while (ReadFile(h, chunk, sizeof chunk, &n, nullptr) && n) s.append(chunk, n);
        return s;
    }
};

std::vector<unsigned char> fromHex(const std::string& hex) {
    std::vector<unsigned char> bytes;
    // Two hex digits make each byte, and an odd trailing digit is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace

std::string BinFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    // This strips the program name and then one more folder, so ...\build\tests\x.exe gives
    // ...\build\bin.
    s = s.substr(0, s.rfind('\\'));          // build\tests
    return s.substr(0, s.rfind('\\')) + "\\bin";
}

std::vector<std::string> SetupCallRun::messages() const {
    std::vector<std::string> texts;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t colon = line.find(": ");
        // Only lines starting with "message " that also hold ": " are kept, and the text after the
        // first ": " is returned.
        if (line.rfind("message ", 0) == 0 && colon != std::string::npos) texts.push_back(line.substr(colon + 2));
    }
    return texts;
}

SetupCallRun RunSetupCall(const std::vector<std::string>& args, const char* workFolder) {
    SetupCallRun run;
    TempFolder streams("setupcall");
    InheritedFile out(streams.Path("out.txt")), err(streams.Path("err.txt"));
    std::string line = quote(BinFolder() + "\\setupcall.exe");
    for (const std::string& a : args) line += " " + quote(a);

    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = out.h;
    si.hStdError = err.h;
    PROCESS_INFORMATION pi{};
    std::vector<char> cmd(line.begin(), line.end());
    cmd.push_back('\0');
    // Handle inheritance must be on for the redirected files to reach the child. If the start
    // fails, exitCode becomes all ones and calls stays empty.
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, workFolder, &si, &pi)) {
        run.exitCode = ~0ul;
        return run;
    }
    // The wait lasts at most 60 seconds; if the child is still running, the exit code read next is
    // STILL_ACTIVE.
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    run.exitCode = code;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    // The files are read only after the wait, so they hold everything the child wrote.
    run.out = out.readAll();
    run.err = err.readAll();
    std::istringstream in(run.out);
    std::string first, second;
    while (std::getline(in, first) && std::getline(in, second)) {
        if (!second.empty() && second.back() == '\r') second.pop_back();
        SetupCallResult r;
        // Parsing stops at the first pair whose first line does not match, and any calls after it
        // are dropped.
        if (sscanf(first.c_str(), "return=%ld num=%ld", &r.result, &r.number) != 2) break;
        r.buffer = fromHex(second);
        run.calls.push_back(r);
    }
    return run;
}
