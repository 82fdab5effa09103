// mkcoll.exe --kit 3|2 --root ROOT --collection DIR --title TITLE SOURCE...
// Builds the local collection DIR below ROOT from the source texts; a SOURCE is a text file, a
// folder of "*.txt" files or "@FILE", a file that names one source a line.
#include <cstdio>
#include <cstring>
#include "CollectionBuilder.h"
#include "SourceList.h"

static int Usage()
{
    fprintf(stderr, "usage: mkcoll.exe --kit 3|2 --root ROOT --collection DIR --title TITLE SOURCE...\n"
                    "       (a SOURCE is a text file, a folder of *.txt files, or @FILE naming one a line)\n");
    return 2;
}

int main(int argc, char** argv)
{
    CollectionOptions o;
    o.kit = 0;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        auto value = [&](const char* name) -> const char* {
            if (strcmp(argv[i], name) != 0 || i + 1 >= argc) return nullptr;
            return argv[++i];
        };
        const char* v;
        if ((v = value("--kit"))) o.kit = strcmp(v, "3") == 0 ? 3 : strcmp(v, "2") == 0 ? 2 : -1;
        else if ((v = value("--root"))) o.root = v;
        else if ((v = value("--collection"))) o.directory = v;
        else if ((v = value("--title"))) o.title = v;
        else if (strncmp(argv[i], "--", 2) == 0) return Usage();
        else arguments.push_back(argv[i]);
    }
    if (o.kit == 0 || o.root.empty() || o.directory.empty() || o.title.empty() || arguments.empty()) return Usage();
    std::string error;
    if (!ExpandSources(arguments, &o.sources, &error)) {
        fprintf(stderr, "mkcoll: %s\n", error.c_str());
        return 1;
    }
    unsigned documents = 0;
    unsigned long long words = 0;
    if (!CollectionBuilder::Build(o, &error, &documents, &words)) {
        fprintf(stderr, "mkcoll: %s\n", error.c_str());
        return 1;
    }
    printf("%s: %u documents, %llu words\n", o.directory.c_str(), documents, words);
    return 0;
}
