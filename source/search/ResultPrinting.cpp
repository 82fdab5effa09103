// Printing the result list: a header on each page (date, page number, title and column
// headings), then two lines per row, numbered from 1, as many rows as fit a page.
#include "TessBrowserView.h"
#include "resource.h"
#include <ctime>

namespace {

CFont* makeFont(HDC hDC, int points, int weight) {
    LOGFONTA lf{};
    lf.lfHeight = -(points * ::GetDeviceCaps(hDC, LOGPIXELSY) / 72);
    lf.lfWeight = weight;
    lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
    auto font = std::make_unique<CFont>();
    if (!font->CreateFontIndirect(&lf)) return nullptr;
    return font.release();
}

int lineHeight(HDC hDC) {
    TEXTMETRICA tm{};
    ::GetTextMetricsA(hDC, &tm);
    return tm.tmHeight + tm.tmExternalLeading;
}

void tabbedLine(HDC hDC, int x, int y, const CString& text, int tabStop) {
    ::TabbedTextOutA(hDC, x, y, text, text.GetLength(), 1, &tabStop, x);
}

} // namespace

void CTessBrowserView::OnUpdatePrintResults(CCmdUI* pCmdUI) {
    pCmdUI->Enable(!m_bBusy && m_status.m_bCollectionsOpened);
}

void CTessBrowserView::OnBeginPrinting(HDC hDC, CPrintInfo*) {
    m_pFontNormal.reset(makeFont(hDC, 10, FW_NORMAL));
    m_pFontTitle.reset(makeFont(hDC, 14, FW_BOLD));
    m_nLastPrintedRow = -1;
    m_bContinuePrinting = 1;
}

void CTessBrowserView::OnPrepareDC(HDC hDC, CPrintInfo* pInfo) {
    CFormView::OnPrepareDC(hDC, pInfo);
    if (pInfo) pInfo->m_bContinuePrinting = m_bContinuePrinting;
}

void CTessBrowserView::OnPrint(HDC hDC, CPrintInfo* pInfo) {
    if (!m_pFontNormal || !m_pFontTitle) {
        m_bContinuePrinting = 0;
        return;
    }
    const int margin = ::GetDeviceCaps(hDC, LOGPIXELSY) / 2;
    const int width = pInfo->m_rectDraw.right - pInfo->m_rectDraw.left;
    const int height = pInfo->m_rectDraw.bottom - pInfo->m_rectDraw.top;
    int oldMapMode = ::SetMapMode(hDC, MM_TEXT);
    HGDIOBJ oldFont = ::SelectObject(hDC, *m_pFontNormal);

    // The header: the date and the page number, the title, the column headings and a rule.
    CString format;
    format.LoadString(IDS_PRINT_DATE);
    char date[128] = "";
    time_t now = time(nullptr);
    if (const tm* local = localtime(&now)) strftime(date, sizeof date, format, local);
    ::TextOutA(hDC, 0, 0, date, lstrlenA(date));
    CString page;
    page.Format(IDS_PRINT_PAGE, static_cast<int>(pInfo->m_nCurPage));
    SIZE extent{};
    ::GetTextExtentPoint32A(hDC, page, page.GetLength(), &extent);
    ::TextOutA(hDC, width - margin - extent.cx, 0, page, page.GetLength());

    ::SelectObject(hDC, *m_pFontTitle);
    CString title;
    title.LoadString(IDS_PRINT_TITLE);
    ::TextOutA(hDC, margin, margin, title, title.GetLength());
    int y = margin + 2 * lineHeight(hDC);

    ::SelectObject(hDC, *m_pFontNormal);
    ::GetTextExtentPoint32A(hDC, "0", 1, &extent);
    const int tabStop = 5 * extent.cx;
    const int line = lineHeight(hDC);
    for (UINT id : {IDS_PRINT_HEADING1, IDS_PRINT_HEADING2}) {
        CString heading;
        heading.LoadString(id);
        tabbedLine(hDC, margin, y, heading, tabStop);
        y += line;
    }
    ::MoveToEx(hDC, margin, y, nullptr);
    ::LineTo(hDC, width - margin, y);
    m_nPrintTop = y + line;

    // The rows: from the first one not printed yet, as many as the page holds.
    const int rows = m_listResults.GetItemCount();
    int row = pInfo->m_nCurPage == 1 ? 0 : m_nLastPrintedRow + 1;
    y = m_nPrintTop;
    m_bContinuePrinting = 0;
    for (; row < rows; ++row) {
        DocumentRecord* record = GetRowRecord(row);
        if (!record) continue;
        CString text;
        text.Format(IDS_PRINT_ROW_TITLE, row + 1, record->DocumentTitle);
        tabbedLine(hDC, margin, y, text, tabStop);
        y += line;
        text.Format(IDS_PRINT_ROW_NUMBER, record->DocumentNumber, record->DocumentRevision);
        tabbedLine(hDC, margin, y, text, tabStop);
        y += line;
        m_nLastPrintedRow = row;
        // A full page ends here; a page that the last row fills is the last page.
        if (y >= height - margin && row + 1 < rows) {
            m_bContinuePrinting = 1;
            break;
        }
    }
    ::SelectObject(hDC, oldFont);
    ::SetMapMode(hDC, oldMapMode);
}

void CTessBrowserView::OnEndPrinting(HDC, CPrintInfo*) {
    m_pFontNormal.reset();
    m_pFontTitle.reset();
}
