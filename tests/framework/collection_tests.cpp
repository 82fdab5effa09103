/*
 * Checks lists, typed pointer containers, string arrays and string maps: position-based traversal
 * and removal, array growth and shifting, and map overwrite, case-sensitive lookup, removal and
 * iteration.
 */
#include <gtest/gtest.h>
#include "framework.h"
#include <set>

TEST(CollectionTest, ListPositionsAndRemoval) {
    CStringList l;
    l.AddTail("b");
    l.AddHead("a");
    POSITION posC = l.AddTail("c");
    // Inserts before the position AddTail returned, so "bb" lands between "b" and "c".
    l.InsertBefore(posC, "bb");
    ASSERT_EQ(l.GetCount(), 4);
    CString seen;
    // GetNext returns the element at pos and moves pos on, leaving it null after the tail.
    for (POSITION pos = l.GetHeadPosition(); pos;) seen += l.GetNext(pos) + ",";
    EXPECT_EQ(seen, "a,b,bb,c,");
    l.RemoveAt(l.Find("bb"));
    EXPECT_EQ(l.RemoveHead(), "a");
    EXPECT_EQ(l.RemoveTail(), "c");
    EXPECT_EQ(l.GetHead(), "b");
    EXPECT_EQ(l.GetTail(), "b");
    l.RemoveAll();
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(l.GetHeadPosition(), nullptr);
}

TEST(CollectionTest, TypedPointerListAndArray) {
    int a = 1, b = 2;
    CTypedPtrList<CPtrList, int*> l;
    l.AddTail(&a);
    l.AddTail(&b);
    POSITION pos = l.GetTailPosition();
    EXPECT_EQ(l.GetPrev(pos), &b);
    // Walking back from the tail leaves pos null once the head is passed.
    EXPECT_EQ(l.GetPrev(pos), &a);
    EXPECT_EQ(pos, nullptr);

    CTypedPtrArray<CPtrArray, int*> arr;
    arr.Add(&a);
    arr.Add(&b);
    EXPECT_EQ(*arr[1], 2);
    CStringArray s;
    // Setting index 3 of an empty array grows it to four elements, with indices 0 to 2 empty.
    s.SetAtGrow(3, "x");
    EXPECT_EQ(s.GetSize(), 4);
    s.InsertAt(0, "first");
    // Before this call the array holds first, "", "", "", x; removing two from index 1 leaves
    // first, "", x.
    s.RemoveAt(1, 2);
    EXPECT_EQ(s.GetSize(), 3);
    EXPECT_EQ(s[0], "first");
    EXPECT_EQ(s[2], "x");
}

TEST(CollectionTest, StringMapLookupAndIteration) {
    CMapStringToString m(10);
    // The table size is set before any key is added.
    m.InitHashTable(17);
    EXPECT_EQ(m.GetHashTableSize(), 17u);
    EXPECT_EQ(m.GetStartPosition(), nullptr);
    for (int i = 0; i < 100; ++i) {
        CString k;
        k.Format("key%d", i);
        m[k] = k + "v";
    }
    // Overwrites an existing key, so the count stays at 100.
    m.SetAt("key7", "seven");
    EXPECT_EQ(m.GetCount(), 100);
    CString v;
    ASSERT_TRUE(m.Lookup("key7", v));
    EXPECT_EQ(v, "seven");
    // Keys compare case-sensitively.
    EXPECT_FALSE(m.Lookup("KEY7", v));
    EXPECT_TRUE(m.RemoveKey("key8"));
    EXPECT_FALSE(m.RemoveKey("key8"));
    std::set<std::string> keys;
    CString key, val;
    for (POSITION pos = m.GetStartPosition(); pos;) {
        m.GetNextAssoc(pos, key, val);
        keys.insert(key.str());
    }
    EXPECT_EQ(keys.size(), 99u);
    EXPECT_EQ(keys.count("key8"), 0u);
}
