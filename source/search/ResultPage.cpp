#include "ResultPage.h"
#include <cstdlib>
#include <cstring>
#include <string>

int ReadReplyTotal(const char* reply) {
    if (!reply) return 0;
    const char* semicolon = strchr(reply, ';');
    if (!semicolon) return 0;
    std::string number(reply, static_cast<size_t>(semicolon - reply));
    if (number.size() > 255) number.resize(255);
    return atoi(number.c_str());
}

CString GetCellText(const char* line, const char* open, const char* close) {
    const char* start = strstr(line, open);
    const char* end = strstr(line, close);
    if (!start || !end) return CString();
    start += strlen(open);
    if (end < start) return CString();
    return CString(start, static_cast<int>(end - start));
}

std::vector<std::unique_ptr<DocumentRecord>> ReadResultPage(const char* reply, const CollectionRecord& collection) {
    enum { kCells = 13 };
    std::vector<std::unique_ptr<DocumentRecord>> records;
    CString cells[kCells];
    int n = 0;
    const char* p = reply ? reply : "";
    while (*p) {
        const char* end = strchr(p, '\n');
        size_t length = end ? static_cast<size_t>(end - p) : strlen(p);
        if (length > 0) {
            std::string line(p, length);
            if (n < kCells) {
                cells[n++] = GetCellText(line.c_str(), "<TD>", "</TD>");
            } else {
                // The row's end line: its text is not used.
                auto r = std::make_unique<DocumentRecord>();
                CopyField(r->CollectionAddress, collection.address);
                CopyField(r->CollectionPath, 100, collection.path);
                CopyField(r->CollectionName, cells[0]);
                CopyField(r->VdkVgwKey, cells[1]);
                CopyField(r->DocumentNumber, cells[2]);
                CopyField(r->DocumentRevision, cells[3]);
                CopyField(r->DocumentTitle, cells[4]);
                r->Score = static_cast<float>(atof(cells[5]));
                CopyField(r->DocumentType, cells[6]);
                CopyField(r->DocumentFunction, cells[7]);
                CopyField(r->ProductName, cells[8]);
                r->NumPages = atoi(cells[9]);
                CopyField(r->SubmitterEMail, cells[11]);
                CopyField(r->LanguageCode, cells[12]);
                records.push_back(std::move(r));
                n = 0;
            }
        }
        if (!end) break;
        p = end + 1;
    }
    return records;
}
