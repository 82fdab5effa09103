// Reading one page of a "5301" search reply: the count in front of it, and one DocumentRecord
// per table row. The reply is read by its length, line by line: every row is thirteen cell lines
// and its end, and each line's text between "<TD>" and "</TD>" is its cell.
#pragma once
#include "CollectionRecord.h"
#include "DocumentRecord.h"
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The decimal number in front of the reply's first ";" (at most 255 characters read): true with
// the number, or with 0 for a reply without ";"; false when that text is no count that fits.
bool ReadReplyTotal(const char* reply, size_t length, int32_t* total);

// The text between the first "open" and the first "close" of the line, or an empty text when
// either is missing.
CString GetCellText(const std::string& line, const char* open, const char* close);

// Hands each row of a reply page, in reply order, to add as a record with the collection's
// address and path, as soon as the row has been read. A damaged row (a NUL byte in its lines, or
// a score or page count that cannot be read) is skipped alone. Returns the number of rows the
// page held, damaged ones included. A failed allocation throws std::bad_alloc; the records handed
// out before it stay with add's owner.
using ResultRecordSink = std::function<void(std::unique_ptr<DocumentRecord>)>;
int ReadResultPage(const char* reply, size_t length, const CollectionRecord& collection, const ResultRecordSink& add);
