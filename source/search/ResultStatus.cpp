/*
 * Builds the texts of the browser view's status line and status bar. CResultStatus writes them
 * into the view's fields and controls, which it reaches through m_pView, and tells whether the
 * current query holds a full-text term.
 */
#include "ResultStatus.h"
#include "QueryLine.h"
#include "TessBrowserView.h"
#include "resource.h"
#include <cstdio>

CString FormatResultStatus(int nSelected, const char* lpszFirstCollection, int nRows, int nTotal) {
    CString text;
    if (nSelected == 0) {
        text.LoadString(IDS_STATUS_NO_COLLECTIONS);
        return text;
    }
    CString collections;
    if (nSelected == 1) collections = lpszFirstCollection;
    else collections.Format(IDS_COLLECTIONS_COUNT, nSelected);
    // The unknown total is tested first, so a total of -1 never reaches the "of n" forms. With 3
    // collections, 20 rows and 50 documents, the SOME_LISTED text gets 20, 50 and the
    // collections-count text.
    if (nTotal == kUnknownTotal) text.Format(IDS_STATUS_LISTED_UNCOUNTED, nRows, (const char*)collections);
    else if (nRows == nTotal) text.Format(IDS_STATUS_ALL_LISTED, nTotal, (const char*)collections);
    else text.Format(IDS_STATUS_SOME_LISTED, nRows, nTotal, (const char*)collections);
    return text;
}

CString FormatListedRow(int nRow, int nTotal) {
    char text[256];
    FormatListedRow(nRow, nTotal, text, sizeof text);
    return CString(text);
}

void FormatListedRow(int nRow, int nTotal, char* text, int nSize) {
    if (nSize <= 0) return;
    char format[128];
    // A string that cannot be loaded leaves an empty format, so the buffer gets an empty text
    // rather than stale bytes.
    if (AfxLoadString(nTotal == kUnknownTotal ? IDS_STATUS_ROW_UNCOUNTED : IDS_STATUS_ROW, format, sizeof format) <= 0)
        format[0] = '\0';
    std::snprintf(text, static_cast<size_t>(nSize), format, nRow, nTotal);
}

void CResultStatus::Clear() {
    m_pView->m_strStatus.Empty();
    m_pView->SetDlgItemText(IDC_STATUS, "");
}

int CResultStatus::Update() {
    CTessBrowserView* v = m_pView;
    if (v->m_bSearchFailed) {
        // A failure with its own message id shows that message; 0 means the general search-failed
        // text.
        v->m_strStatus.LoadString(v->m_nSearchFailure ? v->m_nSearchFailure : IDS_SEARCH_FAILED);
    } else {
        v->m_strStatus = FormatResultStatus(v->CountSelectedCollections(), v->GetFirstSelectedCollection(),
                                            v->m_listResults.GetItemCount(), v->m_nTotalDocuments);
        // A list the user cut short never reads as a complete result.
        if (v->m_bSearchStopped) {
            // Format rebuilds m_strStatus, so the listed text it wraps is taken from a copy made
            // first.
            CString listed = v->m_strStatus;
            v->m_strStatus.Format(IDS_STATUS_STOPPED, (const char*)listed);
        }
    }
    v->SetDlgItemText(IDC_STATUS, v->m_strStatus);
    return 1;
}

int CResultStatus::HasTextTerms() const {
    const CTessBrowserView* v = m_pView;
    // The query line searches by its own labels; the form's rows wait unchanged meanwhile.
    if (v->m_bQueryLineMode) return LineHasTextTerms(v->m_strQueryLine, FormQueryWords::Load()) ? 1 : 0;
    CString fullText;
    fullText.LoadString(IDS_FIELD_FULL_TEXT);
    const CString* terms[] = {&v->m_strTerm1, &v->m_strTerm2, &v->m_strTerm3, &v->m_strTerm4};
    const CString* fields[] = {&v->m_strField1, &v->m_strField2, &v->m_strField3, &v->m_strField4};
    for (int k = 0; k < 4; ++k)
        if (!terms[k]->IsEmpty() && *fields[k] == fullText) return 1;
    return 0;
}
