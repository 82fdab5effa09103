// A small local library for the search tests: collections built from text sources below a
// temporary root (with the kit tests' helpers), and a runner for the console programs.
#pragma once
#include <string>
#include <vector>

struct FixtureDocument {
    std::string name;     // file name without extension
    std::string header;   // "Field: value" lines
    std::string body;     // pages separated by form feeds
};

class SearchFixture {
public:
    // A fresh root below the temporary folder, named after the tag and this process.
    explicit SearchFixture(const std::string& tag);
    ~SearchFixture();
    SearchFixture(const SearchFixture&) = delete;
    SearchFixture& operator=(const SearchFixture&) = delete;

    // Builds the collection DIR with the kit version (3 or 2); false with the reason.
    bool Build(int kit, const std::string& dir, const std::vector<FixtureDocument>& docs, std::string* error);
    const std::string& Root() const { return m_root; }   // Windows path, no trailing "\"

    // The build's bin folder (beside the test's own folder).
    static std::string BinFolder();
    // Runs a program with the command line; its exit code, what it wrote to standard output and
    // (separately when errors is given, else together with it) to standard error.
    static int Run(const std::string& commandLine, std::string* output, std::string* errors = nullptr);

private:
    std::string m_root;
};
