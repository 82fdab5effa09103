#include <gtest/gtest.h>
#include "RequestTestSupport.h"

namespace {

TEST(FormDriver, PrintsTheFormsQueryForEachSetOfRows) {
    struct Case { const char* args; const char* out; } cases[] = {
        {"--row1 text engine", "(<MANY>engine)\n"},
        {"--row1 text engine --row2 text oil", "(<MANY>engine <SENTENCE> <MANY>oil)\n"},
        {"--multi 0 --row1 text engine --row2 text oil", "(<MANY>engine AND <MANY>oil)\n"},
        {"--row1 text engine --conn12 AND --row2 title manual",
         "(<MANY>engine AND <FILTER>(DocumentTitle <CONTAINS> manual))\n"},
        {"--near 12 --row1 text engine --conn12 NEAR --row2 text oil", "(<MANY>engine<NEAR/12> <MANY>oil)\n"},
        {"--row1 text eng*", "(*<MANY>eng*)\n"},
        {"--row1 number A-12* --conn23 OR --row3 title guide",
         "(<FILTER>(DocumentNumber <CONTAINS> A 12*) OR <FILTER>(DocumentTitle <CONTAINS> guide))\n"},
        {"--row4 text pump --conn34 OR", "(<MANY>pump)\n"},
        {"--filter \"<FILTER>(ProductName <CONTAINS> Router)\" --row1 title guide",
         "(<FILTER>(DocumentTitle <CONTAINS> guide) <AND> <FILTER>(ProductName <CONTAINS> Router))\n"},
        {"", "\n"},
    };
    for (const Case& c : cases) {
        ProcessRun run = RunDriver("tessform.exe", c.args);
        EXPECT_EQ(0u, run.exitCode) << c.args;
        EXPECT_EQ(std::string(c.out), run.out) << c.args;
        EXPECT_EQ(std::string(), run.err) << c.args;
    }
}

TEST(FormDriver, RefusedQueriesAndBadCommandLines) {
    ProcessRun refused = RunDriver("tessform.exe", "--row1 text \"valve()\"");
    EXPECT_EQ(1u, refused.exitCode);
    EXPECT_EQ(std::string(), refused.out);
    EXPECT_EQ(0u, refused.err.find("message 5190: These search terms cannot be searched")) << refused.err;

    for (const char* args : {"--row1 text", "--row1 body engine", "--conn12 XOR", "--multi", "--multi x", "--bogus",
                             "engine"}) {
        ProcessRun run = RunDriver("tessform.exe", args);
        EXPECT_EQ(2u, run.exitCode) << args;
        EXPECT_NE(std::string::npos, run.err.find("usage: tessform.exe [--multi N]")) << args;
    }
}

} // namespace
