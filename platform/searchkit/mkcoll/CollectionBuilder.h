// Builds one local collection below a library root:
//   ROOT\collect\DIR\docs\NAME.pdf      one PDF per source
//   ROOT\collect\DIR\collect\index.dat  the kit's index (with --kit 3 also style\vgwfsys.cfg)
//   ROOT\collect\mount.dat              "TITLE;DIR" once
#pragma once
#include <string>
#include <vector>

struct CollectionOptions {
    int kit = 3;                       // 3 or 2
    std::string root, directory, title;
    std::vector<std::string> sources;  // text files
};

class CollectionBuilder {
public:
    // false with a reason; *documents and *words tell what was indexed.
    static bool Build(const CollectionOptions& options, std::string* error, unsigned* documents = nullptr,
                      unsigned long long* words = nullptr);

    // Adds "title;directory" to the collection list unless that pair is listed already.
    static bool AddToMountList(const std::string& collectFolder, const std::string& title,
                               const std::string& directory, std::string* error);

private:
    static bool WriteFile(const std::string& path, const std::string& bytes);
};
