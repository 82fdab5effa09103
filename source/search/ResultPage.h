// Reading one page of a "5301" search reply: the count in front of it, and one DocumentRecord
// per table row. The reply is read line by line: every row is thirteen cell lines and its end,
// and each line's text between "<TD>" and "</TD>" is its cell.
#pragma once
#include "CollectionRecord.h"
#include "DocumentRecord.h"
#include <memory>
#include <vector>

// The decimal number in front of the reply's first ";" (at most 255 characters read); 0 for a
// reply without ";".
int ReadReplyTotal(const char* reply);

// The text between the first "open" and the first "close" of the line, or an empty text when
// either is missing.
CString GetCellText(const char* line, const char* open, const char* close);

// The records of one reply page, in reply order, each with the collection's address and path.
std::vector<std::unique_ptr<DocumentRecord>> ReadResultPage(const char* reply, const CollectionRecord& collection);
