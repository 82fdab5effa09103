// CResultStatus: the browser view's counts and its status line under the result list, and the
// test whether the current query has full-text terms.
#pragma once
#include "framework.h"

class CTessBrowserView;

class CResultStatus {
public:
    explicit CResultStatus(CTessBrowserView* pView) : m_pView(pView) {}
    // Empties the status line.
    void Clear();
    // Writes the status line from the chosen collections, the rows and the total; returns 1.
    int Update();
    // 1 when the query has a full-text term: in a form row, or in the query line in its mode.
    int HasTextTerms() const;

    int m_nListed = 0;              // records added while listing without a query
    int m_bCollectionsOpened = 0;   // collections have been chosen
    CTessBrowserView* m_pView;
};

// The total of documents when a document count of the server could not be read.
const int kUnknownTotal = -1;

// The status line's text for n selected collections (the first one's name given), the rows of
// the list and the total of documents (kUnknownTotal: the rows alone are told).
CString FormatResultStatus(int nSelected, const char* lpszFirstCollection, int nRows, int nTotal);
// The status bar's text while a row is listed: the row, counted from 1, of the total.
CString FormatListedRow(int nRow, int nTotal);
// The same into a buffer of nSize bytes, NUL-terminated; takes no memory, so that telling the
// listing's progress cannot fail.
void FormatListedRow(int nRow, int nTotal, char* text, int nSize);
