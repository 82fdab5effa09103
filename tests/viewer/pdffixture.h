// Small PDF files for tests: a linearisation dictionary with the /L and /E hints in the first
// kilobyte, a catalogue, a page tree and the pages.
#pragma once
#include <windows.h>
#include <cstdio>
#include <string>

namespace testpdf {

// A PDF of `pages` pages; /L is the file's length, /E the end of the first page's objects.
inline std::string MakePdf(int pages) {
    std::string body;
    body += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    body += "1 0 obj\n<< /Linearized 1 /L @@@@@@@@@@ /H [ 0 0 ] /O 4 /E ########## /N " +
            std::to_string(pages) + " /T 0 >>\nendobj\n";
    body += "2 0 obj\n<< /Type /Catalog /Pages 3 0 R >>\nendobj\n";
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(4 + i) + " 0 R ";
    body += "3 0 obj\n<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages) +
            " >>\nendobj\n";
    size_t firstEnd = 0;
    for (int i = 0; i < pages; ++i) {
        body += std::to_string(4 + i) +
                " 0 obj\n<< /Type /Page /Parent 3 0 R /MediaBox [ 0 0 612 792 ] >>\nendobj\n";
        if (i == 0) firstEnd = body.size();
    }
    body += "trailer\n<< /Root 2 0 R /Size " + std::to_string(4 + pages) + " >>\n%%EOF\n";
    auto fill = [&](const char* mark, size_t value) {
        size_t at = body.find(mark);
        char num[16];
        std::snprintf(num, sizeof(num), "%-10zu", value);
        body.replace(at, 10, num);
    };
    fill("##########", firstEnd);
    fill("@@@@@@@@@@", body.size());
    return body;
}

inline bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(h);
    return ok && written == bytes.size();
}

// A fresh folder of the test's own below the temporary folder.
inline std::string MakeTempFolder(const char* tag) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string dir = std::string(tmp) + tag + "-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

inline void RemoveFolder(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..") continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveFolder(dir + "\\" + name);
            else DeleteFileA((dir + "\\" + name).c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

// The Windows path of build/bin (the test programs live in build/tests).
inline std::string BinFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    p = p.substr(0, p.find_last_of('\\'));   // build\tests
    p = p.substr(0, p.find_last_of('\\'));   // build
    return p + "\\bin";
}

} // namespace testpdf
