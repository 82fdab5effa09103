// Small PDF files for tests: a linearisation dictionary with the /L and /E hints in the first
// kilobyte, a catalogue, a page tree and the pages.
#pragma once
#include <windows.h>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace testpdf {

// The cross-reference table of objects 1 to last (each written as "N 0 obj" at a line's start)
// and "startxref": what follows the objects, before the trailer's dictionary is appended.
inline std::string CrossReferences(const std::string& body, int last, size_t& tableAt) {
    tableAt = body.size();
    std::string table = "xref\n0 " + std::to_string(last + 1) + "\n0000000000 65535 f \n";
    for (int n = 1; n <= last; ++n) {
        size_t at = body.find("\n" + std::to_string(n) + " 0 obj");
        char entry[32];
        if (at == std::string::npos) std::snprintf(entry, sizeof(entry), "0000000000 65535 f \n");
        else std::snprintf(entry, sizeof(entry), "%010zu 00000 n \n", at + 1);
        table += entry;
    }
    return table;
}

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
    size_t tableAt = 0;
    body += CrossReferences(body, 3 + pages, tableAt);
    body += "trailer\n<< /Root 2 0 R /Size " + std::to_string(4 + pages) + " >>\nstartxref\n" + std::to_string(tableAt) +
            "\n%%EOF\n";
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

// One outline item of MakeOutlinedPdf: its level (1 for the top level, each child one deeper than
// the item before it), its title, and the page it leads to (from 0); kNoAction gives no action at
// all, kUriAction an action that leads to no page.
struct OutlineItem {
    int level;
    std::string title;
    int page;
    bool open = false;
};
constexpr int kNoAction = -1;
constexpr int kUriAction = -2;

// A PDF of `pages` pages with an outline and, when fileId is not empty, a permanent identifier
// (given as hexadecimal digits) as its first /ID element. Items whose page is odd use a /Dest
// array, even ones a go-to action, so both forms are read.
inline std::string MakeOutlinedPdf(int pages, const std::vector<OutlineItem>& items, const std::string& fileId = "") {
    // Objects: 1 catalogue, 2 outline root, 3 page tree, 4.. pages, then one per item.
    const int firstPage = 4, firstItem = 4 + pages;
    std::vector<std::string> objects(static_cast<size_t>(firstItem + (int)items.size()));
    auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    objects[1] = "<< /Type /Catalog /Pages 3 0 R /Outlines 2 0 R >>";
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        kids += ref(firstPage + i) + " ";
        objects[(size_t)(firstPage + i)] = "<< /Type /Page /Parent 3 0 R /MediaBox [ 0 0 612 792 ] >>";
    }
    objects[3] = "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages) + " >>";
    // Parent, first and last child, previous and next sibling of each item (-1: the root).
    const int n = (int)items.size();
    std::vector<int> parent(n, -1), first(n, -1), last(n, -1), prev(n, -1), next(n, -1), count(n, 0);
    int rootFirst = -1, rootLast = -1;
    std::vector<int> stack;   // the open path: the last item seen at each level
    for (int i = 0; i < n; ++i) {
        while ((int)stack.size() >= items[(size_t)i].level) stack.pop_back();
        int p = stack.empty() ? -1 : stack.back();
        parent[(size_t)i] = p;
        int& f = p < 0 ? rootFirst : first[(size_t)p];
        int& l = p < 0 ? rootLast : last[(size_t)p];
        if (f < 0) f = i;
        if (l >= 0) { next[(size_t)l] = i; prev[(size_t)i] = l; }
        l = i;
        for (int a = p; a >= 0; a = parent[(size_t)a]) ++count[(size_t)a];
        stack.push_back(i);
    }
    auto item = [&](int i) { return firstItem + i; };
    objects[2] = "<< /Type /Outlines" + (rootFirst >= 0 ? " /First " + ref(item(rootFirst)) + " /Last " + ref(item(rootLast)) : std::string()) +
                 " /Count " + std::to_string(n) + " >>";
    for (int i = 0; i < n; ++i) {
        const OutlineItem& it = items[(size_t)i];
        std::string d = "<< /Title (" + it.title + ") /Parent " + ref(parent[(size_t)i] < 0 ? 2 : item(parent[(size_t)i]));
        if (first[(size_t)i] >= 0)
            d += " /First " + ref(item(first[(size_t)i])) + " /Last " + ref(item(last[(size_t)i])) + " /Count " +
                 std::to_string(it.open ? count[(size_t)i] : -count[(size_t)i]);
        if (prev[(size_t)i] >= 0) d += " /Prev " + ref(item(prev[(size_t)i]));
        if (next[(size_t)i] >= 0) d += " /Next " + ref(item(next[(size_t)i]));
        if (it.page == kUriAction) d += " /A << /S /URI /URI (http://example.com/) >>";
        else if (it.page >= 0 && it.page % 2 == 1) d += " /Dest [ " + ref(firstPage + it.page) + " /XYZ 72 720 0 ]";
        else if (it.page >= 0) d += " /A << /S /GoTo /D [ " + ref(firstPage + it.page) + " /Fit ] >>";
        objects[(size_t)item(i)] = d + " >>";
    }
    // The linearisation hints come first, numbered after the rest.
    std::string body = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    body += std::to_string(objects.size()) + " 0 obj\n<< /Linearized 1 /L @@@@@@@@@@ /E ########## /N " +
            std::to_string(pages) + " >>\nendobj\n";
    for (size_t k = 1; k < objects.size(); ++k) body += std::to_string(k) + " 0 obj\n" + objects[k] + "\nendobj\n";
    const size_t firstEnd = body.size();
    size_t tableAt = 0;
    body += CrossReferences(body, (int)objects.size(), tableAt);
    body += "trailer\n<< /Root 1 0 R /Size " + std::to_string(objects.size() + 1);
    if (!fileId.empty()) body += " /ID [ <" + fileId + "> <" + fileId + "> ]";
    body += " >>\nstartxref\n" + std::to_string(tableAt) + "\n%%EOF\n";
    auto fill = [&](const char* mark, size_t value) {
        char num[16];
        std::snprintf(num, sizeof(num), "%-10zu", value);
        body.replace(body.find(mark), 10, num);
    };
    fill("##########", firstEnd);
    fill("@@@@@@@@@@", body.size());
    return body;
}

// A page tree whose root claims `count` pages and holds one, and a linearisation dictionary
// claiming `linearised`.
inline std::string OnePageClaiming(const std::string& count, const std::string& linearised = "1") {
    return "%PDF-1.4\n1 0 obj << /Linearized 1 /L 400 /E 200 /N " + linearised + " >> endobj\n"
           "2 0 obj << /Type /Catalog /Pages 3 0 R >> endobj\n"
           "3 0 obj << /Type /Pages /Kids [4 0 R 4 0 R 5 0 R] /Count " + count + " >> endobj\n"
           "4 0 obj << /Type /Page /Parent 3 0 R >> endobj\ntrailer << /Root 2 0 R >>\n";
}

// A catalogue whose values nest `levels` deep, itself the first level: dictionaries in
// dictionaries, or arrays in arrays.
inline std::string Nested(int levels, bool arrays) {
    std::string open = arrays ? "[ " : "<< /A ", close = arrays ? "] " : ">> ";
    std::string inner;
    for (int i = 1; i < levels; ++i) inner += open;
    inner += "1 ";
    for (int i = 1; i < levels; ++i) inner += close;
    return "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R /Extra " + inner + ">> endobj\n"
           "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n3 0 obj << /Type /Page >> endobj\n"
           "trailer << /Root 1 0 R >>\n";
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

// The bytes of a file; false when it cannot be read.
inline bool ReadFileText(const std::string& path, std::string& text) {
    text.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return true;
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
