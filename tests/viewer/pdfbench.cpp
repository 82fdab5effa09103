// Benchmark: the time and peak memory of the viewer's reading of a PDF file and of the browser
// plug-in's, against the file's size, for families of files built to exhaust the reader that
// grow step by step. Each figure comes from a process of its own (this program started again
// on one file it wrote), so that its peak is that file's reading alone, its bytes included (the
// peak working set: under Wine the one figure that is a true peak). The
// figures are measurements, not tests.
//
//   pdfbench                  the table
//   pdfbench FILE viewer|plugin  one reading: "bytes wall-ms processor-ms peak-bytes pages"
//   pdfbench text IN OUT [IN OUT ...]  writes the plug-in's text of each file IN to OUT: each
//                             page's lines (UTF-8), each page ended by a form feed
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "DocumentImage.h"
#include "ProcessorTime.h"
#include "hostilepdf.h"
#include "pdfstructure.h"

namespace {

struct Family {
    const char* name;
    std::string (*make)(int step);
    int lastStep;   // the largest of kSteps it is made at
};

const Family kFamilies[] = {
    {"streams whose /Length refers to the next", [](int step) { return hostilepdf::LengthChain(3000 * step); }, 8},
    {"pages with no endstream after them", [](int step) { return hostilepdf::NoEndstream(20000 * step); }, 8},
    {"pages sharing one oversized content stream",
     [](int step) { return hostilepdf::SharedOversizedContent(5000 * step); }, 8},
    {"outline items sharing one 250 KB title", [](int step) { return hostilepdf::SharedTitle(2000 * step, 250000); }, 8},
    // Files of 1 to 16 MB: a chain of updates, one looping, and countless tiny values.
    {"incremental updates (6,000 a MB)", [](int step) { return hostilepdf::Updates(6000 * step, false); }, 16},
    {"a /Prev loop (6,000 sections a MB)", [](int step) { return hostilepdf::Updates(6000 * step, true); }, 16},
    {"empty arrays in a page", [](int step) { return hostilepdf::FlatArrays("[] ", size_t(step) << 20); }, 16},
    {"small numbers in a page", [](int step) { return hostilepdf::FlatArrays("7 ", size_t(step) << 20); }, 16},
    {"strings and names in a page", [](int step) { return hostilepdf::FlatArrays("(s)/n ", size_t(step) << 20); }, 16},
    // About a mebibyte a step.
    {"TeX-like manual", [](int step) { return hostilepdf::TexLikeManual(190 * step); }, 16},
    {"scans of inline images", [](int step) { return hostilepdf::InlineImages(16 * step, 32768); }, 16},
    {"one content stream of 6 x size (cut at 64 MB)",
     [](int step) { return hostilepdf::LargeContent(size_t(step) * (6u << 20)); }, 16},
    // The walks of the page text.
    {"LuaTeX-like manual (hex strings, a Type 0 font)", [](int step) { return hostilepdf::TexLikeManual(190 * step, true); }, 16},
    {"forms each drawing the next eight times", [](int step) { return hostilepdf::FormTree(20000 * step, 8); }, 8},
    {"fonts sharing one map (4 MB of it a step)",
     [](int step) { return hostilepdf::FontsSharingAMap(1000 * step, size_t(step) << 22); }, 16},
    {"fonts sharing one embedded program", [](int step) { return hostilepdf::FontsSharingAProgram(5000 * step); }, 16},
    {"a shown string (4 MB a step)",
     [](int step) { return hostilepdf::RepeatedContent("BT (", "A", size_t(step) << 22, ")Tj ET"); }, 16},
    {"saved states (2 million a step)",
     [](int step) { return hostilepdf::RepeatedContent("", "q ", size_t(step) * 2000000, ""); }, 16},
};
const int kSteps[] = {1, 2, 4, 8, 16};

bool ReadWhole(const char* path, std::string& bytes) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    DWORD got = 0;
    const bool read = GetFileSizeEx(file, &size) && (bytes.resize(size_t(size.QuadPart)), true) &&
                      (bytes.empty() || ReadFile(file, &bytes[0], DWORD(bytes.size()), &got, nullptr)) &&
                      got == bytes.size();
    CloseHandle(file);
    return read;
}

int Measure(const char* path, bool plugin) {
    std::string bytes;
    if (!ReadWhole(path, bytes)) return 1;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const ULONGLONG cpu = testtime::ProcessorMilliseconds();
    size_t pages = 0;
    if (plugin) pages = browserplugin::PageTexts(bytes.data(), bytes.size()).size();
    else pages = static_cast<size_t>(viewer::ReadPdfStructure(bytes.data(), bytes.size()).pageCount);
    QueryPerformanceCounter(&end);
    const ULONGLONG spent = testtime::ProcessorMilliseconds() - cpu;
    PROCESS_MEMORY_COUNTERS memory = {sizeof(memory)};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    std::printf("%zu %.0f %llu %zu %zu\n", bytes.size(), 1000.0 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart),
                spent, static_cast<size_t>(memory.PeakWorkingSetSize), pages);
    return 0;
}

// The plug-in's text of each file, as an extractor's output is written.
int WriteTexts(int count, char** paths) {
    int failed = 0;
    for (int k = 0; k + 1 < count; k += 2) {
        std::string bytes, out;
        if (!ReadWhole(paths[k], bytes)) {
            std::fprintf(stderr, "cannot read %s\n", paths[k]);
            ++failed;
            continue;
        }
        const browserplugin::DocumentText pages = browserplugin::PageTexts(bytes.data(), bytes.size());
        for (size_t p = 0; p < pages.size(); ++p) {
            for (const std::string& line : pages.Lines(p)) out += line + "\n";
            out += "\f";
        }
        FILE* f = std::fopen(paths[k + 1], "wb");
        if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size()) ++failed;
        if (f) std::fclose(f);
    }
    return failed ? 1 : 0;
}

// Runs this program on one reading of path and gives what it printed.
std::string Child(const std::string& path, const char* reader) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string cmd = "\"" + std::string(self) + "\" \"" + path + "\" " + reader;
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &sa, 0)) return std::string();
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {sizeof(si)};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    const BOOL ran = CreateProcessA(self, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(write);
    std::string out;
    if (ran) {
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(read);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "text") == 0) return WriteTexts(argc - 2, argv + 2);
    if (argc == 3) return Measure(argv[1], std::strcmp(argv[2], "plugin") == 0);
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "pdfbench-" + std::to_string(GetCurrentProcessId()) + ".pdf";
    std::printf("%-44s %10s %6s | %9s %9s %9s | %9s %9s %9s\n", "family", "bytes", "pages", "viewer ms", "cpu ms",
                "peak MB", "plug-in", "cpu ms", "peak MB");
    for (int f = 0; f < int(sizeof kFamilies / sizeof kFamilies[0]); ++f) {
        for (int step : kSteps) {
            if (step > kFamilies[f].lastStep) break;
            size_t bytes[2] = {}, peak[2] = {}, pages[2] = {};
            double wall[2] = {};
            unsigned long long cpu[2] = {};
            const std::string file = kFamilies[f].make(step);
            FILE* out = std::fopen(path.c_str(), "wb");
            if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size()) return 1;
            std::fclose(out);
            for (int r = 0; r < 2; ++r) {
                const std::string line = Child(path, r ? "plugin" : "viewer");
                std::sscanf(line.c_str(), "%zu %lf %llu %zu %zu", &bytes[r], &wall[r], &cpu[r], &peak[r], &pages[r]);
            }
            std::printf("%-44s %10zu %6zu | %9.0f %9llu %9.1f | %9.0f %9llu %9.1f\n", kFamilies[f].name, bytes[0], pages[0],
                        wall[0], cpu[0], peak[0] / 1048576.0, wall[1], cpu[1], peak[1] / 1048576.0);
            std::fflush(stdout);
        }
    }
    DeleteFileA(path.c_str());
    std::printf("The promise for a file of N bytes: peak at most N x 16 + 128 MB, time linear in N.\n");
    return 0;
}
