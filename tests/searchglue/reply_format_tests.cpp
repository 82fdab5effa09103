// The reply formatter and the pure pieces of result gathering: page tables and word lists.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Formatter.h"
#include "PageMap.h"
#include "WordList.h"

namespace {

std::string text(const Formatter& f)
{
    return std::string(f.buffer(), size_t(f.length()));
}

TEST(Formatter, HtmlRowsCellsCountAndEnd)
{
    Formatter f(Formatter::MODE_HTML);
    ASSERT_EQ(0, f.initHeader());
    EXPECT_EQ(0, f.addCount(2));
    EXPECT_EQ(0, f.beginRow());
    EXPECT_EQ(0, f.addText("guide", "CollectionName"));
    EXPECT_EQ(0, f.addText("a<b>;c", "DocumentTitle"));   // written as it stands
    EXPECT_EQ(0, f.addNumber(-42, "Occs"));
    EXPECT_EQ(0, f.endRow());
    EXPECT_EQ(0, f.endTable());
    EXPECT_EQ("2;<TR><TD>guide</TD>\r\n<TD>a<b>;c</TD>\r\n<TD>-42</TD>\r\n</TR>\r\n</TABLE>\r\n", text(f));
    EXPECT_EQ('\0', f.buffer()[f.length()]);
}

TEST(Formatter, EmptyResultIsCountAndEnd)
{
    Formatter f(Formatter::MODE_HTML);
    ASSERT_EQ(0, f.initHeader());
    f.addCount(0);
    f.endTable();
    EXPECT_EQ("0;</TABLE>\r\n", text(f));
}

TEST(Formatter, PlainModeWritesTextsOnly)
{
    Formatter f(Formatter::MODE_PLAIN);
    ASSERT_EQ(0, f.initHeader());
    EXPECT_EQ(0, f.addCount(7));
    EXPECT_EQ(0, f.beginRow());
    EXPECT_EQ(0, f.addText("<XML>\n", "Highlight"));
    EXPECT_EQ(0, f.addNumber(-3, "n"));
    EXPECT_EQ(0, f.endRow());
    EXPECT_EQ(0, f.endTable());
    EXPECT_EQ("<XML>\n-3", text(f));
}

TEST(Formatter, GrowsInWholeClearedChunksAndStaysTerminated)
{
    Formatter f(Formatter::MODE_PLAIN);
    ASSERT_EQ(0, f.initHeader());
    EXPECT_EQ(512, f.capacity());
    EXPECT_EQ(0, f.grow(0));
    EXPECT_EQ(512, f.capacity());
    EXPECT_EQ(0, f.grow(511));   // one byte stays free for the terminating zero
    EXPECT_EQ(512, f.capacity());
    EXPECT_EQ(0, f.grow(512));
    EXPECT_EQ(1024, f.capacity());

    Formatter g(Formatter::MODE_PLAIN);
    ASSERT_EQ(0, g.initHeader());
    std::string big(5000, 'x');
    ASSERT_EQ(0, g.addText(big.c_str(), "t"));
    EXPECT_EQ(10 * 512, g.capacity());
    EXPECT_EQ(5000, g.length());
    EXPECT_EQ(big, std::string(g.buffer()));
    for (int i = 5000; i < g.capacity(); ++i)
        ASSERT_EQ('\0', g.buffer()[i]) << i;
}

TEST(Formatter, NoMemoryLeavesTheBufferAsItWas)
{
    Formatter f(Formatter::MODE_HTML);
    ASSERT_EQ(0, f.initHeader());
    f.addText("kept", "c");
    const std::string before = text(f);
    EXPECT_EQ(-5, f.grow(0x7FFFFFF0));
    EXPECT_EQ(before, text(f));
    EXPECT_EQ(512, f.capacity());
}

TEST(Formatter, InitHeaderStartsAgain)
{
    Formatter f(Formatter::MODE_HTML);
    ASSERT_EQ(0, f.initHeader());
    f.addText(std::string(2000, 'y').c_str(), "c");
    ASSERT_EQ(0, f.initHeader());
    EXPECT_EQ(0, f.length());
    EXPECT_EQ(512, f.capacity());
    EXPECT_STREQ("", f.buffer());
}

std::string counts(std::initializer_list<int> pages)
{
    std::string bytes;
    for (int n : pages) {
        bytes += char(n & 0xFF);
        bytes += char((n >> 8) & 0xFF);
    }
    return bytes;
}

TEST(PageMap, LocatesOffsetsOnPages)
{
    // Pages of 3, 0, 300 and 2 words: 305 in all.
    const std::string map = counts({3, 0, 300, 2});
    PageMap pages;
    ASSERT_TRUE(pages.Load(map.data(), int(map.size())));
    EXPECT_EQ(4, pages.Pages());
    EXPECT_EQ(305u, pages.Total());
    struct { uint32_t offset; int page; uint32_t position; } cases[] = {
        {0, 1, 0}, {2, 1, 2}, {3, 3, 0},   // the empty page 2 holds no offset
        {302, 3, 299}, {303, 4, 0}, {304, 4, 1},
        {305, 0, 0}, {100000, 0, 0},       // the total and beyond lie on no page
    };
    for (const auto& c : cases) {
        uint32_t position = 12345;
        EXPECT_EQ(c.page, pages.Locate(c.offset, &position)) << c.offset;
        if (c.page) {
            EXPECT_EQ(c.position, position) << c.offset;
        }
    }
}

TEST(PageMap, EmptyOrOddMaps)
{
    PageMap pages;
    ASSERT_TRUE(pages.Load(nullptr, 0));
    EXPECT_EQ(0, pages.Pages());
    EXPECT_EQ(0, pages.Locate(0, nullptr));

    const char odd[] = {5, 0, 9};   // the odd last byte is no page
    ASSERT_TRUE(pages.Load(odd, 3));
    EXPECT_EQ(1, pages.Pages());
    EXPECT_EQ(5u, pages.Total());
}

TEST(WordList, MergesAndKeepsByteOrder)
{
    WordList words;
    for (const char* w : {"engine", "Engine", "brake", "engine", "ENGINE", "Zeta", "brake", "engine"})
        ASSERT_TRUE(words.Add(w));
    const std::pair<const char*, int> expected[] = {
        {"ENGINE", 1}, {"Engine", 1}, {"Zeta", 1}, {"brake", 2}, {"engine", 3}};
    ASSERT_EQ(5, words.Count());
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(expected[i].first, words.At(i).word);
        EXPECT_EQ(expected[i].second, words.At(i).count);
    }
}

// A kit hands a spelling out at the same address hit after hit; the list counts words by their
// text all the same, when an address later holds another word or a longer one.
TEST(WordList, CountsByTextWhateverTheAddress)
{
    WordList words;
    char buffer[160] = "engine";
    ASSERT_TRUE(words.Add(buffer));
    ASSERT_TRUE(words.Add(buffer));
    strcpy(buffer, "brake");
    ASSERT_TRUE(words.Add(buffer));
    strcpy(buffer, "engines");
    ASSERT_TRUE(words.Add(buffer));
    strcpy(buffer, "engine");
    ASSERT_TRUE(words.Add(buffer));
    const std::string other = "engine";
    ASSERT_TRUE(words.Add(other.c_str()));
    std::string longWord(150, 'q');
    ASSERT_TRUE(words.Add(longWord.c_str()));
    longWord[120] = 'x';   // beyond the 99 bytes kept: the same word
    ASSERT_TRUE(words.Add(longWord.c_str()));
    longWord[20] = 'x';
    ASSERT_TRUE(words.Add(longWord.c_str()));
    const std::pair<std::string, int> expected[] = {
        {"brake", 1}, {"engine", 4}, {"engines", 1}, {std::string(99, 'q'), 2},
        {std::string(20, 'q') + "x" + std::string(78, 'q'), 1}};
    ASSERT_EQ(5, words.Count());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(expected[i].first, words.At(i).word);
        EXPECT_EQ(expected[i].second, words.At(i).count);
    }
}

// A result's hit list: hits in a row at one address are counted together, every other hit by
// its text, wherever it lies.
TEST(WordList, CountsAHitListHitByHit)
{
    struct Node {
        const Node* next;
        const char* word;
    };
    const char engine[] = "engine", engineAgain[] = "engine", brake[] = "brake";
    const char* spelled[] = {engine, engine, brake, engine, engineAgain, engineAgain, brake, brake, brake};
    Node nodes[9];
    for (int i = 0; i < 9; ++i) nodes[i] = Node{i + 1 < 9 ? &nodes[i + 1] : nullptr, spelled[i]};
    WordList words;
    ASSERT_TRUE(words.AddHits(&nodes[0]));
    ASSERT_TRUE(words.AddHits(static_cast<const Node*>(nullptr)));
    ASSERT_EQ(2, words.Count());
    EXPECT_STREQ("brake", words.At(0).word);
    EXPECT_EQ(4, words.At(0).count);
    EXPECT_STREQ("engine", words.At(1).word);
    EXPECT_EQ(5, words.At(1).count);
}

// The table by address grows with the addresses a request brings and is begun again at its
// bound; across both every address keeps counting its own word, and a place taken over by
// another word is counted by its text.
TEST(WordList, ManyAddressesKeepCountingTheirOwnWordAsTheTableGrowsAndBeginsAgain)
{
    const int kAddresses = 50000, kWords = 7, kRounds = 3;
    std::vector<std::string> texts(kAddresses);
    for (int i = 0; i < kAddresses; ++i) texts[i] = "word" + std::to_string(i % kWords) + std::string(20, 'x');
    WordList words;
    for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < kAddresses; ++i) ASSERT_TRUE(words.Add(texts[size_t(i)].c_str()));
    texts[3][4] = '1';   // "word3…" now reads "word1…" at the same address
    ASSERT_TRUE(words.Add(texts[3].c_str()));
    ASSERT_EQ(kWords, words.Count());
    for (int w = 0; w < kWords; ++w) {
        const int atStart = (kAddresses - w + kWords - 1) / kWords;
        EXPECT_EQ(atStart * kRounds + (w == 1 ? 1 : 0), words.At(w).count) << w;
    }
}

TEST(WordList, LongWordIsCutToItsArray)
{
    WordList words;
    std::string longWord(150, 'q');
    ASSERT_TRUE(words.Add(longWord.c_str()));
    EXPECT_EQ(99u, strlen(words.At(0).word));
}

} // namespace
