// CollectionRecord: one collection offered by the collection dialog, and the reader of the
// collection-list replies ("5230" and "5270") that make them.
#pragma once
#include <cstdint>
#include <vector>

struct CollectionRecord {
    char address[16] = {};   // server address (at most 12 bytes), ":", port (at most 2 bytes)
    char name[100] = {};     // the key by which collections are matched everywhere
    char path[260] = {};     // the path of a "5230" record, the title of a "5270" record
    int32_t selected = 0;
};

// Reads a collection-list reply: per collection the address in square brackets, then the port,
// the name and the path ("5230", withDescriptions false) or the port, the name, the directory
// and the title ("5270", withDescriptions true), each followed by ";". Fields are read in their
// places, so an empty field stays empty; a record cut short by the reply's end is dropped.
std::vector<CollectionRecord> ParseCollectionList(const char* reply, bool withDescriptions);
