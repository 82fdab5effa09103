/*
 * Checks string slicing, searching, trimming, replacing, case changes, formatting and direct
 * buffer access, including how out-of-range indexes are clamped.
 */
#include <gtest/gtest.h>
#include "framework.h"

TEST(CStringTest, SlicingAndSearching) {
    CString s("C:\\Viewer\\AcroRd32.exe");
    // The backslashes sit at 2 and 9, "Acro" starts at 10, and the string is 22 long with 'x' at
    // 20.
    EXPECT_EQ(s.ReverseFind('\\'), 9);
    EXPECT_EQ(s.Mid(10), "AcroRd32.exe");
    EXPECT_EQ(s.Left(2), "C:");
    EXPECT_EQ(s.Right(3), "exe");
    // Counts past the end are clamped: Left gives the whole string and Mid an empty one.
    EXPECT_EQ(s.Left(99), s);
    EXPECT_EQ(s.Mid(99), "");
    EXPECT_EQ(s.Mid(3, 6), "Viewer");
    EXPECT_EQ(s.Find("Acro"), 10);
    EXPECT_EQ(s.Find('x', 20), 20);
    EXPECT_EQ(s.Find('q'), -1);
    EXPECT_EQ(s.Find('C', 100), -1);
    EXPECT_EQ(s.FindOneOf(".\\"), 2);
    EXPECT_EQ(s.SpanExcluding("\\"), "C:");
    EXPECT_EQ(CString("123abc").SpanIncluding("0123456789"), "123");
}

TEST(CStringTest, EditingAndCase) {
    CString s("  Hello World \t");
    s.TrimLeft();
    s.TrimRight();
    EXPECT_EQ(s, "Hello World");
    EXPECT_EQ(s.Replace("o", "0"), 2);
    EXPECT_EQ(s, "Hell0 W0rld");
    // Returns how many characters it removed, leaving "Hell Wrld".
    EXPECT_EQ(s.Remove('0'), 2);
    s.MakeUpper();
    EXPECT_EQ(s, "HELL WRLD");
    s.MakeLower();
    EXPECT_EQ(s, "hell wrld");
    s.Insert(4, 'o');
    s.Delete(0, 1);
    EXPECT_EQ(s, "ello wrld");
    EXPECT_EQ(s.CompareNoCase("ELLO WRLD"), 0);
    CString t("xxabcxx");
    // The char overload trims that one character; the string overload trims any character in the
    // set.
    t.TrimLeft('x');
    t.TrimRight("x");
    EXPECT_EQ(t, "abc");
}

TEST(CStringTest, FormatAndBuffer) {
    CString s;
    // Width 5 with zero padding turns 3.5 into 003.5.
    s.Format("%s=%d;%05.1f", "a", 42, 3.5);
    EXPECT_EQ(s, "a=42;003.5");
    CString big;
    // Longer than any small fixed buffer, so Format must size its result from the output.
    big.Format("%s", std::string(5000, 'z').c_str());
    EXPECT_EQ(big.GetLength(), 5000);

    CString b;
    char* p = b.GetBuffer(16);
    strcpy(p, "abc");
    // With no argument, the length is taken from the terminator strcpy wrote.
    b.ReleaseBuffer();
    EXPECT_EQ(b.GetLength(), 3);
    EXPECT_EQ(b, "abc");
    p = b.GetBuffer(10);
    memcpy(p, "0123456789", 10);
    // memcpy writes no terminator, so the length is given and the rest is dropped.
    b.ReleaseBuffer(4);
    EXPECT_EQ(b, "0123");

    CString r;
    const char* args[] = {"one", "two"};
    // %1 and %2 take the arguments by number; a lone % at the end stays as it is.
    AfxFormatStrings(r, "%2 then %1, 100%", args, 2);
    EXPECT_EQ(r, "two then one, 100%");
}
