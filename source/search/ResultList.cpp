// The browser view's result list: rows made from reply pages, their texts, sorting, the lookup
// of a listed document by file name and the opening of the current row.
#include "ResultList.h"
#include "MemoryReport.h"
#include "ResultPage.h"
#include "TessBrowserView.h"
#include "TessarinApp.h"
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

std::string normalised(const char* path) {
    std::string s(path ? path : "");
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string filePart(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool sameText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// The text field of column 1 to 4; null for the score and any other column.
const char* textField(const DocumentRecord& record, int column) {
    switch (column) {
    case 1: return record.DocumentNumber;
    case 2: return record.DocumentRevision;
    case 3: return record.DocumentTitle;
    case 4: return record.CollectionName;
    default: return nullptr;
    }
}

} // namespace

void ResultCellText(DocumentRecord* const& record, int column, char* text, int nSize) {
    if (nSize <= 0) return;
    if (!record) {
        text[0] = '\0';
    } else if (column == 0) {
        std::snprintf(text, static_cast<size_t>(nSize), "%0.2f", static_cast<double>(record->Score));
    } else {
        const char* field = textField(*record, column);
        lstrcpynA(text, field ? field : "", nSize);
    }
}

int CompareResultRecords(const DocumentRecord* a, const DocumentRecord* b, int column) {
    if (!a || !b) return 0;
    if (column == 0) return a->Score < b->Score ? -1 : (a->Score > b->Score ? 1 : 0);
    const char* textA = textField(*a, column);
    const char* textB = textField(*b, column);
    return lstrcmpiA(textA ? textA : "", textB ? textB : "");
}

int MatchDocumentName(const char* lpszName, const std::vector<const char*>& keys) {
    std::string name = normalised(lpszName);
    int best = -1;
    size_t bestLength = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string key = normalised(keys[i]);
        while (!key.empty() && key[0] == '/') key.erase(0, 1);
        if (key.empty() || key.size() > name.size()) continue;
        size_t at = name.size() - key.size();
        if (!sameText(name.substr(at), key)) continue;
        if (at > 0 && name[at - 1] != '/') continue;
        if (key.size() > bestLength) {
            best = static_cast<int>(i);
            bestLength = key.size();
        }
    }
    if (best >= 0) return best;

    std::string file = filePart(name);
    int found = -1;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!sameText(filePart(normalised(keys[i])), file)) continue;
        if (found >= 0) return -1;   // the file name alone cannot tell these apart
        found = static_cast<int>(i);
    }
    return found;
}

// ------------------------------------------------------------------ the view's result list
//
// The list keeps no items of its own (LVS_OWNERDATA): its rows live in m_rows, each the record it
// shows, and the list is told their number after a page has been read. A page of rows so costs
// the same however many are listed already, and the list draws only the rows in view.

namespace {
// While pages come faster than this, the rows they bring are shown together: telling the list
// and the status bar takes longer than reading a page.
const DWORD kShowRowsEveryMs = 200;

// The ascending order of the rows by a column, for sorting them.
auto resultOrder(int column) {
    return [column](const DocumentRecord* a, const DocumentRecord* b) { return CompareResultRecords(a, b, column) < 0; };
}

// The order that sorting by each of the columns in turn gives (a stable sort each time): by the
// column sorted by last, rows equal there by the one before it, and so on; the columns are given
// the last one first.
auto resultOrder(std::vector<int> columns) {
    return [columns](const DocumentRecord* a, const DocumentRecord* b) {
        for (int column : columns)
            if (int c = CompareResultRecords(a, b, column)) return c < 0;
        return false;
    };
}
} // namespace

int CTessBrowserView::ParseResultPage(const char* reply, int nLength, const CollectionRecord& collection, int withQuery,
                                      int* pRows) {
    if (pRows) *pRows = 0;
    int parsed = 1;
    try {
        // Each record is kept as soon as it is read: those made before an allocation fails stay.
        int rows = ReadResultPage(reply, nLength > 0 ? static_cast<size_t>(nLength) : 0, collection,
                                  [&](std::unique_ptr<DocumentRecord> record) { AddResultRecord(std::move(record), withQuery); });
        if (pRows) *pRows = rows;
    } catch (const std::bad_alloc& e) {
        ReportNoMemory(e, "TessBrowserView", __LINE__);
        parsed = 0;
    }
    ShowResultRows(false);
    return parsed;
}

int CTessBrowserView::AddResultRecord(std::unique_ptr<DocumentRecord> record, int withQuery) {
    DocumentRecord* pRecord = record.get();
    m_records.push_back(std::move(record));
    try {
        InsertResultRow(pRecord);
    } catch (const std::bad_alloc&) {
        // A record without a row would be listed nowhere: it goes with the failure.
        m_records.pop_back();
        throw;
    }
    if (!withQuery) ++m_status.m_nListed;
    return 1;
}

int CTessBrowserView::InsertResultRow(DocumentRecord* record) {
    m_rows.Append(record);
    return 1;
}

void CTessBrowserView::ShowResultRows(bool bNow) {
    const int shown = m_listResults.GetItemCount();
    if (m_rows.Count() == shown) return;
    const DWORD now = ::GetTickCount();
    if (!bNow && shown > 0 && now - m_dwRowsShownAt < kShowRowsEveryMs) return;
    m_dwRowsShownAt = now;
    m_rows.Show();
    if (!m_sortColumns.empty()) {
        // The rows shown before are in the order the user's sorts gave them; the new ones join
        // them there, as if they had been listed before the first of those sorts.
        try {
            m_rows.MergeSorted(static_cast<size_t>(shown), resultOrder(m_sortColumns));
        } catch (const std::bad_alloc& e) {
            m_sortColumns.clear();   // the new rows stay behind the others, in the order they came
            ReportNoMemory(e, "TessBrowserView", __LINE__);
        }
    }
    char text[256];
    FormatListedRow(m_rows.Count(), m_nTotalDocuments, text, sizeof text);
    SetMessageText(text);
}

void CTessBrowserView::SortResultRows(int nColumn) {
    // The rows that arrived and are not shown yet are shown first: the list knows the chosen
    // rows only among the rows it has been told of.
    ShowResultRows(true);
    try {
        // The columns the list is sorted by, the last first; a column sorted by again orders
        // the rows as if it had been sorted by this time alone.
        std::vector<int> columns{nColumn};
        for (int column : m_sortColumns)
            if (column != nColumn) columns.push_back(column);
        m_rows.SortWith(resultOrder(nColumn));
        m_sortColumns = std::move(columns);
    } catch (const std::bad_alloc& e) {
        ReportNoMemory(e, "TessBrowserView", __LINE__);   // the rows stay as they were
    }
}

void CTessBrowserView::DeleteResults() {
    m_sortColumns.clear();
    m_rows.Clear();
    m_records.clear();
}

DocumentRecord* CTessBrowserView::GetRowRecord(int nRow) const {
    DocumentRecord* const* row = m_rows.At(nRow);
    return row ? *row : nullptr;
}

int CTessBrowserView::FindDocumentRow(const char* lpszName, DocumentRecord** out) {
    if (!m_listResults.m_hWnd || m_listResults.GetItemCount() == 0) return -1;
    std::vector<const char*> keys;
    keys.reserve(m_records.size());
    for (const auto& record : m_records) keys.push_back(record->VdkVgwKey);
    int index = MatchDocumentName(lpszName, keys);
    if (index < 0) return -1;
    DocumentRecord* record = m_records[static_cast<size_t>(index)].get();
    int row = m_rows.IndexOf(record);
    if (row >= 0 && out) *out = record;
    return row;
}

void CTessBrowserView::OpenSelectedDocument() {
    // Not in the middle of a search: the document's wait would sit inside the search's own.
    if (m_bBusy) return;
    int row = GetCurrentRow();
    DocumentRecord* record = GetRowRecord(row);
    if (!record) return;
    GetTessarinApp()->OpenDocumentRecord(record);
    // Messages are handled while a document is fetched: show the record only when its row is
    // still listed.
    if (GetRowRecord(row) == record) RefreshOccurrences(record);
}

BOOL CTessBrowserView::OnResultListNotify(NMHDR* pNMHDR, LRESULT* pResult) {
    switch (pNMHDR->code) {
    case LVN_GETDISPINFOA:
    case LVN_GETDISPINFOW: {
        // Every row shows the first image of the list's images.
        LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR)->item;   // the same layout in either
        if (item.mask & LVIF_IMAGE) item.iImage = 0;
        break;
    }
    case LVN_COLUMNCLICK: {
        // Every click sorts ascending by that column.
        SortResultRows(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
        *pResult = 0;
        return TRUE;
    }
    default:
        break;
    }
    return m_rows.OnNotify(pNMHDR, pResult) ? TRUE : FALSE;
}
