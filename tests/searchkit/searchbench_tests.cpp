// The benchmark runs small: a generated collection, and request texts through the wrapper.
#include <gtest/gtest.h>
#include <windows.h>
#include <regex>
#include "KitFixture.h"

namespace {

int RunCapture(const std::string& args, std::string* out) { return kittest::RunProgram("searchbench.exe", args, out); }

TEST(SearchBenchTest, GeneratedCollectionPrintsItsFigures)
{
    std::string out;
    ASSERT_EQ(RunCapture("--docs 60 --words 150 --runs 1", &out), 0) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("collection: 60 documents, \\d+ words"))) << out;
    EXPECT_NE(out.find("index size: "), std::string::npos);
    EXPECT_NE(out.find("build time: "), std::string::npos);
    for (const char* request : {"5307 document count", "5301 first page by score, one word",
                                "5301 first page by score, two words AND", "5301 first page by score, phrase",
                                "5304 word prefix", "5305 pages with hits", "5250 hit list"})
        EXPECT_TRUE(std::regex_search(out, std::regex(std::string(request) + " +\\d+ "))) << request << "\n" << out;
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("5307 document count +\\d+ +60 documents"))) << out;
}

TEST(SearchBenchTest, RequestTextsThroughTheWrapper)
{
    const std::string root = kittest::MakeTempRoot("bench");
    std::string error;
    ASSERT_TRUE(kittest::BuildCollection(root, "kit", 3, kittest::TestSources(), &error)) << error;
    ASSERT_TRUE(kittest::BuildCollection(root, "old", 2, {{"zeta", "\nOil for the old pump.\n"}}, &error)) << error;
    const std::string queries = root + "\\queries.txt";
    ASSERT_TRUE(kittest::WriteText(queries,
                                   "5307;1;kit;;MISC;HTML;0;1000;0;\r\n"
                                   "\r\n"
                                   "5301;1;kit;;MISC;HTML;1;100;2;VdkVgwKey;Score;Score desc;(<MANY>radiator)\n"
                                   "5307;1;old;;MISC;HTML;0;1000;0;\n"
                                   "5302;1;kit;;MISC;HTML;0;1000;0;\n"));
    std::string out;
    EXPECT_EQ(RunCapture("--root \"" + root + "\" --collection kit --queries \"" + queries + "\" --runs 2", &out), 1);
    // "4;" for the count of kit; the three radiator rows; "1;" for old through the 2.x wrapper.
    EXPECT_TRUE(std::regex_search(out, std::regex("\\n +\\d+ +\\d+ +2  5307;1;kit;"))) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("\\n +\\d+ +\\d+ +(\\d+)  5301;1;kit;"))) << out;
    EXPECT_GT(std::stoi(m[1]), 100);
    EXPECT_TRUE(std::regex_search(out, std::regex("\\n +\\d+ +\\d+ +2  5307;1;old;"))) << out;
    EXPECT_NE(out.find("5302;1;kit;;MISC;HTML;0;1000;0; (the request failed)"), std::string::npos) << out;
    kittest::RemoveTree(root);

    EXPECT_EQ(RunCapture("--root x --queries y", &out), 2);
}

}  // namespace
