// The bookmark tree string: one entry per bookmark in pre-order, each "level*flag*number*",
// then "-1". Flag 1: one of the document's own bookmarks, by its pre-order number; flag 0: a
// bookmark kept as a row of the bookmark table, by the row's key.
#pragma once
#include <climits>
#include <cstddef>
#include <vector>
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
    // The text after the entries read.
    const char* Rest() const { return m_p; }

private:
    static bool Field(const char*& p, int* value);
    const char* m_p;
};

// One bookmark below the root of a stored tree: its depth below the root (1 for the top level)
// and what names it.
struct TreeEntry {
    int depth;
    int flag;
    int number;
};

// The deepest level below the root that a stored tree may use.
const int kMaxTreeDepth = 64;

// Reads a whole tree string, in one pass, into the entries below the root. False, with nothing
// to rebuild, for a tree the plug-in does not take: one that is not whole entries closed by
// "-1"; a flag other than 0 and 1; a negative number; an entry that goes more than one level
// deeper than the entry before it, or not below the root, or more than kMaxTreeDepth levels
// below it; one of the document's own bookmarks named twice, or the root named below itself.
bool ParseTreeString(const char* text, size_t length, std::vector<TreeEntry>* entries);
