/*
 * Runs the tessform.exe driver through RunDriver with one command line per case and checks its
 * exit code, standard output and standard error. An accepted command line exits 0, prints the
 * form's query and a newline, and writes nothing to standard error. A refused query exits 1 with
 * message 5190 at the start of standard error. A malformed command line exits 2 with the usage
 * text.
 */
#include <gtest/gtest.h>
#include "RequestTestSupport.h"

namespace {

TEST(FormDriver, PrintsTheFormsQueryForEachSetOfRows) {
    // Each case pairs a command line with its exact output: without --multi two rows join with
    // <SENTENCE>, --multi 0 gives AND and --multi 3 gives <PHRASE>, eng* gains a leading *, the
    // number A-12* becomes A 12*, a connector with no later row is dropped, and no arguments print
    // only the newline.
    struct Case { const char* args; const char* out; } cases[] = {
        {"--row1 text engine", "(<MANY>engine)\n"},
        {"--row1 text engine --row2 text oil", "(<MANY>engine <SENTENCE> <MANY>oil)\n"},
        {"--multi 0 --row1 text engine --row2 text oil", "(<MANY>engine AND <MANY>oil)\n"},
        {"--multi 3 --row1 text engine --row2 text oil", "(<MANY>engine <PHRASE> <MANY>oil)\n"},
        {"--near 120 --row1 text engine --conn12 NEAR --row2 text oil", "(<MANY>engine<NEAR/120> <MANY>oil)\n"},
        {"--row1 text engine --conn12 AND --row2 title manual",
         "(<MANY>engine AND <FILTER>(DocumentTitle <CONTAINS> manual))\n"},
        {"--near 12 --row1 text engine --conn12 NEAR --row2 text oil", "(<MANY>engine<NEAR/12> <MANY>oil)\n"},
        {"--row1 text eng*", "(*<MANY>eng*)\n"},
        {"--row1 number A-12* --conn23 OR --row3 title guide",
         "(<FILTER>(DocumentNumber <CONTAINS> A 12*) OR <FILTER>(DocumentTitle <CONTAINS> guide))\n"},
        {"--row4 text pump --conn34 OR", "(<MANY>pump)\n"},
        {"--filter \"<FILTER>(ProductName <CONTAINS> Router)\" --row1 title guide",
         "((<FILTER>(DocumentTitle <CONTAINS> guide)) <AND> <FILTER>(ProductName <CONTAINS> Router))\n"},
        {"", "\n"},
    };
    // The arguments are streamed into every expectation, so a failure names the case that broke.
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
    // find must return 0, not merely some position, so standard error has to begin with the
    // message.
    EXPECT_EQ(0u, refused.err.find("message 5190: These search terms cannot be searched")) << refused.err;

    // Each of these is a usage error: a row without a value or with an unknown field, an unknown
    // connector, a missing or non-numeric --multi or one of 9 or -1, a --near that is missing,
    // empty, four digits or holds letters, an unknown option and a bare word.
    for (const char* args : {"--row1 text", "--row1 body engine", "--conn12 XOR", "--multi", "--multi x", "--multi 9",
                             "--multi -1", "--near", "--near abc", "--near 8x", "--near 1234", "--near \"\"", "--bogus",
                             "engine"}) {
        ProcessRun run = RunDriver("tessform.exe", args);
        EXPECT_EQ(2u, run.exitCode) << args;
        // Unlike the refused-query message, the usage text may stand anywhere in standard error.
        EXPECT_NE(std::string::npos, run.err.find("usage: tessform.exe [--multi N]")) << args;
    }
}

TEST(FormDriver, TheQueryLineAndTheCategoryDialogsFilter) {
    // Category names match without regard to case; values of one category are quoted with inner
    // quotes escaped and joined by <OR>, and each group is joined to the rows' query with <AND>.
    struct Case { const char* args; const char* out; } cases[] = {
        {"--line \"engine Full Text AND oil Full Text\"", "(<MANY>engine <SENTENCE> <MANY>oil)\n"},
        {"--line \"engine full text or manual title\"", "(<MANY>engine OR <FILTER>(DocumentTitle <CONTAINS> manual))\n"},
        {"--near 5 --line \"eng* full text near oil\"", "(*<MANY>eng*<NEAR/5> <MANY>oil)\n"},
        // The line replaces the rows.
        {"--row1 text pump --line \"valve\"", "(<MANY>valve)\n"},
        {"--line \"\"", "\n"},
        {"--categories Product=A,product=B,Type=C --row1 text engine",
         "((<MANY>engine) <AND> (<FILTER>(ProductName <CONTAINS> \"A\") <OR> <FILTER>(ProductName <CONTAINS> \"B\")) "
         "<AND> (<FILTER>(DocumentType <CONTAINS> \"C\")))\n"},
        {"--row1 text impeller --conn12 OR --row2 text gasket --categories Product=Rotor",
         "((<MANY>impeller OR <MANY>gasket) <AND> (<FILTER>(ProductName <CONTAINS> \"Rotor\")))\n"},
        {"--line \"impeller full text OR gasket full text\" --categories Product=Rotor",
         "((<MANY>impeller OR <MANY>gasket) <AND> (<FILTER>(ProductName <CONTAINS> \"Rotor\")))\n"},
        // Arrivals A, B, C stand as A, C, B, as in the dialog.
        {"--categories Function=A,Function=B,Function=C",
         "((<FILTER>(DocumentFunction <CONTAINS> \"A\") <OR> <FILTER>(DocumentFunction <CONTAINS> \"C\") <OR> "
         "<FILTER>(DocumentFunction <CONTAINS> \"B\")))\n"},
        {"--categories \"Type=say \\\"hi\\\"\" --line \"manual title\"",
         "((<FILTER>(DocumentTitle <CONTAINS> manual)) <AND> (<FILTER>(DocumentType <CONTAINS> \"say \\\"hi\\\"\")))\n"},
    };
    for (const Case& c : cases) {
        ProcessRun run = RunDriver("tessform.exe", c.args);
        EXPECT_EQ(0u, run.exitCode) << c.args;
        EXPECT_EQ(std::string(c.out), run.out) << c.args;
        EXPECT_EQ(std::string(), run.err) << c.args;
    }

    ProcessRun refused = RunDriver("tessform.exe", "--line \"valve() full text\"");
    EXPECT_EQ(1u, refused.exitCode);
    EXPECT_EQ(0u, refused.err.find("message 5190: ")) << refused.err;
    // An unknown category, an empty value, a missing '=' and categories given together with
    // --filter are all rejected as usage errors.
    for (const char* args : {"--line", "--categories", "--categories Colour=red", "--categories Product=",
                             "--categories Product", "--categories Product=A --filter x"}) {
        ProcessRun run = RunDriver("tessform.exe", args);
        EXPECT_EQ(2u, run.exitCode) << args;
        EXPECT_NE(std::string::npos, run.err.find("usage: tessform.exe")) << args;
    }
}

} // namespace
