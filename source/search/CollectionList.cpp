#include "CollectionRecord.h"
#include "DocumentRecord.h"
#include <cstring>
#include <string>

std::vector<CollectionRecord> ParseCollectionList(const char* reply, bool withDescriptions) {
    std::vector<CollectionRecord> records;
    if (!reply) return records;
    const size_t fieldCount = withDescriptions ? 4 : 3;   // after the address
    const char* p = reply;
    for (;;) {
        const char* open = strchr(p, '[');
        if (!open) break;
        const char* close = strchr(open + 1, ']');
        if (!close) break;
        std::string address(open + 1, close);
        p = close + 1;
        if (*p == ';') ++p;
        std::vector<std::string> fields;
        while (fields.size() < fieldCount) {
            const char* end = strchr(p, ';');
            if (!end) break;
            fields.emplace_back(p, end);
            p = end + 1;
        }
        if (fields.size() < fieldCount) break;   // the reply ended inside this record

        CollectionRecord r;
        std::string shownAddress = address.substr(0, 12) + ":" + fields[0].substr(0, 2);
        CopyField(r.address, shownAddress.c_str());
        CopyField(r.name, fields[1].c_str());
        CopyField(r.path, fields[withDescriptions ? 3 : 2].c_str());
        records.push_back(r);
    }
    return records;
}
