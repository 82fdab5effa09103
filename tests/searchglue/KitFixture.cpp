/*
 * Builds search collections for tests below a temporary root private to this process: the
 * constructor clears and creates the root, Build writes each FixtureDocument as a .txt source and
 * runs mkcoll.exe from the TESS_BIN folder over them, and the destructor deletes the tree. Run
 * starts a program with standard input on NUL and collects its piped output, and Build relies on
 * it for the builder's exit code and messages.
 */
#include "KitFixture.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>

namespace {

// Deletes depth first, files and subfolders before the folder itself, because RemoveDirectoryA
// removes only an empty folder; skipping . and .. keeps the walk inside PATH.
void removeTree(const std::string& path)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string child = path + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(child);
            else
                DeleteFileA(child.c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(path.c_str());
}

// Binary mode keeps line ends as given; the result is true only when every byte was written and
// the close succeeded.
bool writeFile(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

struct Handle {
    HANDLE h = nullptr;
    ~Handle() { if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h); }
};

} // namespace

KitFixture::KitFixture(const std::string& tag)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA's result ends in a backslash, so tag kit in process 4120 gives a root ending in
    // tess-kit-4120.
    m_root = std::string(temp) + "tess-" + tag + "-" + std::to_string(GetCurrentProcessId());
    removeTree(m_root);
    CreateDirectoryA(m_root.c_str(), nullptr);
}

KitFixture::~KitFixture()
{
    removeTree(m_root);
}

std::string KitFixture::BinFolder()
{
    const char* bin = getenv("TESS_BIN");
    if (!bin || !*bin)
        return std::string();
    std::string path = bin;
    // A POSIX-style absolute path gets a Z: drive, so /build/bin becomes Z:\build\bin.
    if (path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

int KitFixture::Run(const std::string& commandLine, std::string* output, std::string* errors)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    Handle outRead, outWrite, errRead, errWrite, nul;
    if (!CreatePipe(&outRead.h, &outWrite.h, &sa, 0) || !CreatePipe(&errRead.h, &errWrite.h, &sa, 0))
        return -1;
    SetHandleInformation(outRead.h, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead.h, HANDLE_FLAG_INHERIT, 0);
    nul.h = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul.h;
    si.hStdOutput = outWrite.h;
    // Without errors, standard error shares the output pipe and both streams land in output.
    si.hStdError = errors ? errWrite.h : outWrite.h;
    PROCESS_INFORMATION pi = {};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    // This process's copies of the write ends must be closed, or ReadFile would never see end of
    // file and the readers would block.
    CloseHandle(outWrite.h);
    outWrite.h = nullptr;
    CloseHandle(errWrite.h);
    errWrite.h = nullptr;
    // Standard error is read on a thread of its own so that neither pipe can fill and stall.
    std::string errText;
    struct Reader {
        HANDLE pipe;
        std::string* text;
        static DWORD WINAPI Run(void* p)
        {
            Reader* r = static_cast<Reader*>(p);
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(r->pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
                r->text->append(buffer, got);
            return 0;
        }
    } errReader{errRead.h, &errText};
    Handle thread;
    thread.h = CreateThread(nullptr, 0, &Reader::Run, &errReader, 0, nullptr);
    std::string outText;
    Reader outReader{outRead.h, &outText};
    Reader::Run(&outReader);
    if (thread.h)
        WaitForSingleObject(thread.h, INFINITE);
    // A child still running after 60 seconds leaves STILL_ACTIVE as its exit code; pipe or launch
    // failures return -1 instead.
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (output)
        *output = outText;
    if (errors)
        *errors = errText;
    return int(code);
}

bool KitFixture::Build(int kit, const std::string& dir, const std::string& title,
                       const std::vector<FixtureDocument>& docs, std::string* output)
{
    if (BinFolder().empty()) {
        *output = "TESS_BIN names no folder of mkcoll.exe";
        return false;
    }
    const std::string sources = m_root + "\\src-" + dir;
    CreateDirectoryA(sources.c_str(), nullptr);
    std::string command = "\"" + BinFolder() + "\\mkcoll.exe\" --kit " + std::to_string(kit) + " --root \"" +
                          m_root + "\" --collection " + dir + " --title \"" + title + "\"";
    for (const FixtureDocument& doc : docs) {
        const std::string path = sources + "\\" + doc.name + ".txt";
        if (!writeFile(path, doc.header + "\n" + doc.body))
            return false;
        command += " \"" + path + "\"";
    }
    // Errors are not passed to Run, so output holds the builder's standard output and error
    // together; only exit code 0 counts as success.
    return Run(command, output) == 0;
}
