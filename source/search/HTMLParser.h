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
};
