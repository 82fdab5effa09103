// CListRows: the rows of a list control that keeps none of its own (a list made with
// LVS_OWNERDATA). The rows live here, in list order; the control is told only how many there are
// and asks for a cell's text when it draws it. A reply of a hundred thousand rows is so listed in
// one step and costs the memory of its rows, where a control that keeps its items spends seconds
// and kilobytes on each.
#pragma once
#include "framework.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

template <class Row>
class CListRows {
public:
    // Writes the text of one column of a row into a buffer of nSize bytes, NUL-terminated.
    using CellText = void (*)(const Row& row, int nColumn, char* text, int nSize);

    CListRows(CListCtrl& list, CellText cellText) : m_list(list), m_cellText(cellText) {}
    CListRows(const CListRows&) = delete;
    CListRows& operator=(const CListRows&) = delete;

    int Count() const { return static_cast<int>(m_rows.size()); }
    // The row at a list index; null when there is none.
    const Row* At(int nIndex) const {
        return nIndex >= 0 && nIndex < Count() ? &m_rows[static_cast<size_t>(nIndex)] : nullptr;
    }

    // Makes room for nRows rows in one piece, so that a long reply's rows are not copied again and
    // again as they grow; room not taken costs address space only. Where that much cannot be had
    // the rows grow as they come.
    void Reserve(size_t nRows) {
        try {
            m_rows.reserve(nRows);
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
    }
    // The list index of the first row equal to the row; -1 when there is none.
    int IndexOf(const Row& row) const {
        auto at = std::find(m_rows.begin(), m_rows.end(), row);
        return at == m_rows.end() ? -1 : static_cast<int>(at - m_rows.begin());
    }

    // Appends a row behind the others; the list shows it at the next Show. Throws std::bad_alloc
    // when memory runs out, the rows appended before staying as they are.
    void Append(const Row& row) { m_rows.push_back(row); }
    // The list shows every row, the earlier ones where they were.
    void Show() {
        if (m_list.m_hWnd) m_list.SendMessage(LVM_SETITEMCOUNT, m_rows.size(), LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    }
    // No rows, in the list either (the list first: it must ask for no row that is gone).
    void Clear() {
        if (m_list.m_hWnd) m_list.DeleteAllItems();
        m_rows.clear();
        m_rows.shrink_to_fit();
    }

    // Sorts the rows ascending by the key that keyOf makes of each (made once a row, and compared
    // with <); a stable sort, equal rows keep their order. The selected and the focused rows stay
    // so at their new places, as in a list that sorts its own items. Throws std::bad_alloc when
    // memory runs out, the rows then staying as they were.
    template <class KeyOf>
    void SortBy(KeyOf keyOf) { Reorder(OrderBy(keyOf)); }
    // Sorts the rows ascending by a comparison of two rows (less(a, b): a goes before b); a
    // stable sort, as SortBy.
    template <class Less>
    void SortWith(Less less) {
        Reorder(SortedOrder([&](uint32_t a, uint32_t b) { return less(m_rows[a], m_rows[b]); }));
    }
    // Puts the rows from nSorted on among the first nSorted, which are in order by less already:
    // the order of a stable sort in the time of a merge, a later row going behind the earlier
    // rows equal to it. The selected and focused rows go along, as in SortWith. Throws
    // std::bad_alloc when memory runs out, the rows then staying as they were.
    template <class Less>
    void MergeSorted(size_t nSorted, Less less) {
        const size_t n = m_rows.size();
        if (nSorted > n) nSorted = n;
        auto byRow = [&](uint32_t a, uint32_t b) { return less(m_rows[a], m_rows[b]); };
        std::vector<uint32_t> tail(n - nSorted);
        for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<uint32_t>(nSorted + i);
        std::stable_sort(tail.begin(), tail.end(), byRow);
        std::vector<uint32_t> order;
        order.reserve(n);
        uint32_t head = 0;
        for (uint32_t t : tail) {
            while (head < nSorted && !byRow(t, head)) order.push_back(head++);
            order.push_back(t);
        }
        while (head < nSorted) order.push_back(head++);
        Reorder(order);
    }
    // The same for keys of bytes that keyOf writes for a row into a buffer of nSize bytes, giving
    // their number (at most nSize); the keys lie one behind the other in one piece and are
    // compared byte by byte, a shorter key that begins a longer one first.
    template <class KeyOf>
    void SortByBytes(KeyOf keyOf) { Reorder(OrderByBytes(keyOf)); }

    // The orders that SortBy and SortByBytes give, made without moving a row: for a sort made on
    // another thread while the rows stay as they are, then put in place with Arrange. Each calls
    // check() now and then, which may throw to end the work early. Both throw std::bad_alloc when
    // memory runs out.
    template <class KeyOf, class Check = void (*)()>
    std::vector<uint32_t> OrderBy(KeyOf keyOf, Check check = [] {}) const {
        using Key = std::decay_t<decltype(keyOf(std::declval<const Row&>()))>;
        std::vector<Key> keys;
        keys.reserve(m_rows.size());
        for (const Row& row : m_rows) {
            if (keys.size() % kCheckEvery == 0) check();
            keys.push_back(keyOf(row));
        }
        return SortedOrder(checked([&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; }, check));
    }
    template <class KeyOf, class Check = void (*)()>
    std::vector<uint32_t> OrderByBytes(KeyOf keyOf, Check check = [] {}) const {
        std::vector<char> bytes;
        std::vector<size_t> starts;
        starts.reserve(m_rows.size() + 1);
        char key[1024];
        for (const Row& row : m_rows) {
            if (starts.size() % kCheckEvery == 0) check();
            starts.push_back(bytes.size());
            int n = keyOf(row, key, static_cast<int>(sizeof key));
            bytes.insert(bytes.end(), key, key + (n > 0 ? n : 0));
        }
        starts.push_back(bytes.size());
        return SortedOrder(checked([&](uint32_t a, uint32_t b) {
            const size_t la = starts[a + 1] - starts[a], lb = starts[b + 1] - starts[b];
            int c = memcmp(bytes.data() + starts[a], bytes.data() + starts[b], la < lb ? la : lb);
            return c < 0 || (c == 0 && la < lb);
        }, check));
    }
    // Puts the row order[i] at place i, an order from OrderBy or OrderByBytes of these rows; the
    // selected and focused rows go along, as in SortBy.
    void Arrange(const std::vector<uint32_t>& order) {
        if (order.size() == m_rows.size()) Reorder(order);
    }
    // The rows replaced by these (the list first forgets the rows it had); the list shows them at
    // the next Show.
    void Assign(std::vector<Row>&& rows) {
        Clear();
        m_rows = std::move(rows);
    }
    // Answers the list's requests for a cell's text, in either character set, and its search for
    // the row whose first column begins with the typed letters; false for every other
    // notification.
    bool OnNotify(NMHDR* pNMHDR, LRESULT* pResult) {
        switch (pNMHDR->code) {
        case LVN_GETDISPINFOA: {
            LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR)->item;
            const Row* row = At(item.iItem);
            if (row && (item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
                m_cellText(*row, item.iSubItem, item.pszText, item.cchTextMax);
            *pResult = 0;
            return true;
        }
        case LVN_GETDISPINFOW: {
            // Some list controls ask in wide text whatever their parent's character set.
            LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(pNMHDR)->item;
            const Row* row = At(item.iItem);
            if (row && (item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
                char text[1024] = "";
                m_cellText(*row, item.iSubItem, text, sizeof text);
                if (!MultiByteToWideChar(CP_ACP, 0, text, -1, item.pszText, item.cchTextMax))
                    item.pszText[item.cchTextMax - 1] = L'\0';
            }
            *pResult = 0;
            return true;
        }
        case LVN_ODFINDITEMA: {
            const NMLVFINDITEMA& find = *reinterpret_cast<NMLVFINDITEMA*>(pNMHDR);
            *pResult = Find(find.iStart, find.lvfi.flags, find.lvfi.psz);
            return true;
        }
        case LVN_ODFINDITEMW: {
            // Some list controls ask in wide text whatever their parent's character set.
            const NMLVFINDITEMW& find = *reinterpret_cast<NMLVFINDITEMW*>(pNMHDR);
            char text[256] = "";
            if (find.lvfi.psz && !WideCharToMultiByte(CP_ACP, 0, find.lvfi.psz, -1, text, sizeof text, nullptr, nullptr))
                text[0] = '\0';
            *pResult = Find(find.iStart, find.lvfi.flags, find.lvfi.psz ? text : nullptr);
            return true;
        }
        default:
            return false;
        }
    }

private:
    // How many rows or comparisons go between two calls of a sort's check.
    static constexpr size_t kCheckEvery = 4096;
    // The comparison less, with check() called at every kCheckEvery-th use.
    template <class Less, class Check>
    static auto checked(Less less, Check check) {
        return [less, check, n = size_t(0)](uint32_t a, uint32_t b) mutable {
            if (++n % kCheckEvery == 0) check();
            return less(a, b);
        };
    }
    // The row indices in the order of a stable sort by the comparison of two indices.
    template <class Less>
    std::vector<uint32_t> SortedOrder(Less less) const {
        std::vector<uint32_t> order(m_rows.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
        std::stable_sort(order.begin(), order.end(), less);
        return order;
    }
    // Puts the row order[i] at place i, in place (each cycle of the order followed once); the
    // selected and focused rows go along, and so does the row a Shift+click or Shift+arrow extends
    // the selection from (the list's selection mark). Throws std::bad_alloc before any row moves.
    void Reorder(const std::vector<uint32_t>& order) {
        const size_t n = m_rows.size();
        bool moves = false;
        for (size_t i = 0; i < n && !moves; ++i) moves = order[i] != i;
        if (!moves) return;
        std::vector<uint32_t> placeOf(n);
        for (size_t i = 0; i < n; ++i) placeOf[order[i]] = static_cast<uint32_t>(i);
        std::vector<int> selected;
        int focused = -1, mark = -1;
        if (m_list.m_hWnd) {
            for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED))
                selected.push_back(i);
            focused = m_list.GetNextItem(-1, LVNI_FOCUSED);
            mark = static_cast<int>(m_list.SendMessage(LVM_GETSELECTIONMARK));
        }
        std::vector<bool> placed(n);
        for (size_t start = 0; start < n; ++start) {
            if (placed[start]) continue;
            Row first = m_rows[start];
            size_t at = start;
            for (size_t from = order[at]; from != start; at = from, from = order[at]) {
                m_rows[at] = m_rows[from];
                placed[at] = true;
            }
            m_rows[at] = first;
            placed[at] = true;
        }
        if (!m_list.m_hWnd) return;
        if (!selected.empty() || focused >= 0) {
            // A few chosen rows are let go one by one: a clear of all rows costs the list a pass
            // over each of them, seconds for hundreds of thousands.
            if (selected.size() < 64) {
                for (int i : selected) m_list.SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
                if (focused >= 0) m_list.SetItemState(focused, 0, LVIS_SELECTED | LVIS_FOCUSED);
            } else {
                m_list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
            }
            for (int i : selected) m_list.SetItemState(static_cast<int>(placeOf[static_cast<size_t>(i)]), LVIS_SELECTED, LVIS_SELECTED);
            if (focused >= 0 && static_cast<size_t>(focused) < n)
                m_list.SetItemState(static_cast<int>(placeOf[static_cast<size_t>(focused)]), LVIS_FOCUSED, LVIS_FOCUSED);
        }
        // Set last: a row selected above may have taken the mark.
        if (mark >= 0 && static_cast<size_t>(mark) < n)
            m_list.SendMessage(LVM_SETSELECTIONMARK, 0, static_cast<LPARAM>(placeOf[static_cast<size_t>(mark)]));
        m_list.Invalidate(FALSE);
    }

    // The first row from the start on (and then from the top, with LVFI_WRAP) whose first column
    // begins with the text (LVFI_PARTIAL) or is the text, letter case aside; -1 when there is none.
    LRESULT Find(int nStart, UINT flags, const char* lpszText) const {
        if (!(flags & (LVFI_STRING | LVFI_PARTIAL)) || !lpszText) return -1;
        const int n = Count();
        const size_t length = strlen(lpszText);
        const int start = nStart >= 0 && nStart < n ? nStart : 0;
        const int end = (flags & LVFI_WRAP) ? start + n : n;
        char text[256];
        for (int k = start; k < end; ++k) {
            const int i = k % n;
            m_cellText(m_rows[static_cast<size_t>(i)], 0, text, sizeof text);
            bool match = (flags & LVFI_PARTIAL) ? _strnicmp(text, lpszText, length) == 0 : _stricmp(text, lpszText) == 0;
            if (match) return i;
        }
        return -1;
    }

    CListCtrl& m_list;
    CellText m_cellText;
    std::vector<Row> m_rows;
};
