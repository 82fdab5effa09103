// The result list's rules that do not need its window: the texts of a row's columns, the order
// of two rows when sorted by a column, and which listed document a file name means.
#pragma once
#include "DocumentRecord.h"
#include <vector>

// Writes the text of column 0 (score), 1 (number), 2 (revision), 3 (title) or 4 (collection) of
// the record's row into a buffer of nSize bytes (the list's request for a cell's text).
void ResultCellText(DocumentRecord* const& record, int column, char* text, int nSize);

// Ascending order of two rows by a column: the score as a number, the other columns as text
// without regard to case. A missing record compares equal.
int CompareResultRecords(const DocumentRecord* a, const DocumentRecord* b, int column);

// Which of the document keys a file name or path names: a key that the name carries whole, as
// its end after a separator (the longest such key); otherwise the one key whose file name is
// the name's file name. -1 when none does, or when several keys share that file name and the
// name carries none of them: two documents of the same file name are never confused.
int MatchDocumentName(const char* lpszName, const std::vector<const char*>& keys);
