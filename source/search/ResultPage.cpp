/*
 * Reads one reply page. ReadReplyTotal takes the document count in front of the first ';'.
 * ReadResultPage walks the reply line by line, collecting thirteen cell texts through GetCellText,
 * and at each row's end line turns them into a record through makeRecord. Damage found in any of a
 * row's lines is kept in one flag until that row ends, then reset.
 */
#include "ResultPage.h"
#include "ReplyNumber.h"
#include <cstring>
#include <string>

bool ReadReplyTotal(const char* reply, size_t length, int32_t* total) {
    // memchr keeps the search within length, so the reply needs no terminating NUL; a null reply
    // reads as one without ';'.
    const char* semicolon = reply ? static_cast<const char*>(memchr(reply, ';', length)) : nullptr;
    if (!semicolon) {
        *total = 0;
        return true;
    }
    size_t digits = static_cast<size_t>(semicolon - reply);
    if (digits > 255) digits = 255;
    return ReadReplyCount(reply, digits, total);
}

CString GetCellText(const std::string& line, const char* open, const char* close) {
    size_t start = line.find(open);
    size_t end = line.find(close);
    if (start == std::string::npos || end == std::string::npos) return CString();
    start += strlen(open);
    // The first close may come before the first open, as in "</TD>x<TD>": that gives an empty text
    // rather than a wrapped length.
    if (end < start) return CString();
    return CString(line.substr(start, end - start));
}

namespace {

enum { kCells = 13 };

// A record of the row's cells; null when the row is damaged.
std::unique_ptr<DocumentRecord> makeRecord(const CString (&cells)[kCells], const CollectionRecord& collection) {
    // Empty number cells read as zero; any other text must be a number that fits.
    float score = 0.0f;
    int32_t pages = 0;
    // cells[5] is the score and cells[9] the page count; if either cannot be read, the whole row
    // is dropped.
    if (!cells[5].IsEmpty() && !ReadReplyFraction(cells[5], &score)) return nullptr;
    if (!cells[9].IsEmpty() && !ReadReplyCount(cells[9], &pages)) return nullptr;
    auto r = std::make_unique<DocumentRecord>();
    CopyField(r->CollectionAddress, collection.address);
    CopyField(r->CollectionPath, 100, collection.path);
    CopyField(r->CollectionName, cells[0]);
    CopyField(r->VdkVgwKey, cells[1]);
    CopyField(r->DocumentNumber, cells[2]);
    CopyField(r->DocumentRevision, cells[3]);
    CopyField(r->DocumentTitle, cells[4]);
    r->Score = score;
    CopyField(r->DocumentType, cells[6]);
    CopyField(r->DocumentFunction, cells[7]);
    CopyField(r->ProductName, cells[8]);
    r->NumPages = pages;
    CopyField(r->SubmitterEMail, cells[11]);
    CopyField(r->LanguageCode, cells[12]);
    return r;
}

} // namespace

int ReadResultPage(const char* reply, size_t length, const CollectionRecord& collection, const ResultRecordSink& add) {
    CString cells[kCells];
    int n = 0;
    int rows = 0;
    bool damaged = false;
    const char* p = reply ? reply : "";
    const char* const end = reply ? reply + length : p;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lineEnd) lineEnd = end;
        // Empty lines, such as a blank between rows or the text after a final '\n', take no cell.
        if (lineEnd > p) {
            std::string line(p, lineEnd);
            // A NUL byte has no place in a reply's text: the row that holds it is damaged.
            if (line.find('\0') != std::string::npos) damaged = true;
            if (n < kCells) {
                cells[n++] = GetCellText(line, "<TD>", "</TD>");
            } else {
                // The row's end line: its text is not used.
                ++rows;
                if (!damaged) {
                    if (std::unique_ptr<DocumentRecord> record = makeRecord(cells, collection)) add(std::move(record));
                }
                n = 0;
                damaged = false;
            }
        }
        // A last line without '\n' ends the walk here, before p would step past end.
        if (lineEnd == end) break;
        p = lineEnd + 1;
    }
    return rows;
}
