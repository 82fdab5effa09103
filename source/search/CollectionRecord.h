// CollectionRecord: one collection offered by the collection dialog, and the reader of the
// collection-list replies ("5230" and "5270") that make them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

struct CollectionRecord {
    char address[16] = {};   // server address (at most 12 bytes), ":", port (at most 2 bytes)
    char name[100] = {};     // the key by which collections are matched everywhere
    char path[260] = {};     // the path of a "5230" record, the title of a "5270" record
    int32_t selected = 0;
};

// Reads a collection-list reply of length bytes: per collection the address in square brackets,
// then the port, the name and the path ("5230", withDescriptions false) or the port, the name,
// the directory and the title ("5270", withDescriptions true), each followed by ";". Fields are
// read in their places, so an empty field stays empty. A record runs from its "[" to the next
// one (no field holds "["): a record cut short, or holding a NUL byte, is damaged and skipped,
// and the records after it are read. Each record is handed to add as soon as it is read; returns
// how many were. A failed allocation throws std::bad_alloc; the records handed out stay.
using CollectionRecordSink = std::function<void(const CollectionRecord&)>;
int ReadCollectionList(const char* reply, size_t length, bool withDescriptions, const CollectionRecordSink& add);
