/*
 * Exercises disk and memory files: how a failed open is reported by return value or by a thrown
 * exception, writing, seeking and reading a temporary file, and a memory file that grows, hands
 * over its buffer, or refuses to grow past a buffer it was given.
 */
#include <gtest/gtest.h>
#include "framework.h"

TEST(FileTest, OpenFailureMapsCause) {
    CFile f;
    CFileException e;
    // A missing folder gives badPath; a missing file in an existing folder gives fileNotFound,
    // with the system error code kept.
    EXPECT_FALSE(f.Open("C:\\no-such-folder-xyz\\file.txt", CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::badPath);
    EXPECT_FALSE(f.Open("C:\\no-such-file-xyz.txt", CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, ERROR_FILE_NOT_FOUND);
    char msg[256];
    EXPECT_TRUE(e.GetErrorMessage(msg, sizeof msg));
    // The error text names the file the open failed on.
    EXPECT_NE(strstr(msg, "no-such-file-xyz.txt"), nullptr);

    bool thrown = false;
    try {
        // The constructor form throws a CFileException pointer, which the catcher frees with
        // Delete.
        CFile g("C:\\no-such-file-xyz.txt", CFile::modeRead);
    } catch (CFileException* pe) {
        thrown = pe->m_cause == CFileException::fileNotFound;
        pe->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST(FileTest, WriteSeekReadRemove) {
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    strcat(path, "fwfiletest.bin");
    {
        // The block closes the file before it is opened again for reading.
        CFile f(path, CFile::modeCreate | CFile::modeWrite);
        f.Write("hello world", 11);
        EXPECT_EQ(f.GetLength(), 11u);
    }
    CFile f(path, CFile::modeRead | CFile::shareDenyNone);
    f.Seek(6, CFile::begin);
    char buf[16] = {};
    // Asks for 16 bytes from offset 6 and gets the 5 that remain; buf was zeroed, so it ends in a
    // terminator.
    EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(f.GetFileName(), "fwfiletest.bin");
    f.Close();
    CFile::Remove(path);
    EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
}

TEST(FileTest, MemFileGrowsAndDetaches) {
    // Starts small, so 400 bytes of writes force it to grow several times.
    CMemFile m(16);
    for (int i = 0; i < 100; ++i) m.Write(&i, sizeof i);
    EXPECT_EQ(m.GetLength(), 400u);
    // Offset 400 - 8 = 392 is the 99th int, whose value is 98.
    m.Seek(-8, CFile::end);
    int v = 0;
    m.Read(&v, sizeof v);
    EXPECT_EQ(v, 98);
    // After the read the position is 396, so -1000 would go before the start.
    EXPECT_THROW(m.Seek(-1000, CFile::current), CFileException*);
    BYTE* p = m.Detach();
    EXPECT_EQ(reinterpret_cast<int*>(p)[99], 99);
    // The detached buffer belongs to the caller and is freed with free; the file is then empty.
    free(p);
    EXPECT_EQ(m.GetLength(), 0u);

    BYTE fixed[4] = {1, 2, 3, 4};
    CMemFile attached(fixed, sizeof fixed);
    EXPECT_EQ(attached.GetLength(), 4u);
    attached.SeekToEnd();
    CMemoryException* thrown = nullptr;
    // A memory file over a caller's fixed buffer cannot grow, so writing past its end throws.
    try { attached.Write("x", 1); } catch (CMemoryException* e) { thrown = e; }
    ASSERT_NE(thrown, nullptr);
    thrown->Delete();
}
