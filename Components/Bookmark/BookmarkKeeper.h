// Tessmarks32: the user's bookmark tree of a document survives its closing. When a document
// closes, its tree is written as a tree string (the document's own bookmarks by their pre-order
// numbers, every other bookmark as a row of the bookmark table); when it opens again, its own
// bookmarks are detached and the tree rebuilt from that string.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>
#include "fwstring.h"
#include "viewerplugin.h"

// The changed mark: a retitled bookmark's dictionary holds this key with the integer 5.
const char* const kChangedKey = "DB";
const int32_t kChangedValue = 5;

// Messages of the plug-in's string table.
const UINT IDS_BOOKMARK_TREE_ERROR = 1;
const UINT IDS_BOOKMARK_EARLIER_CONTENT = 3;
const UINT IDS_BOOKMARK_NOT_STORED = 4;
const UINT IDS_BOOKMARK_NOT_COMPACTED = 12;

// The state of the plug-in between the viewer's calls: one set, for one document at a time.
struct CBookmarkState {
    static const int kMaxBookmarks = 5000;

    std::vector<VpBookmark> bookmarks;   // entry n: the recorded bookmark of pre-order number n
    int recordedCount = 0;
    int rowCounter = 0;                  // the next row key; never reset while loaded
    VpBookmark lastRoot = nullptr;       // the bookmark root of the document written last
    CString treeString;
    CString documentId;
    CString runKey;                      // the key recorded bookmarks carry in this run
    CString bookmarkPath, stringStorePath, namePath, logPath;
    // The key of each open document's rows, computed when it opened and kept for its closing:
    // a file gone or changed meanwhile leaves the document under the key it opened with.
    std::map<VpPDDoc, std::string> openKeys;
    // The documents, by identifier, whose stored tree was refused at their opening: their rows
    // stay as they are, and nothing is written for them at their closing.
    std::set<std::string> refusedTrees;
    // The documents, by identifier, told since their opening that the tables cannot be written.
    std::set<std::string> toldReadOnly;
};

CBookmarkState& BookmarkState();

// The run key for a time (seconds since 1970): the last 8 characters of its decimal text.
CString MakeRunKey(long long seconds);

// The routines of the plug-in; each catches its own failures and logs them.
int InsertKeys(VpPDDoc doc);
void BuildString(VpPDDoc doc);
void RestoreBookmarks(VpPDDoc doc);
void CollapseBookmarks(VpPDDoc doc);
void GetID(VpPDDoc doc);
void GetFilePaths();

// The viewer's alert of one of the plug-in's messages (a table that cannot be opened).
void BookmarkTableAlert(UINT messageId);
// What a table tells of its opening: an alert, or a line in the log for an index built again.
void BookmarkTableReport(UINT messageId, const char* path);

// Appends one line to the log: "B", the active document's identifier and page, the time, the
// context and the message (and, when given, a blank and the detail).
void LogError(const char* context, UINT messageId, const std::string& detail = std::string());
