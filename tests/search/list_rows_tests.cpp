// The rows of an owner-data list: a long reply's rows listed in one step, texts asked by index,
// sorting that keeps the selection with its rows, and the list's search as letters are typed;
// the word list's sort keys.
#include <gtest/gtest.h>
#include "ListRows.h"
#include "WordListDlg.h"
#include <commctrl.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

struct PageRow {
    long page = 0;
    long hits = 0;
};

void pageText(const PageRow& row, int nColumn, char* text, int nSize) {
    char number[24];
    wsprintfA(number, "%ld", nColumn == 0 ? row.page : row.hits);
    lstrcpynA(text, number, nSize);
}

// A window that hands its list's notifications to the rows, as the program's dialogs do.
class RowsHost : public CWnd {
public:
    CListRows<PageRow>* rows = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        if (message == WM_NOTIFY && rows && rows->OnNotify(reinterpret_cast<NMHDR*>(lParam), &result)) return result;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class ListRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.rows = &rows;
        ASSERT_TRUE(host.CreateEx(0, nullptr, "rows", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr));
        HWND h = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, 0, 0,
                                 280, 260, host.m_hWnd, (HMENU)1, nullptr, nullptr);
        ASSERT_TRUE(h);
        list.Attach(h);
        list.InsertColumn(0, "Page", LVCFMT_LEFT, 70);
        list.InsertColumn(1, "Hits", LVCFMT_LEFT, 70);
    }
    void TearDown() override {
        host.DestroyWindow();
        list.Detach();
    }
    std::string cell(int row, int column) {
        char buf[64] = "";
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = buf;
        item.cchTextMax = sizeof buf;
        SendMessageA(list.m_hWnd, LVM_GETITEMTEXTA, row, (LPARAM)&item);
        return buf;
    }
    int count() { return list.GetItemCount(); }
    int selected() { return list.GetNextItem(-1, LVNI_SELECTED); }

    RowsHost host;
    CListCtrl list;
    CListRows<PageRow> rows{list, pageText};
};

TEST_F(ListRowsTest, AHundredThousandRowsAreListedInOneStepAndAskedForByIndex) {
    DWORD start = GetTickCount();
    for (long i = 1; i <= 100000; ++i) rows.Append(PageRow{i, i % 7});
    EXPECT_EQ(0, count()) << "the list is told once the rows are all there";
    rows.Show();
    EXPECT_LT(GetTickCount() - start, 2000u);
    ASSERT_EQ(100000, count());
    EXPECT_EQ("1", cell(0, 0));
    EXPECT_EQ("100000", cell(99999, 0));
    EXPECT_EQ("5", cell(99999, 1));
    EXPECT_EQ(nullptr, rows.At(100000));
    EXPECT_EQ(nullptr, rows.At(-1));
    // A row past the end has no text, and asking for it harms nothing.
    EXPECT_EQ("", cell(100000, 0));

    // More rows behind those listed keep the listed ones where they were.
    rows.Append(PageRow{100001, 1});
    rows.Show();
    EXPECT_EQ(100001, count());
    EXPECT_EQ("100001", cell(100000, 0));

    rows.Clear();
    EXPECT_EQ(0, count());
    EXPECT_EQ(0, rows.Count());
}

TEST_F(ListRowsTest, SortingKeepsTheSelectionAndTheFocusWithTheirRows) {
    for (PageRow r : {PageRow{3, 7}, PageRow{10, 1}, PageRow{12, 7}, PageRow{5, 2}}) rows.Append(r);
    rows.Show();
    list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    // The row a Shift+click extends the selection from: page 12.
    SendMessageA(list.m_hWnd, LVM_SETSELECTIONMARK, 0, 2);

    // By hits, ascending and stable: equal rows keep their order, however often it is asked for.
    for (int click = 0; click < 2; ++click) {
        rows.SortBy([](const PageRow& r) { return r.hits; });
        EXPECT_EQ("10", cell(0, 0));
        EXPECT_EQ("5", cell(1, 0));
        EXPECT_EQ("3", cell(2, 0));
        EXPECT_EQ("12", cell(3, 0));
        // Pages 12 and 5 stay selected, page 12 focused and the selection's mark.
        EXPECT_EQ(1, selected());
        EXPECT_EQ(3, list.GetNextItem(1, LVNI_SELECTED));
        EXPECT_EQ(-1, list.GetNextItem(3, LVNI_SELECTED));
        EXPECT_EQ(3, list.GetNextItem(-1, LVNI_FOCUSED));
        EXPECT_EQ(3, SendMessageA(list.m_hWnd, LVM_GETSELECTIONMARK, 0, 0));
    }
    rows.SortBy([](const PageRow& r) { return r.page; });
    EXPECT_EQ("3", cell(0, 0));
    EXPECT_EQ("12", cell(3, 0));
    EXPECT_EQ(1, selected());
    EXPECT_EQ(3, list.GetNextItem(-1, LVNI_FOCUSED));

    // By keys of bytes (here the page's text): byte by byte, a key that begins another first.
    rows.Append(PageRow{1, 9});
    rows.Show();
    rows.SortByBytes([](const PageRow& r, char* key, int nSize) {
        pageText(r, 0, key, nSize);
        return (int)strlen(key);
    });
    for (int i = 0; i < 5; ++i) EXPECT_EQ((std::vector<std::string>{"1", "10", "12", "3", "5"})[i], cell(i, 0));
    // Pages 12 and 5 still selected, page 12 focused.
    EXPECT_EQ(2, selected());
    EXPECT_EQ(4, list.GetNextItem(2, LVNI_SELECTED));
    EXPECT_EQ(2, list.GetNextItem(-1, LVNI_FOCUSED));
}

// Rows that arrive behind a sorted list join it in its order, as a stable sort of all of them
// would place them: a new row behind the listed rows equal to it. The chosen rows and the
// selection's mark go along.
TEST_F(ListRowsTest, RowsMergedIntoASortedListTakeTheirPlacesAndTheSelectionStaysWithItsRows) {
    for (PageRow r : {PageRow{1, 2}, PageRow{2, 5}, PageRow{3, 9}}) rows.Append(r);
    rows.Show();
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    for (PageRow r : {PageRow{4, 5}, PageRow{5, 1}, PageRow{6, 12}, PageRow{7, 5}}) rows.Append(r);
    rows.Show();
    SendMessageA(list.m_hWnd, LVM_SETSELECTIONMARK, 0, 1);
    auto byHits = [](const PageRow& a, const PageRow& b) { return a.hits < b.hits; };
    rows.MergeSorted(3, byHits);
    const std::vector<std::string> pages = {"5", "1", "2", "4", "7", "3", "6"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(pages[i], cell(i, 0)) << i;
    EXPECT_EQ(2, selected());
    EXPECT_EQ(-1, list.GetNextItem(2, LVNI_SELECTED));
    EXPECT_EQ(2, list.GetNextItem(-1, LVNI_FOCUSED));
    EXPECT_EQ(2, SendMessageA(list.m_hWnd, LVM_GETSELECTIONMARK, 0, 0));

    // Nothing new, or all of it behind: nothing moves.
    rows.MergeSorted(7, byHits);
    rows.Append(PageRow{8, 20});
    rows.Show();
    rows.MergeSorted(7, byHits);
    EXPECT_EQ("8", cell(7, 0));
    EXPECT_EQ(2, selected());
}

// Few chosen rows are let go one by one, many all at once: either way exactly the chosen rows
// are chosen after the sort, at their new places.
TEST_F(ListRowsTest, SortingKeepsFewOrManyChosenRowsWithTheirRows) {
    for (int chosenEvery : {50, 3}) {
        SCOPED_TRACE("every " + std::to_string(chosenEvery) + "th row chosen");
        rows.Clear();
        for (long i = 0; i < 300; ++i) rows.Append(PageRow{i, 299 - i});
        rows.Show();
        for (int i = 0; i < 300; i += chosenEvery) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
        list.SetItemState(7, LVIS_FOCUSED, LVIS_FOCUSED);
        rows.SortBy([](const PageRow& r) { return r.hits; });
        EXPECT_EQ("299", cell(0, 0));
        std::vector<std::string> chosen, expected;
        for (int i = selected(); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED)) chosen.push_back(cell(i, 0));
        for (int page = 299; page >= 0; --page)
            if (page % chosenEvery == 0) expected.push_back(std::to_string(page));
        EXPECT_EQ(expected, chosen);
        EXPECT_EQ("7", cell(list.GetNextItem(-1, LVNI_FOCUSED), 0));
    }
}

TEST_F(ListRowsTest, TypedDigitsFindTheNextRowWhoseFirstColumnBeginsWithThem) {
    for (PageRow r : {PageRow{3, 7}, PageRow{10, 1}, PageRow{12, 7}, PageRow{5, 2}}) rows.Append(r);
    rows.Show();
    SetFocus(list.m_hWnd);
    // Letters typed in quick succession make one text.
    SendMessageA(list.m_hWnd, WM_CHAR, '1', 1);
    EXPECT_EQ(1, selected());
    SendMessageA(list.m_hWnd, WM_CHAR, '2', 1);
    EXPECT_EQ(2, selected());
    Sleep(1000);
    SendMessageA(list.m_hWnd, WM_CHAR, '5', 1);
    EXPECT_EQ(3, selected());
    // A text that begins no row leaves the selection.
    SendMessageA(list.m_hWnd, WM_CHAR, '9', 1);
    EXPECT_EQ(3, selected());

    // Asked directly: from the start on, then from the top only when the search wraps.
    NMLVFINDITEMA find{};
    find.hdr = {list.m_hWnd, 1, LVN_ODFINDITEMA};
    find.lvfi.flags = LVFI_PARTIAL | LVFI_WRAP;
    find.lvfi.psz = "1";
    find.iStart = 2;
    EXPECT_EQ(2, SendMessageA(host.m_hWnd, WM_NOTIFY, 1, (LPARAM)&find));
    find.iStart = 3;
    EXPECT_EQ(1, SendMessageA(host.m_hWnd, WM_NOTIFY, 1, (LPARAM)&find));
    find.lvfi.flags = LVFI_PARTIAL;
    EXPECT_EQ(-1, SendMessageA(host.m_hWnd, WM_NOTIFY, 1, (LPARAM)&find));
    // Without LVFI_PARTIAL only the whole text matches.
    find.lvfi.flags = LVFI_STRING | LVFI_WRAP;
    EXPECT_EQ(-1, SendMessageA(host.m_hWnd, WM_NOTIFY, 1, (LPARAM)&find));
    find.lvfi.psz = "10";
    EXPECT_EQ(1, SendMessageA(host.m_hWnd, WM_NOTIFY, 1, (LPARAM)&find));
}

// Keys made once a word give the order of comparing the words themselves without letter case.
TEST(WordSortKeys, OrderTheWordsAsTheCaseBlindComparisonDoes) {
    const std::vector<std::string> words = {"abcd", "ABCE", "ab", "Ab", "a-b", "co-op", "coop", "Zeta", "zebra", "b10", "B9",
                                            "b", "x'y", "xy", "", "\xe1" "bc", "abc", std::string(99, 'w'), "123", "1-2"};
    std::vector<std::string> compared = words, keyed = words;
    std::stable_sort(compared.begin(), compared.end(),
                     [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    auto keyOf = [](const std::string& word) {
        char key[1024];
        return std::string(key, size_t(CWordListDlg::WordSortKey(word.c_str(), key, sizeof key)));
    };
    std::stable_sort(keyed.begin(), keyed.end(), [&](const std::string& a, const std::string& b) { return keyOf(a) < keyOf(b); });
    EXPECT_EQ(compared, keyed);
}

} // namespace
