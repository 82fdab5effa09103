#include "HTMLParser.h"
#include "MemoryReport.h"
#include <cstring>
#include <new>
#include <string>

namespace {

// The text between the n-th opening marker and the closing marker that follows it; the whole
// text is searched, whatever bytes it holds.
CString between(const std::string& text, int n, const char* open, const char* close) {
    const size_t openLength = strlen(open);
    size_t p = text.find(open);
    if (p == std::string::npos) return CString();
    for (int i = 1; i < n; ++i) {
        p = text.find(open, p + openLength);
        if (p == std::string::npos) return CString();
    }
    const size_t start = p + openLength;
    const size_t end = text.find(close, start);
    if (end == std::string::npos) return CString();
    return CString(text.substr(start, end - start));
}

// The same; when no memory is left for the text, the report names the parser and the text is
// empty.
CString betweenOrEmpty(const std::string& text, int n, const char* open, const char* close, int nLine) {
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

CString CHTMLParser::FindRow(const CString& text, int n) { return betweenOrEmpty(text.str(), n, "<TR>", "</TR>", __LINE__); }

CString CHTMLParser::FindCell(const CString& rowText, int n) {
    const char* text = rowText.GetString();
    const char *start, *end;
    if (!FindCellIn(text, text + rowText.GetLength(), n, &start, &end)) return CString();
    try {
        return CString(start, static_cast<int>(end - start));
    } catch (const std::bad_alloc& e) {
        ReportNoMemory(e, "HTMLParser", __LINE__);
        return CString();
    }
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
    const char *start, *end;
    if (!NextRow(&start, &end)) return false;
    rowText = CString(start, static_cast<int>(end - start));
    return true;
}

bool CHTMLRowReader::NextRow(const char** pStart, const char** pEnd) {
    for (;;) {
        const char* open = findIn(m_text, m_end, "<TR>");
        if (!open) return false;
        const char* start = open + 4;
        const char* close = findIn(start, m_end, "</TR>");
        if (!close) return false;
        // Rows are counted by their opening markers: the next one is looked for behind this one.
        m_text = start;
        // A NUL byte has no place in a reply's text: the row that holds it is damaged.
        if (memchr(start, '\0', static_cast<size_t>(close - start))) continue;
        *pStart = start;
        *pEnd = close;
        return true;
    }
}

bool FindCellIn(const char* start, const char* end, int n, const char** pCellStart, const char** pCellEnd) {
    const char* open = findIn(start, end, "<TD>");
    for (int i = 1; open && i < n; ++i) open = findIn(open + 4, end, "<TD>");
    if (!open) return false;
    const char* close = findIn(open + 4, end, "</TD>");
    if (!close) return false;
    *pCellStart = open + 4;
    *pCellEnd = close;
    return true;
}
