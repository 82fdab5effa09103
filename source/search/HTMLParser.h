// CHTMLParser: the text of one cell of a search service's HTML-row reply, addressed by row and
// column counted from 1. It knows only the markers "<TR>", "</TR>", "<TD>" and "</TD>", in
// upper case and without attributes; rows and cells are counted by their opening markers.
#pragma once
#include "framework.h"

class CHTMLParser {
public:
    virtual ~CHTMLParser() = default;
    // The cell's text, or an empty text when the reply has no such row or cell.
    CString GetCell(const CString& text, short row, short column);
    // The inner text of row n (n of 1 or less: the first row), or an empty text.
    CString FindRow(const CString& text, int n);
    // The text of cell n of a row's text, or an empty text.
    CString FindCell(const CString& rowText, int n);
    // All three: when no memory is left for the text found, message 5040 names the parser and
    // the result is empty.
};

// Reads the rows of a reply one after the other, in one pass over it: each row is found once
// and the count of rows has no limit. A row is the text between an opening "<TR>" and the first
// "</TR>" behind it, as CHTMLParser::FindRow reads it; a row that holds a NUL byte is damaged and
// passed over.
class CHTMLRowReader {
public:
    CHTMLRowReader(const char* text, int nLength) : m_text(text), m_end(text ? text + (nLength > 0 ? nLength : 0) : nullptr) {}
    // The next row's text; false when there is none.
    bool NextRow(CString& rowText);
    // The same without a copy: the row's text is [*pStart, *pEnd) within the reply.
    bool NextRow(const char** pStart, const char** pEnd);

private:
    const char* m_text;
    const char* m_end;
};

// Cell n of a row's text [start, end) as CHTMLParser::FindCell finds it, without a copy: the
// cell's text is [*pCellStart, *pCellEnd) within the row; false when the row has no such cell.
bool FindCellIn(const char* start, const char* end, int n, const char** pCellStart, const char** pCellEnd);

// The most rows of two cells that a reply of nLength bytes can hold: the shortest such row,
// "<TR><TD>a</TD><TD>1</TD></TR>", takes 29 bytes.
inline size_t MostTwoCellRows(int nLength) { return nLength > 0 ? static_cast<size_t>(nLength) / 29 : 0; }
