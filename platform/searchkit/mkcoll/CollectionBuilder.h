// Builds one local collection below a library root:
//   ROOT\collect\DIR\docs\NAME.pdf      one PDF per source
//   ROOT\collect\DIR\collect\index.dat  the kit's index (with --kit 3 also style\vgwfsys.cfg)
//   ROOT\collect\mount.dat              "TITLE;DIR" once
// A build is whole or nothing: the documents and the index are made in a folder of their own
// and replace the collection's "docs" and "collect" together only when every source succeeded,
// so the collection keeps exactly the documents its index holds.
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

private:
    // Makes the documents, the index and the style file in the folders staging\docs and
    // staging\collect.
    static bool BuildInto(const CollectionOptions& o, const std::vector<std::string>& names, const std::string& staging,
                          std::string* error, unsigned* documents, unsigned long long* words);
    // Puts staging\docs and staging\collect in the place of base\docs and base\collect; when
    // one move fails, everything is moved back and false returned.
    static bool Replace(const std::string& base, const std::string& staging, std::string* error);
    static bool WriteFile(const std::string& path, const std::string& bytes);
};
