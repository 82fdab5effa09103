// searchbench.exe: figures of the search kit.
//
//   searchbench.exe [--docs N] [--words W] [--runs R] [--keep DIR]
//       generates a collection of N documents (20000) of about W words each (1000) in this
//       process, prints its index size and build time, and the median and minimum time of the
//       kit calls of each kind of search request.
//   searchbench.exe --sources FOLDER [--docs N] [--words W] [--runs R] [--keep DIR]
//       writes the same generated documents as text sources into FOLDER (unless it holds them
//       already), builds the collection from that folder with one call of mkcoll.exe, and
//       prints the same figures.
//   With --keep DIR the collection is built in DIR and kept; when DIR already holds one, it is
//   timed again without building it anew.
//   searchbench.exe --root ROOT --collection DIR --queries FILE [--runs R]
//       times each request text of FILE (one a line) through the wrapper against the library at
//       ROOT and prints its median and minimum time in microseconds and its reply length.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include "CorpusGenerator.h"
#include "Folder.h"
#include "IndexFormat.h"
#include "IndexReader.h"
#include "IndexWriter.h"
#include "KitTimings.h"
#include "RequestRunner.h"
#include "Stopwatch.h"

namespace {

struct Options {
    unsigned docs = 20000, words = 1000, runs = 9;
    std::string keep, root, collection, queries, sources;
};

int Usage()
{
    fprintf(stderr,
            "usage: searchbench.exe [--docs N] [--words W] [--runs R] [--keep DIR]\n"
            "       searchbench.exe --sources FOLDER [--docs N] [--words W] [--runs R] [--keep DIR]\n"
            "       searchbench.exe --root ROOT --collection DIR --queries FILE [--runs R]\n");
    return 2;
}

std::string ExeFolder()
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string s = self;
    return s.substr(0, s.find_last_of('\\'));
}

struct Timing {
    double median = -1, minimum = -1;  // microseconds; -1 when a run failed
};

// Runs f the given number of times.
Timing TimeRuns(unsigned runs, const std::function<bool()>& f)
{
    std::vector<double> times;
    for (unsigned i = 0; i < runs; ++i) {
        Stopwatch w;
        if (!f()) return Timing();
        times.push_back(w.Microseconds());
    }
    return Timing{Median(times), Minimum(times)};
}

unsigned long long FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA fa;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &fa)) return 0;
    return (unsigned long long)fa.nFileSizeHigh << 32 | fa.nFileSizeLow;
}

std::string TempRoot(const Options& o)
{
    if (!o.keep.empty()) return o.keep;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + "tess-bench-" + std::to_string(GetCurrentProcessId());
}

// The fields a generated document carries besides its own: the key and what mkcoll adds.
void AddBuilderFields(uint32_t n, uint32_t pages, searchkit::IndexWriter::Fields* fields)
{
    char key[64];
    snprintf(key, sizeof key, "bench/docs/doc%05u.pdf", n);
    fields->insert(fields->begin(), {"VdkVgwKey", key});
    fields->push_back({"NumPages", std::to_string(pages)});
    fields->push_back({"VgwPath", key});
}

// The timed requests of a collection made from the generator's documents.
int PrintFigures(const Options& o, const std::string& folder, CorpusGenerator& corpus)
{
    printf("index size: %.1f MB\n", FileSize(folder + "\\" + searchkit::kIndexFileName) / 1048576.0);
    KitLibrary kit((ExeFolder() + "\\libvdk30.dll").c_str());
    if (!kit.Ok()) {
        fprintf(stderr, "searchbench: cannot load libvdk30.dll\n");
        return 1;
    }
    KitTimings t(kit, folder);
    auto many = [&](uint32_t rank) { return "(<MANY>" + corpus.Word(rank) + ")"; };
    const auto pair = corpus.Pair(0);
    // The word list of a mid-frequency prefix and of a frequent one (the tenth word's, whose
    // words occur tens of thousands of times in the default collection): it costs per hit.
    const std::string prefix = corpus.Word(300).substr(0, 3), frequentPrefix = corpus.Word(9).substr(0, 3);
    struct Query {
        const char* what;
        std::string text;
    } firstPages[] = {
        {"5301 first page, frequent word", many(3)},
        {"5301 first page, mid-frequency word", many(400)},
        {"5301 first page, rare word", many(20000)},
        {"5301 first page, two words AND", "(<MANY>" + corpus.Word(60) + " AND <MANY>" + corpus.Word(90) + ")"},
        {"5301 first page, NEAR/8", "(<MANY>" + corpus.Word(60) + " <NEAR/8> <MANY>" + corpus.Word(90) + ")"},
        {"5301 first page, phrase", "(<MANY>" + pair.first + " " + pair.second + ")"},
        {"5301 first page, filter AND word",
         "(<FILTER>(ProductName <CONTAINS> \"Corvane P200\") <AND> <MANY>" + corpus.Word(60) + ")"},
    };

    int found = 0, figure = 0;
    std::string key;
    if (!t.FirstPage(many(60), &found, &key) || key.empty()) {
        fprintf(stderr, "searchbench: the first search failed\n");
        return 1;
    }
    printf("%u runs, microseconds per request (kit calls only):\n", o.runs);
    printf("  %-40s %10s %10s\n", "request", "median", "minimum");
    auto line = [](const char* what, const Timing& t, const std::string& note) {
        if (t.median < 0) printf("  %-40s failed\n", what);
        else printf("  %-40s %10.0f %10.0f   %s\n", what, t.median, t.minimum, note.c_str());
    };
    Timing time = TimeRuns(o.runs, [&] { return t.Count(&figure); });
    line("5307 document count", time, std::to_string(figure) + " documents");
    for (const Query& q : firstPages) {
        time = TimeRuns(o.runs, [&] { return t.FirstPage(q.text, &figure, nullptr); });
        line(q.what, time, std::to_string(figure) + " found: " + q.text);
    }
    for (const auto& p : {std::make_pair("5304 word prefix", prefix), std::make_pair("5304 word prefix, frequent", frequentPrefix)}) {
        int hits = 0;
        time = TimeRuns(o.runs, [&] { return t.WordPrefix(p.second, &figure, &hits); });
        line(p.first, time, std::to_string(figure) + " words, " + std::to_string(hits) + " hits: " + p.second + "*");
    }
    time = TimeRuns(o.runs, [&] { return t.PageOccurrences(key, many(60), &figure); });
    line("5305 pages with hits", time, std::to_string(figure) + " pages of " + key);
    time = TimeRuns(o.runs, [&] { return t.HitList(key, many(60), &figure); });
    line("5250 hit list", time, std::to_string(figure) + " hits in " + key);
    return 0;
}

// With --keep, a collection that an earlier run built there is timed again as it is.
bool Reused(const Options& o, const std::string& folder)
{
    if (o.keep.empty() || GetFileAttributesA((folder + "\\" + searchkit::kIndexFileName).c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    printf("collection: the one built before in %s\n", o.keep.c_str());
    return true;
}

int GeneratedCollection(const Options& o)
{
    const std::string root = TempRoot(o);
    const std::string folder = root + "\\collect\\bench\\collect";
    if (Reused(o, folder)) {
        CorpusGenerator corpus(50000, o.words);
        return PrintFigures(o, folder, corpus);
    }
    if (!searchkit::MakeFolder(folder)) {
        fprintf(stderr, "searchbench: cannot create %s\n", folder.c_str());
        return 1;
    }

    CorpusGenerator corpus(50000, o.words);
    {
        // The writer and what it holds are gone before the timing starts.
        searchkit::IndexWriter writer(searchkit::kKitVersion3, "Benchmark");
        Stopwatch build;
        std::string body, error;
        searchkit::IndexWriter::Fields fields;
        for (unsigned n = 0; n < o.docs; ++n) {
            corpus.Make(n, &body, &fields);
            searchkit::TextLayout layout = searchkit::LayoutText(body);
            AddBuilderFields(n, uint32_t(layout.pageWords.size()), &fields);
            if (!writer.AddDocument(fields, layout, &error)) {
                fprintf(stderr, "searchbench: %s\n", error.c_str());
                return 1;
            }
        }
        const double indexed = build.Microseconds();
        if (!writer.Write(folder, &error)) {
            fprintf(stderr, "searchbench: %s\n", error.c_str());
            return 1;
        }
        const double built = build.Microseconds();
        printf("collection: %u documents, %llu words\n", writer.Documents(), (unsigned long long)writer.Words());
        printf("build time: %.2f s (generating and indexing %.2f s, writing %.2f s)\n", built / 1e6, indexed / 1e6,
               (built - indexed) / 1e6);
    }
    const int status = PrintFigures(o, folder, corpus);
    if (o.keep.empty()) searchkit::RemoveTree(root);
    return status;
}

// Runs a program of this folder with the arguments and waits for it; its exit code, or -1.
int RunProgram(const std::string& program, const std::string& args)
{
    std::string cmd = "\"" + ExeFolder() + "\\" + program + "\" " + args;
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
}

int SourcesCollection(const Options& o)
{
    const std::string root = TempRoot(o);
    if (Reused(o, root + "\\collect\\bench\\collect")) {
        CorpusGenerator corpus(50000, o.words);
        return PrintFigures(o, root + "\\collect\\bench\\collect", corpus);
    }
    if (!searchkit::MakeFolder(o.sources)) {
        fprintf(stderr, "searchbench: cannot create %s\n", o.sources.c_str());
        return 1;
    }
    CorpusGenerator corpus(50000, o.words);
    Stopwatch writing;
    std::string body, text;
    searchkit::IndexWriter::Fields fields;
    char last[32];
    snprintf(last, sizeof last, "\\doc%05u.txt", o.docs - 1);
    const bool written = GetFileAttributesA((o.sources + last).c_str()) != INVALID_FILE_ATTRIBUTES;
    for (unsigned n = 0; n < o.docs && !written; ++n) {
        corpus.Make(n, &body, &fields);
        text.clear();
        for (const auto& f : fields) text += f.first + ": " + f.second + "\n";
        text += "\n" + body;
        char name[32];
        snprintf(name, sizeof name, "\\doc%05u.txt", n);
        std::ofstream out(o.sources + name, std::ios::binary | std::ios::trunc);
        if (!out.write(text.data(), std::streamsize(text.size())) || !out.flush()) {
            fprintf(stderr, "searchbench: cannot write %s%s\n", o.sources.c_str(), name);
            return 1;
        }
    }
    if (written) printf("sources: %u documents found in %s\n", o.docs, o.sources.c_str());
    else printf("sources: %u documents written to %s in %.2f s\n", o.docs, o.sources.c_str(), writing.Microseconds() / 1e6);
    fflush(stdout);
    Stopwatch build;
    const int built = RunProgram("mkcoll.exe", "--kit 3 --root \"" + root +
                                                   "\" --collection bench --title Benchmark \"" + o.sources + "\"");
    const double us = build.Microseconds();
    if (built != 0) {
        fprintf(stderr, "searchbench: mkcoll.exe failed (%d)\n", built);
        return 1;
    }
    printf("build time: %.2f s with mkcoll.exe from the folder (%.2f ms a document)\n", us / 1e6,
           us / 1e3 / std::max(1u, o.docs));
    const int status = PrintFigures(o, root + "\\collect\\bench\\collect", corpus);
    if (o.keep.empty()) searchkit::RemoveTree(root);
    return status;
}

int RequestFile(const Options& o)
{
    std::ifstream in(o.queries, std::ios::binary);
    if (!in) {
        fprintf(stderr, "searchbench: cannot read %s\n", o.queries.c_str());
        return 1;
    }
    const std::string index = o.root + "\\collect\\" + o.collection + "\\collect\\" + searchkit::kIndexFileName;
    if (GetFileAttributesA(index.c_str()) == INVALID_FILE_ATTRIBUTES) {
        fprintf(stderr, "searchbench: no collection %s below %s\n", o.collection.c_str(), o.root.c_str());
        return 1;
    }
    searchkit::IndexReader::OpenResult opened;
    if (!searchkit::IndexReader::Open(index.substr(0, index.find_last_of('\\')), &opened) &&
        opened == searchkit::IndexReader::OldFormat) {
        fprintf(stderr, "searchbench: the index of %s was written in an earlier format that the kit no longer reads; "
                        "build the collection again with mkcoll.exe\n", o.collection.c_str());
        return 1;
    }
    RequestRunner runner(o.root);
    printf("%10s %10s %10s  %s\n", "median_us", "min_us", "length", "request");
    std::string text;
    int status = 0;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty()) continue;
        std::vector<double> times;
        int length = 0;
        std::string error;
        bool ok = true;
        for (unsigned i = 0; i < o.runs && ok; ++i) {
            Stopwatch w;
            ok = runner.Run(text, &length, &error);
            times.push_back(w.Microseconds());
        }
        if (!ok) {
            printf("%10s %10s %10s  %s (%s)\n", "-", "-", "-", text.c_str(), error.c_str());
            status = 1;
            continue;
        }
        printf("%10.0f %10.0f %10d  %s\n", Median(times), Minimum(times), length, text.c_str());
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        auto value = [&](const char* name) -> const char* {
            if (strcmp(argv[i], name) != 0 || i + 1 >= argc) return nullptr;
            return argv[++i];
        };
        const char* v;
        if ((v = value("--docs"))) o.docs = unsigned(atoi(v));
        else if ((v = value("--words"))) o.words = unsigned(atoi(v));
        else if ((v = value("--runs"))) o.runs = unsigned(atoi(v));
        else if ((v = value("--keep"))) o.keep = v;
        else if ((v = value("--root"))) o.root = v;
        else if ((v = value("--collection"))) o.collection = v;
        else if ((v = value("--queries"))) o.queries = v;
        else if ((v = value("--sources"))) o.sources = v;
        else return Usage();
    }
    if (o.runs == 0 || o.docs == 0 || o.words == 0) return Usage();
    if (!o.queries.empty() || !o.root.empty() || !o.collection.empty()) {
        if (o.queries.empty() || o.root.empty() || o.collection.empty() || !o.sources.empty()) return Usage();
        return RequestFile(o);
    }
    if (!o.sources.empty()) return SourcesCollection(o);
    return GeneratedCollection(o);
}
