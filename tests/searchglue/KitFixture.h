// A small local library for the search tests: text sources written to a temporary root and
// built into collections by mkcoll.exe from the build's bin folder.
#pragma once
#include <string>
#include <vector>

struct FixtureDocument {
    std::string name;     // file name without extension
    std::string header;   // "Field: value" lines
    std::string body;     // pages separated by form feeds
};

class KitFixture {
public:
    // A fresh root below the temporary folder, named after the tag and this process.
    explicit KitFixture(const std::string& tag);
    ~KitFixture();
    KitFixture(const KitFixture&) = delete;
    KitFixture& operator=(const KitFixture&) = delete;

    // Builds the collection DIR with the kit version (3 or 2); false with the builder's output.
    bool Build(int kit, const std::string& dir, const std::string& title,
               const std::vector<FixtureDocument>& docs, std::string* output);
    const std::string& Root() const { return m_root; }   // Windows path, no trailing "\"

    // The build's bin folder as a Windows path (from TESS_BIN), or "" when it is not set.
    static std::string BinFolder();
    // Runs a program with the command line; its exit code, what it wrote to standard output and
    // (separately when errors is given, else together with it) to standard error.
    static int Run(const std::string& commandLine, std::string* output, std::string* errors = nullptr);

private:
    std::string m_root;
};
