/*
 * Support code for the kit tests: writing and reading whole files, a scratch folder for each run,
 * the build's bin folder and running a program from it, and building a collection from text held
 * in memory. BuildCollection writes each source into root\src-DIR as NAME.txt and hands those
 * paths to CollectionBuilder::Build, so the root must already exist, as MakeTempRoot ensures.
 * TestSources supplies the four fixed documents from whose words the query tests' expected sets
 * are worked out.
 */
#include "KitFixture.h"
#include <fstream>
#include <sstream>
#include "CollectionBuilder.h"

namespace kittest {

bool WriteText(const std::string& path, const std::string& text)
{
    // Binary mode keeps the CRLF pairs of the beta source as written; success is the stream state
    // after flushing, so a file that cannot be opened gives false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out.flush());
}

std::string ReadBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string MakeTempRoot(const std::string& tag)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps simultaneous runs apart; a tree left by an earlier process with the
    // same id is removed before the folder is made.
    std::string root = std::string(temp) + "tess-" + tag + "-" + std::to_string(GetCurrentProcessId());
    RemoveTree(root);
    CreateDirectoryA(root.c_str(), nullptr);
    return root;
}

std::string BinFolder()
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string s = self;
    // Cuts the executable's path at its last backslash, leaving its folder, and then goes up one
    // level into bin.
    s.erase(s.find_last_of('\\'));
    return s + "\\..\\bin";
}

int RunProgram(const std::string& program, const std::string& args, std::string* output)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = INVALID_HANDLE_VALUE;
    if (output && !CreatePipe(&readEnd, &writeEnd, &sa, 0)) return -1;
    // Only the write end stays inheritable, so the child holds no copy of the read end.
    if (output) SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::string cmd = "\"" + BinFolder() + "\\" + program + "\" " + args;
    STARTUPINFOA si = {sizeof si};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = INVALID_HANDLE_VALUE;
    si.hStdOutput = si.hStdError = writeEnd;
    PROCESS_INFORMATION pi;
    // Handles are inherited only when output is captured.
    BOOL started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, output != nullptr, 0, nullptr, nullptr, &si, &pi);
    if (output) {
        // The parent's copy of the write end is closed before reading, so ReadFile stops once the
        // child exits and the pipe has no writer left; reading before the wait also keeps a child
        // that fills the pipe from blocking.
        CloseHandle(writeEnd);
        char buf[4096];
        DWORD n;
        while (started && ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) output->append(buf, n);
        CloseHandle(readEnd);
    }
    if (!started) return -1;
    // The wait is capped at two minutes; a child still running then reports STILL_ACTIVE as its
    // code.
    WaitForSingleObject(pi.hProcess, 120000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
}

const std::vector<std::pair<std::string, std::string>>& TestSources()
{
    static const std::vector<std::pair<std::string, std::string>> sources = {
        {"alpha",
         "DocumentNumber: A-100\nDocumentRevision: 2\nDocumentTitle: Engine Maintenance Manual\n"
         "DocumentType: Manual\nDocumentFunction: Service\nProductName: Pump Alpha\nLanguageCode: EN\n"
         "SubmitterEMail: docs@example.com\nEncryptOnCD: 0\n\n"
         "The Engine needs fresh oil every week. Check the oil filter too.\n\n"
         "Engine oil pressure matters. The pump runs quietly.\n"
         "\fPage two covers the ENGINE cooling system. Coolant flows through the radiator.\n"},
        {"beta",
         "DocumentNumber: B-200\nDocumentTitle: Release Notes\nDocumentType: Notes\n"
         "DocumentFunction: Release\nProductName: Pump Beta\n\n"
         "This release fixes the oil gauge. The engine start is faster.\r\n\r\n"
         "Known issues: the radiator fan is noisy.\r\n"},
        {"gamma",
         "DocumentNumber: A-120\nDocumentTitle: Installation Guide\nDocumentType: Manual\n"
         "DocumentFunction: Install\nProductName: Pump Alpha\n\n"
         "Installation of the pump. Mount the engine bracket first.\n"
         "\fFill with oil.\n"
         "\fEngines and engineering notes. Oil, oil and more oil.\n"},
        {"delta",
         "DocumentNumber: C-7\nDocumentTitle: Radiator Handbook\n\n"
         "Radiator care: flush the radiator yearly. Oil never goes into the radiator.\n"},
    };
    return sources;
}

bool BuildCollection(const std::string& root, const std::string& dir, int kit,
                     const std::vector<std::pair<std::string, std::string>>& sources, std::string* error)
{
    std::string srcFolder = root + "\\src-" + dir;
    CreateDirectoryA(srcFolder.c_str(), nullptr);
    CollectionOptions o;
    o.kit = kit;
    o.root = root;
    o.directory = dir;
    o.title = "Title of " + dir;
    for (const auto& s : sources) {
        std::string path = srcFolder + "\\" + s.first + ".txt";
        if (!WriteText(path, s.second)) {
            *error = "cannot write " + path;
            return false;
        }
        o.sources.push_back(path);
    }
    return CollectionBuilder::Build(o, error);
}

}  // namespace kittest
