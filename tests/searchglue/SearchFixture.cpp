/*
 * Gives the search tests a temporary root and collection building through the kittest helpers,
 * which create and remove the root, name the bin folder and build collections. Run starts a
 * program with standard input on NUL and returns its exit code together with its piped output,
 * reading standard error on a second thread.
 */
#include "SearchFixture.h"
#include <windows.h>
#include "KitFixture.h"

namespace {

struct Handle {
    HANDLE h = nullptr;
    ~Handle() { if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h); }
};

} // namespace

SearchFixture::SearchFixture(const std::string& tag) : m_root(kittest::MakeTempRoot(tag))
{
}

SearchFixture::~SearchFixture()
{
    kittest::RemoveTree(m_root);
}

std::string SearchFixture::BinFolder()
{
    return kittest::BinFolder();
}

int SearchFixture::Run(const std::string& commandLine, std::string* output, std::string* errors)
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
    // Without errors, standard error shares the output pipe, so output holds both streams.
    si.hStdError = errors ? errWrite.h : outWrite.h;
    PROCESS_INFORMATION pi = {};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    // Closing this process's write ends lets the readers reach end of file once the child exits.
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
    // Standard output is read on this thread until end of file before the error thread is awaited.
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

// Each document becomes its name paired with its header, a newline and its body, and
// kittest::BuildCollection reports any failure through error.
bool SearchFixture::Build(int kit, const std::string& dir, const std::vector<FixtureDocument>& docs,
                          std::string* error)
{
    std::vector<std::pair<std::string, std::string>> sources;
    for (const FixtureDocument& doc : docs)
        sources.emplace_back(doc.name, doc.header + "\n" + doc.body);
    return kittest::BuildCollection(m_root, dir, kit, sources, error);
}
