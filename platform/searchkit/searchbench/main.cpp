// searchbench.exe: figures of the search kit.
//
//   searchbench.exe [--docs N] [--words W] [--runs R] [--keep DIR]
//       generates a collection of N documents (20000) of about W words each (1000), prints its
//       index size and build time, and the median time of the kit calls that the requests
//       5307, 5301 (one word, two words with AND, a phrase), 5304, 5305 and 5250 make.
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
#include "IndexWriter.h"
#include "KitTimings.h"
#include "RequestRunner.h"
#include "Stopwatch.h"

namespace {

struct Options {
    unsigned docs = 20000, words = 1000, runs = 9;
    std::string keep, root, collection, queries;
};

int Usage()
{
    fprintf(stderr,
            "usage: searchbench.exe [--docs N] [--words W] [--runs R] [--keep DIR]\n"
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

// Runs f the given number of times; the median in microseconds, or -1 when a run failed.
double MedianOf(unsigned runs, const std::function<bool()>& f)
{
    std::vector<double> times;
    for (unsigned i = 0; i < runs; ++i) {
        Stopwatch w;
        if (!f()) return -1;
        times.push_back(w.Microseconds());
    }
    return Median(times);
}

int GeneratedCollection(const Options& o)
{
    std::string root = o.keep;
    if (root.empty()) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        root = std::string(temp) + "tess-bench-" + std::to_string(GetCurrentProcessId());
    }
    const std::string folder = root + "\\collect\\bench\\collect";
    if (!searchkit::MakeFolder(folder)) {
        fprintf(stderr, "searchbench: cannot create %s\n", folder.c_str());
        return 1;
    }

    CorpusGenerator corpus(50000, o.words);
    searchkit::IndexWriter writer(0x311, "Benchmark");
    Stopwatch build;
    std::string body, error;
    searchkit::IndexWriter::Fields fields;
    for (unsigned n = 0; n < o.docs; ++n) {
        corpus.Make(n, &body, &fields);
        searchkit::TextLayout layout = searchkit::LayoutText(body);
        char key[64];
        snprintf(key, sizeof key, "bench/docs/doc%05u.pdf", n);
        fields.insert(fields.begin(), {"VdkVgwKey", key});
        fields.push_back({"NumPages", std::to_string(layout.pageWords.size())});
        fields.push_back({"VgwPath", key});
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
    WIN32_FILE_ATTRIBUTE_DATA fa;
    GetFileAttributesExA((folder + "\\" + searchkit::kIndexFileName).c_str(), GetFileExInfoStandard, &fa);
    const unsigned long long size = (unsigned long long)fa.nFileSizeHigh << 32 | fa.nFileSizeLow;
    printf("collection: %u documents, %llu words\n", writer.Documents(), (unsigned long long)writer.Words());
    printf("index size: %llu bytes (%.1f MB)\n", size, size / 1048576.0);
    printf("build time: %.2f s (generating and indexing %.2f s, writing %.2f s)\n", built / 1e6, indexed / 1e6,
           (built - indexed) / 1e6);

    KitLibrary kit((ExeFolder() + "\\libvdk30.dll").c_str());
    if (!kit.Ok()) {
        fprintf(stderr, "searchbench: cannot load libvdk30.dll\n");
        return 1;
    }
    KitTimings t(kit, folder);
    const std::string one = corpus.Word(60), two = corpus.Word(90), prefix = corpus.Word(300).substr(0, 3);
    const auto pair = corpus.Pair(0);
    const std::string qOne = "(<MANY>" + one + ")";
    const std::string qAnd = "(<MANY>" + one + " AND <MANY>" + two + ")";
    const std::string qPhrase = "(<MANY>" + pair.first + " " + pair.second + ")";

    int found = 0, figure = 0;
    std::string key;
    if (!t.FirstPage(qOne, &found, &key) || key.empty()) {
        fprintf(stderr, "searchbench: the first search failed\n");
        return 1;
    }
    printf("median of %u runs, microseconds per request (kit calls only):\n", o.runs);
    auto line = [](const char* what, double us, const std::string& note) {
        if (us < 0) printf("  %-44s failed\n", what);
        else printf("  %-44s %10.0f   %s\n", what, us, note.c_str());
    };
    double us = MedianOf(o.runs, [&] { return t.Count(&figure); });
    line("5307 document count", us, std::to_string(figure) + " documents");
    us = MedianOf(o.runs, [&] { return t.FirstPage(qOne, &figure, nullptr); });
    line("5301 first page by score, one word", us, std::to_string(figure) + " found: " + qOne);
    us = MedianOf(o.runs, [&] { return t.FirstPage(qAnd, &figure, nullptr); });
    line("5301 first page by score, two words AND", us, std::to_string(figure) + " found: " + qAnd);
    us = MedianOf(o.runs, [&] { return t.FirstPage(qPhrase, &figure, nullptr); });
    line("5301 first page by score, phrase", us, std::to_string(figure) + " found: " + qPhrase);
    us = MedianOf(o.runs, [&] { return t.WordPrefix(prefix, &figure); });
    line("5304 word prefix", us, std::to_string(figure) + " words: " + prefix + "*");
    us = MedianOf(o.runs, [&] { return t.PageOccurrences(key, qOne, &figure); });
    line("5305 pages with hits", us, std::to_string(figure) + " pages of " + key);
    us = MedianOf(o.runs, [&] { return t.HitList(key, qOne, &figure); });
    line("5250 hit list", us, std::to_string(figure) + " hits in " + key);

    if (o.keep.empty()) searchkit::RemoveTree(root);
    return 0;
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
        else return Usage();
    }
    if (o.runs == 0 || o.docs == 0 || o.words == 0) return Usage();
    if (!o.queries.empty() || !o.root.empty() || !o.collection.empty()) {
        if (o.queries.empty() || o.root.empty() || o.collection.empty()) return Usage();
        return RequestFile(o);
    }
    return GeneratedCollection(o);
}
