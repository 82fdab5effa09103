/*
 * Loads CSH.dll from the build's bin folder and calls its export with ordinal 2 while the
 * TESS_CSH_LOG variable names a log file. The test expects a help file path to return 1 and be
 * logged, and a null path to return 0 and log nothing.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <fstream>
#include <string>

#include "pdffixture.h"

TEST(ContextHelp, EntryTwoTakesTheHelpFile) {
    std::string dir = testpdf::MakeTempFolder("tess-csh");
    std::string log = dir + "\\csh.log";
    SetEnvironmentVariableA("TESS_CSH_LOG", log.c_str());
    HMODULE csh = LoadLibraryA((testpdf::BinFolder() + "\\CSH.dll").c_str());
    ASSERT_TRUE(csh);
    using Entry2 = int(__cdecl*)(const char*, int);
    // MAKEINTRESOURCEA(2) makes GetProcAddress look the export up by ordinal 2, not by name.
    auto entry = reinterpret_cast<Entry2>(GetProcAddress(csh, MAKEINTRESOURCEA(2)));
    ASSERT_TRUE(entry);
    EXPECT_EQ(1, entry("C:\\Tessarin\\Help\\English\\Tessarin.hlp", 1));
    EXPECT_EQ(0, entry(nullptr, 1));
    FreeLibrary(csh);
    SetEnvironmentVariableA("TESS_CSH_LOG", nullptr);

    std::ifstream in(log);
    std::string line, all;
    while (std::getline(in, line)) all += line + "|";
    EXPECT_EQ("1 C:\\Tessarin\\Help\\English\\Tessarin.hlp|", all);
    in.close();
    testpdf::RemoveFolder(dir);
}
