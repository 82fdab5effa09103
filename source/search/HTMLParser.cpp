#include "HTMLParser.h"
#include <cstring>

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

} // namespace

CString CHTMLParser::GetCell(const CString& text, short row, short column) {
    CString rowText = FindRow(text, row);
    if (rowText.IsEmpty()) return CString();
    return FindCell(rowText, column);
}

CString CHTMLParser::FindRow(const CString& text, int n) { return between(text, n, "<TR>", "</TR>"); }

CString CHTMLParser::FindCell(const CString& rowText, int n) { return between(rowText, n, "<TD>", "</TD>"); }
