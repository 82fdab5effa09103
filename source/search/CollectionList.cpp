/*
 * Splits a collection-list reply at each "[" and hands each piece to readRecord. readRecord takes
 * the address up to "]" and then a fixed count of ";"-ended fields. Each record it reads is passed
 * to the sink at once, and its count is returned.
 */
#include "CollectionRecord.h"
#include "DocumentRecord.h"
#include <cstring>
#include <string>

namespace {

// Returns null for an empty or inverted range, where memchr would otherwise get a wrapped length.
const char* find(const char* from, const char* end, char c) {
    return from < end ? static_cast<const char*>(memchr(from, c, static_cast<size_t>(end - from))) : nullptr;
}

// Reads the record whose text follows its "[" in [p, end); false when it is damaged.
bool readRecord(const char* p, const char* end, bool withDescriptions, CollectionRecord* r) {
    const size_t fieldCount = withDescriptions ? 4 : 3;   // after the address
    const char* const start = p;
    const char* close = find(p, end, ']');
    if (!close) return false;
    std::string address(p, close);
    p = close + 1;
    // The ";" after "]" is optional, so "[addr]port;" and "[addr];port;" both put the port in the
    // first field.
    if (p < end && *p == ';') ++p;
    std::string fields[4];
    for (size_t i = 0; i < fieldCount; ++i) {
        const char* semicolon = find(p, end, ';');
        if (!semicolon) return false;   // cut short
        fields[i].assign(p, semicolon);
        p = semicolon + 1;
    }
    // The NUL check covers only the bytes read, from after "[" to past the last field; anything
    // after that field up to the next "[" is ignored.
    if (find(start, p, '\0')) return false;
    std::string shownAddress = address.substr(0, 12) + ":" + fields[0].substr(0, 2);
    CopyField(r->address, shownAddress.c_str());
    CopyField(r->name, fields[1].c_str());
    // With descriptions, field 2, the directory, is skipped and the title is stored as the path.
    CopyField(r->path, fields[withDescriptions ? 3 : 2].c_str());
    return true;
}

} // namespace

int ReadCollectionList(const char* reply, size_t length, bool withDescriptions, const CollectionRecordSink& add) {
    if (!reply) return 0;
    const char* const end = reply + length;
    int added = 0;
    for (const char* open = find(reply, end, '['); open;) {
        // The next "[" bounds this record, so a damaged record cannot swallow the one after it.
        const char* next = find(open + 1, end, '[');
        CollectionRecord record;
        if (readRecord(open + 1, next ? next : end, withDescriptions, &record)) {
            add(record);
            ++added;
        }
        open = next;
    }
    return added;
}
