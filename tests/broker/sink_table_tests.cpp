// The shared sink table on its own: layout of the block, fitting, removal, damaged tables and
// entries that cannot be unmarshalled. Each test uses a table name of its own.
#include <gtest/gtest.h>
#include <cstring>
#include <thread>
#include <vector>
#include "SharedSinkTable.h"
#include "fwcom.h"

namespace {

// An object that counts its references.
class CountedObject : public IUnknown {
public:
    // Answers only IID_IUnknown, clearing the out pointer otherwise, and counts the reference it
    // hands out so refs shows what marshalling took.
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override {
        if (!InlineIsEqualGUID(iid, IID_IUnknown)) { *ppv = nullptr; return E_NOINTERFACE; }
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++refs); }
    // Never deletes, since the objects live on the stack; refs starting at 1 lets a test check
    // that a failed Add leaves the count where it began.
    STDMETHOD_(ULONG, Release)() override { return static_cast<ULONG>(--refs); }
    LONG refs = 1;
};

// The table's block as any process sees it.
class BlockView {
public:
    // Opens the table's mapping by name, as another process would, and maps 2048 bytes; if no
    // mapping by that name exists, Ok() is false. The tests read the block as a DWORD count of
    // used bytes at offset 0, then entries from offset 4, each a 16-byte header (process, thread,
    // cookie, packet length) followed by the packet.
    explicit BlockView(const std::string& name) {
        m_h = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
        if (m_h) m_p = static_cast<BYTE*>(MapViewOfFile(m_h, FILE_MAP_ALL_ACCESS, 0, 0, 2048));
    }
    ~BlockView() {
        if (m_p) UnmapViewOfFile(m_p);
        if (m_h) CloseHandle(m_h);
    }
    // memcpy because offsets follow packet lengths and need not be aligned; offsets are not
    // checked, so callers keep offset + 4 within 2048.
    DWORD Dword(DWORD offset) const { DWORD v; memcpy(&v, m_p + offset, 4); return v; }
    void SetDword(DWORD offset, DWORD v) { memcpy(m_p + offset, &v, 4); }
    DWORD Used() const { return Dword(0); }
    // Appends a raw entry whose packet is not a marshalled interface.
    void AppendJunk(DWORD length, BYTE fill = 0) {
        // Writes at 4 + used with zeroed process, thread and cookie; for example, used 0 and
        // length 40 fill bytes 4 to 59 and set used to 56.
        DWORD used = Used();
        DWORD header[4] = {0, 0, 0, length};
        memcpy(m_p + 4 + used, header, 16);
        memset(m_p + 4 + used + 16, fill, length);
        SetDword(0, used + 16 + length);
    }
    // Tests use this to show that removal and a refused Add leave every byte past the live entries
    // zero.
    bool ZeroFrom(DWORD offset) const {
        for (DWORD i = offset; i < 2048; ++i)
            if (m_p[i]) return false;
        return true;
    }
    bool Ok() const { return m_p != nullptr; }
private:
    HANDLE m_h = nullptr;
    BYTE* m_p = nullptr;
};

class SinkTableTest : public ::testing::Test {
protected:
    // COM needs an apartment before anything can be marshalled; the process id and a running
    // counter keep each test's mapping apart from other tests and other test processes.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        static int n = 0;
        name = "TessSinkTableTest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++n);
    }
    void TearDown() override { CoUninitialize(); }

    // The identities the walk meets, in order.
    static std::vector<IUnknown*> Walk(CSharedSinkTable& t) {
        std::vector<IUnknown*> seen;
        for (IUnknown* p = t.First(IID_IUnknown); p; p = t.Next(IID_IUnknown)) {
            seen.push_back(p);
            p->Release();
        }
        return seen;
    }

    std::string name;
};

TEST_F(SinkTableTest, FirstTableStartsEmptyLaterOnesJoinAndTheLastCloseDiscardsIt) {
    CountedObject a, b;
    {
        CSharedSinkTable t1;
        ASSERT_TRUE(t1.Create(name.c_str()));
        EXPECT_EQ(nullptr, t1.First(IID_IUnknown));
        BlockView block(name);
        ASSERT_TRUE(block.Ok());
        EXPECT_EQ(0u, block.Used());

        ASSERT_EQ(S_OK, t1.Add(&a, IID_IUnknown, 7));
        CSharedSinkTable t2;
        ASSERT_TRUE(t2.Create(name.c_str()));
        EXPECT_EQ(std::vector<IUnknown*>{&a}, Walk(t2));
        ASSERT_EQ(S_OK, t2.Add(&b, IID_IUnknown, 8));
        EXPECT_EQ((std::vector<IUnknown*>{&a, &b}), Walk(t1));

        // Entry layout: process, thread, cookie, length, packet.
        DWORD len0 = block.Dword(4 + 12);
        EXPECT_EQ(GetCurrentProcessId(), block.Dword(4));
        EXPECT_EQ(GetCurrentThreadId(), block.Dword(4 + 4));
        EXPECT_EQ(7u, block.Dword(4 + 8));
        EXPECT_GT(len0, 0u);
        EXPECT_EQ(8u, block.Dword(4 + 16 + len0 + 8));
        EXPECT_EQ(16 + len0 + 16 + block.Dword(4 + 16 + len0 + 12), block.Used());
        // Drops the references COM's stubs hold before the stack objects go out of scope.
        CoDisconnectObject(&a, 0);
        CoDisconnectObject(&b, 0);
    }
    CSharedSinkTable t3;
    ASSERT_TRUE(t3.Create(name.c_str()));
    EXPECT_EQ(0u, BlockView(name).Used());
}

TEST_F(SinkTableTest, EntryFitsExactlyAndOneByteMoreIsFull) {
    CSharedSinkTable t;
    ASSERT_TRUE(t.Create(name.c_str()));
    BlockView block(name);
    CountedObject probe;
    ASSERT_EQ(S_OK, t.Add(&probe, IID_IUnknown, 1));
    const DWORD packet = block.Dword(4 + 12);
    t.Remove(1);
    CoDisconnectObject(&probe, 0);
    ASSERT_EQ(0u, block.Used());

    // 4 + used + 16 + packet = 2048 exactly.
    const DWORD filler = 2044 - 16 - (16 + packet);
    block.AppendJunk(filler);
    CountedObject fits;
    EXPECT_EQ(S_OK, t.Add(&fits, IID_IUnknown, 2));
    EXPECT_EQ(2044u, block.Used());
    EXPECT_EQ(std::vector<IUnknown*>{&fits}, Walk(t));
    t.Remove(2);
    CoDisconnectObject(&fits, 0);
    EXPECT_EQ(16 + filler, block.Used());

    // One byte less room: nothing is written and the marshalled reference is given back.
    block.SetDword(0, 0);
    block.AppendJunk(filler + 1);
    CountedObject late;
    EXPECT_EQ(STG_E_MEDIUMFULL, t.Add(&late, IID_IUnknown, 3));
    EXPECT_EQ(16 + filler + 1, block.Used());
    // Bytes the removed entry once held past the junk must still be zero, so the refused Add wrote
    // nothing.
    EXPECT_TRUE(block.ZeroFrom(4 + 16 + filler + 1));
    EXPECT_EQ(1, late.refs);
}

TEST_F(SinkTableTest, RemoveTakesEveryEntryOfThisThreadWithTheCookieAndClosesUp) {
    CSharedSinkTable t;
    ASSERT_TRUE(t.Create(name.c_str()));
    BlockView block(name);
    CountedObject a, b, c;
    ASSERT_EQ(S_OK, t.Add(&a, IID_IUnknown, 1));
    ASSERT_EQ(S_OK, t.Add(&b, IID_IUnknown, 2));
    ASSERT_EQ(S_OK, t.Add(&a, IID_IUnknown, 1));   // the same sink advised twice
    ASSERT_EQ(S_OK, t.Add(&c, IID_IUnknown, 3));
    const DWORD full = block.Used();

    // No entry has cookie 9, and on the other thread cookie 2 does not match because the entry's
    // thread id differs, so neither call changes the used count.
    t.Remove(9);
    EXPECT_EQ(full, block.Used());
    std::thread other([&] { t.Remove(2); });
    other.join();
    EXPECT_EQ(full, block.Used());

    // Both entries of a carry cookie 1 on this thread, and both go; later entries move down and
    // the freed tail is zeroed.
    t.Remove(1);
    EXPECT_EQ((std::vector<IUnknown*>{&b, &c}), Walk(t));
    EXPECT_TRUE(block.ZeroFrom(4 + block.Used()));
    t.Remove(2);
    EXPECT_EQ(std::vector<IUnknown*>{&c}, Walk(t));
    // After the removals c is the first entry, so its cookie is at 4 + 8.
    EXPECT_EQ(3u, block.Dword(4 + 8));
    t.Remove(3);
    EXPECT_EQ(0u, block.Used());
    EXPECT_TRUE(block.ZeroFrom(4));
    for (CountedObject* o : {&a, &b, &c}) CoDisconnectObject(o, 0);
}

TEST_F(SinkTableTest, EntriesThatCannotBeUnmarshalledArePassedOver) {
    CSharedSinkTable t;
    ASSERT_TRUE(t.Create(name.c_str()));
    BlockView block(name);
    CountedObject gone, a, b;
    block.AppendJunk(40, 0x5a);
    ASSERT_EQ(S_OK, t.Add(&gone, IID_IUnknown, 1));
    ASSERT_EQ(S_OK, t.Add(&a, IID_IUnknown, 2));
    block.AppendJunk(8);
    ASSERT_EQ(S_OK, t.Add(&b, IID_IUnknown, 3));
    CoDisconnectObject(&gone, 0);   // as when its process ended without unadvising
    // The walk skips both junk entries and the disconnected one and still reaches b behind them.
    EXPECT_EQ((std::vector<IUnknown*>{&a, &b}), Walk(t));
    CoDisconnectObject(&a, 0);
    CoDisconnectObject(&b, 0);
}

TEST_F(SinkTableTest, DamagedTableEndsTheWalkWithoutReadingPastIt) {
    CSharedSinkTable t;
    ASSERT_TRUE(t.Create(name.c_str()));
    BlockView block(name);
    CountedObject a, b;
    ASSERT_EQ(S_OK, t.Add(&a, IID_IUnknown, 1));
    const DWORD good = block.Used();

    struct Case { const char* what; DWORD used; DWORD lengthOfSecond; };
    // good + 10 leaves less than a 16-byte header; good + 20 leaves a header and 4 packet bytes,
    // which a length of 100 overruns, and 0xFFFFFFF0 would wrap a 32-bit offset sum.
    const Case cases[] = {
        {"partial header behind the first entry", good + 10, 0},
        {"second entry runs past the used bytes", good + 16 + 4, 100},
        {"second entry runs past the block", good + 16 + 4, 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        block.SetDword(0, c.used);
        block.SetDword(4 + good + 12, c.lengthOfSecond);
        EXPECT_EQ(std::vector<IUnknown*>{&a}, Walk(t));
        t.Remove(5);   // walks as far as the damage and changes nothing
        EXPECT_EQ(c.used, block.Used());
    }

    // A used count beyond the block: no entry is read, nothing fits.
    block.SetDword(0, 3000);
    EXPECT_TRUE(Walk(t).empty());
    EXPECT_EQ(STG_E_MEDIUMFULL, t.Add(&b, IID_IUnknown, 2));
    EXPECT_EQ(1, b.refs);
    t.Remove(1);
    EXPECT_EQ(3000u, block.Used());
    // Puts the count back to the one valid entry before a is disconnected.
    block.SetDword(0, good);
    CoDisconnectObject(&a, 0);
}

} // namespace
