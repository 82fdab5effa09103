#include "HTMLParser.h"
#include "MemoryReport.h"
#include <cstring>
#include <new>

namespace {

// The text between the n-th opening marker and the closing marker that follows it.
CString between(const char* text, int n, const char* open, const char* close) {
    const size_t openLength = strlen(open);
    const char* p = strstr(text, open);
    if (!p) return CString();
    for (int i = 1; i < n; ++i) {
        p = strstr(p + openLength, open);
        if (!p) return CString();
    }
    const char* start = p + openLength;
    const char* end = strstr(start, close);
    if (!end) return CString();
    return CString(start, static_cast<int>(end - start));
}

// The same; when no memory is left for the text, the report names the parser and the text is
// empty.
CString betweenOrEmpty(const char* text, int n, const char* open, const char* close, int nLine) {
    try {
        return between(text, n, open, close);
    } catch (const std::bad_alloc& e) {
        ReportNoMemory(e, "HTMLParser", nLine);
        return CString();
    }
}

} // namespace

CString CHTMLParser::GetCell(const CString& text, short row, short column) {
    CString rowText = FindRow(text, row);
    if (rowText.IsEmpty()) return CString();
    return FindCell(rowText, column);
}

CString CHTMLParser::FindRow(const CString& text, int n) { return betweenOrEmpty(text, n, "<TR>", "</TR>", __LINE__); }

CString CHTMLParser::FindCell(const CString& rowText, int n) {
    return betweenOrEmpty(rowText, n, "<TD>", "</TD>", __LINE__);
}

namespace {

// The first occurrence of the marker in [from, end), or null.
const char* findIn(const char* from, const char* end, const char* marker) {
    const size_t n = strlen(marker);
    for (const char* p = from; p && p + n <= end; ++p) {
        p = static_cast<const char*>(memchr(p, marker[0], static_cast<size_t>(end - p)));
        if (!p || p + n > end) return nullptr;
        if (memcmp(p, marker, n) == 0) return p;
    }
    return nullptr;
}

} // namespace

bool CHTMLRowReader::NextRow(CString& rowText) {
    const char* open = findIn(m_text, m_end, "<TR>");
    if (!open) return false;
    const char* start = open + 4;
    const char* close = findIn(start, m_end, "</TR>");
    if (!close) return false;
    rowText = CString(start, static_cast<int>(close - start));
    // Rows are counted by their opening markers: the next one is looked for behind this one.
    m_text = start;
    return true;
}
