// The benchmark runs small: a generated collection, and request texts through the wrapper.
#include <gtest/gtest.h>
#include <windows.h>
#include <regex>
#include "KitFixture.h"

namespace {

// Returns kittest::RunProgram's result for searchbench.exe, which the tests read as the exit code:
// 0 for a clean run, 1 when a request fails or the index is refused, and 2 for bad arguments. The
// printed text goes to *out.
int RunCapture(const std::string& args, std::string* out) { return kittest::RunProgram("searchbench.exe", args, out); }

// Each request kind prints its median and minimum in microseconds, then what it found.
void ExpectFigures(const std::string& out, int documents)
{
    // Each of the twelve labels must be followed by two whole numbers and then exactly three
    // spaces before what the request found. A missing label, or one printed without both figures,
    // fails with the whole output attached.
    for (const char* request :
         {"5307 document count", "5301 first page, frequent word", "5301 first page, mid-frequency word",
          "5301 first page, rare word", "5301 first page, two words AND", "5301 first page, NEAR/8",
          "5301 first page, phrase", "5301 first page, filter AND word", "5304 word prefix",
          "5304 word prefix, frequent", "5305 pages with hits", "5250 hit list"})
        EXPECT_TRUE(std::regex_search(out, std::regex(std::string(request) + " +\\d+ +\\d+   "))) << request << "\n" << out;
    // The word is searched for in the whole output, so a row ending in "(the request failed)", as
    // in the wrapper test, would fail this check.
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    // The count row's found-text must begin with the number of documents asked for: with --docs 60
    // it reads the label, two figures, three spaces, then "60 documents".
    EXPECT_TRUE(std::regex_search(out, std::regex("5307 document count +\\d+ +\\d+   " + std::to_string(documents) +
                                                  " documents")))
        << out;
    EXPECT_NE(out.find("index size: "), std::string::npos);
    EXPECT_NE(out.find("build time: "), std::string::npos);
}

TEST(SearchBenchTest, GeneratedCollectionPrintsItsFigures)
{
    std::string out;
    ASSERT_EQ(RunCapture("--docs 60 --words 150 --runs 1", &out), 0) << out;
    // Only the document count repeats the option; the word count may be any number.
    EXPECT_TRUE(std::regex_search(out, std::regex("collection: 60 documents, \\d+ words"))) << out;
    ExpectFigures(out, 60);
}

// The same documents as sources in a folder, built by mkcoll from the folder: the same counts.
TEST(SearchBenchTest, SourcesFolderBuiltByMkcoll)
{
    const std::string root = kittest::MakeTempRoot("benchsrc");
    std::string generated, out;
    // The reference run takes the same --docs and --words, so its found-texts can be compared line
    // by line with the folder-built run below.
    ASSERT_EQ(RunCapture("--docs 40 --words 120 --runs 1", &generated), 0) << generated;
    // --sources names where the documents are written and --keep names the library folder. Both
    // sit under root, so RemoveTree clears them, and each path is quoted so spaces in the
    // temporary root survive the command line.
    ASSERT_EQ(RunCapture("--docs 40 --words 120 --runs 2 --sources \"" + root + "\\src\" --keep \"" + root + "\\lib\"",
                         &out),
              0)
        << out;
    EXPECT_NE(out.find("sources: 40 documents written to "), std::string::npos) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("build time: [0-9.]+ s with mkcoll.exe from the folder"))) << out;
    ExpectFigures(out, 40);
    // What each request found agrees with the collection built in the benchmark's own process.
    auto found = [](const std::string& text) {
        std::vector<std::string> notes;
        // Group 1 takes the label, a 5 and three digits, up to the padding before the figures;
        // group 2 takes the found-text after the three spaces. The timings are left out because
        // they differ between runs.
        std::regex line("\\n  (5\\d\\d\\d [^\\n]*?) +\\d+ +\\d+   ([^\\n]*)");
        for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
            notes.push_back((*it)[1].str() + ": " + (*it)[2].str());
        return notes;
    };
    // The vectors are equal only with the same labels in the same order and the same found-texts.
    EXPECT_EQ(found(out), found(generated));
    // There must be twelve notes, one per label ExpectFigures checks, so the two runs cannot both
    // drop the same row unnoticed.
    EXPECT_EQ(found(out).size(), 12u);
    // The file for document 39 must start with this header line; == 0 means it was found at offset
    // 0.
    EXPECT_TRUE(kittest::ReadBytes(root + "\\src\\doc00039.txt").find("DocumentNumber: KW-00039\n") == 0);
    kittest::RemoveTree(root);
}

TEST(SearchBenchTest, RequestTextsThroughTheWrapper)
{
    const std::string root = kittest::MakeTempRoot("bench");
    std::string error;
    ASSERT_TRUE(kittest::BuildCollection(root, "kit", 3, kittest::TestSources(), &error)) << error;
    ASSERT_TRUE(kittest::BuildCollection(root, "old", 2, {{"zeta", "\nOil for the old pump.\n"}}, &error)) << error;
    const std::string queries = root + "\\queries.txt";
    // The file mixes CRLF and LF endings and holds a blank line, so the reader must cope with
    // both. Each non-blank line is one semicolon-separated request text, which is echoed in its
    // output row.
    ASSERT_TRUE(kittest::WriteText(queries,
                                   "5307;1;kit;;MISC;HTML;0;1000;0;\r\n"
                                   "\r\n"
                                   "5301;1;kit;;MISC;HTML;1;100;2;VdkVgwKey;Score;Score desc;(<MANY>radiator)\n"
                                   "5307;1;old;;MISC;HTML;0;1000;0;\n"
                                   "5302;1;kit;;MISC;HTML;0;1000;0;\n"));
    std::string out;
    // The run ends with 1 while the failed 5302 request is listed next to the rows that succeeded.
    EXPECT_EQ(RunCapture("--root \"" + root + "\" --collection kit --queries \"" + queries + "\" --runs 2", &out), 1);
    // "4;" for the count of kit; the three radiator rows; "1;" for old through the 2.x wrapper.
    EXPECT_TRUE(std::regex_search(out, std::regex("\\n +\\d+ +\\d+ +2  5307;1;kit;"))) << out;
    std::smatch m;
    // Each row here is the two figures, then the found number, two spaces and the echoed request
    // text. The radiator row's found number is captured to compare it with 100.
    ASSERT_TRUE(std::regex_search(out, m, std::regex("\\n +\\d+ +\\d+ +(\\d+)  5301;1;kit;"))) << out;
    EXPECT_GT(std::stoi(m[1]), 100);
    EXPECT_TRUE(std::regex_search(out, std::regex("\\n +\\d+ +\\d+ +2  5307;1;old;"))) << out;
    // The failed request is echoed whole, followed by " (the request failed)", with no figures
    // before it.
    EXPECT_NE(out.find("5302;1;kit;;MISC;HTML;0;1000;0; (the request failed)"), std::string::npos) << out;

    // An index of the first format is named for what it needs: a new build.
    const std::string index = root + "\\collect\\kit\\collect\\index.dat";
    std::string bytes = kittest::ReadBytes(index);
    ASSERT_GT(bytes.size(), 8u);
    // Both spans are eight bytes long, so the file keeps its length and only the opening tag
    // changes.
    bytes.replace(0, 8, "TKINDEX1");
    ASSERT_TRUE(kittest::WriteText(index, bytes));
    // The same queries against the altered index end with 1 and print the hint to rebuild.
    EXPECT_EQ(RunCapture("--root \"" + root + "\" --collection kit --queries \"" + queries + "\" --runs 1", &out), 1);
    EXPECT_NE(out.find("build the collection again with mkcoll.exe"), std::string::npos) << out;
    kittest::RemoveTree(root);

    // Arguments naming root x and queries y, with no collection, give exit code 2, which is kept
    // apart from the 1 of a failed request.
    EXPECT_EQ(RunCapture("--root x --queries y", &out), 2);
}

}  // namespace
