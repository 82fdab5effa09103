// The bookmark tree string: one entry per bookmark in pre-order, each "level*flag*number*",
// then "-1". Flag 1: one of the document's own bookmarks, by its pre-order number; flag 0: a
// bookmark kept as a row of the bookmark table, by the row's key.
#pragma once
#include <climits>
#include "fwstring.h"

void AppendTreeEntry(CString& tree, int level, int flag, int number);
void AppendTreeEnd(CString& tree);

// Reads the entries of a tree string in order. Whatever is not a whole entry (the closing
// "-1", a damaged tail) ends the string.
class CTreeReader {
public:
    static constexpr int kEnd = INT_MIN;

    explicit CTreeReader(const char* text) : m_p(text) {}
    // The level of the next entry without moving; kEnd when there is none.
    int PeekLevel() const;
    // The next entry; false when there is none.
    bool ReadEntry(int* level, int* flag, int* number);

private:
    static bool Field(const char*& p, int* value);
    const char* m_p;
};
