// The browser view's result list: rows made from reply pages, their texts, sorting, the lookup
// of a listed document by file name and the opening of the current row.
#include "ResultList.h"
#include "MemoryReport.h"
#include "ResultPage.h"
#include "TessBrowserView.h"
#include "TessarinApp.h"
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

int CALLBACK compareRows(LPARAM a, LPARAM b, LPARAM column) {
    return CompareResultRecords(reinterpret_cast<const DocumentRecord*>(a), reinterpret_cast<const DocumentRecord*>(b),
                                static_cast<int>(column));
}

} // namespace

CString ResultColumnText(const DocumentRecord& record, int column) {
    switch (column) {
    case 0: {
        CString score;
        score.Format("%0.2f", static_cast<double>(record.Score));
        return score;
    }
    case 1: return CString(record.DocumentNumber);
    case 2: return CString(record.DocumentRevision);
    case 3: return CString(record.DocumentTitle);
    case 4: return CString(record.CollectionName);
    default: return CString();
    }
}

int CompareResultRecords(const DocumentRecord* a, const DocumentRecord* b, int column) {
    if (!a || !b) return 0;
    if (column == 0) return a->Score < b->Score ? -1 : (a->Score > b->Score ? 1 : 0);
    return lstrcmpiA(ResultColumnText(*a, column), ResultColumnText(*b, column));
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

int CTessBrowserView::ParseResultPage(const char* reply, int nLength, const CollectionRecord& collection, int withQuery,
                                      int* pRows) {
    if (pRows) *pRows = 0;
    try {
        // Each record is listed as soon as it is read: those made before an allocation fails stay.
        int rows = ReadResultPage(reply, nLength > 0 ? static_cast<size_t>(nLength) : 0, collection,
                                  [&](std::unique_ptr<DocumentRecord> record) { AddResultRecord(std::move(record), withQuery); });
        if (pRows) *pRows = rows;
    } catch (const std::bad_alloc& e) {
        ReportNoMemory(e, "TessBrowserView", __LINE__);
        return 0;
    }
    return 1;
}

int CTessBrowserView::AddResultRecord(std::unique_ptr<DocumentRecord> record, int withQuery) {
    DocumentRecord* pRecord = record.get();
    m_records.push_back(std::move(record));
    if (!withQuery) ++m_status.m_nListed;
    InsertResultRow(pRecord);
    return 1;
}

int CTessBrowserView::InsertResultRow(DocumentRecord* record) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = m_listResults.GetItemCount();
    item.pszText = LPSTR_TEXTCALLBACKA;
    item.iImage = 0;
    item.lParam = reinterpret_cast<LPARAM>(record);
    int row = static_cast<int>(m_listResults.SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) return 0;
    for (int column = 1; column <= 4; ++column) {
        LVITEMA sub{};
        sub.iSubItem = column;
        sub.pszText = LPSTR_TEXTCALLBACKA;
        m_listResults.SendMessage(LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&sub));
    }
    return 1;
}

void CTessBrowserView::DeleteResults() {
    if (m_listResults.m_hWnd) m_listResults.DeleteAllItems();
    m_records.clear();
}

DocumentRecord* CTessBrowserView::GetRowRecord(int nRow) const {
    if (nRow < 0 || !m_listResults.m_hWnd) return nullptr;
    return reinterpret_cast<DocumentRecord*>(m_listResults.GetItemData(nRow));
}

int CTessBrowserView::FindDocumentRow(const char* lpszName, DocumentRecord** out) {
    if (!m_listResults.m_hWnd || m_listResults.GetItemCount() == 0) return -1;
    std::vector<const char*> keys;
    keys.reserve(m_records.size());
    for (const auto& record : m_records) keys.push_back(record->VdkVgwKey);
    int index = MatchDocumentName(lpszName, keys);
    if (index < 0) return -1;
    DocumentRecord* record = m_records[static_cast<size_t>(index)].get();
    LVFINDINFOA find{};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(record);
    int row = static_cast<int>(m_listResults.SendMessage(LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
    if (row >= 0 && out) *out = record;
    return row;
}

void CTessBrowserView::OpenSelectedDocument() {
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
    case LVN_GETDISPINFOA: {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
        const auto* record = reinterpret_cast<const DocumentRecord*>(info->item.lParam);
        if (!record) record = GetRowRecord(info->item.iItem);
        if (record && (info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0)
            lstrcpynA(info->item.pszText, ResultColumnText(*record, info->item.iSubItem), info->item.cchTextMax);
        *pResult = 0;
        return TRUE;
    }
    case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(pNMHDR);
        const auto* record = reinterpret_cast<const DocumentRecord*>(info->item.lParam);
        if (!record) record = GetRowRecord(info->item.iItem);
        if (record && (info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
            int n = ::MultiByteToWideChar(CP_ACP, 0, ResultColumnText(*record, info->item.iSubItem), -1,
                                          info->item.pszText, info->item.cchTextMax);
            if (n == 0) info->item.pszText[info->item.cchTextMax - 1] = L'\0';
        }
        *pResult = 0;
        return TRUE;
    }
    case LVN_COLUMNCLICK: {
        // Every click sorts ascending by that column.
        auto* info = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
        m_listResults.SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(info->iSubItem),
                                  reinterpret_cast<LPARAM>(&compareRows));
        *pResult = 0;
        return TRUE;
    }
    default:
        return FALSE;
    }
}
