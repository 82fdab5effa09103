#include "BookmarkKeeper.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include "BookmarkTables.h"
#include "DataFolder.h"
#include "DocumentId.h"
#include "StoredText.h"
#include "TreeString.h"
#include "ViewerCall.h"

using plugin::Viewer;

namespace {

const size_t kTitleChars = 128;     // at most 128 characters of a title are kept
const size_t kTitleWidth = 129;     // in the TITLE field's width
const int32_t kTitleBytes = 1024;   // the first 128 characters of a title in any PDF text form

// Every routine: its failures (a viewer error, an allocation, anything else) end it and are
// logged with its context and message 1.
template <class Body>
bool Routine(const char* context, Body body)
{
    try {
        body();
        return true;
    } catch (...) {
        LogError(context, IDS_BOOKMARK_TREE_ERROR);
        return false;
    }
}

}  // namespace

void BookmarkTableAlert(UINT messageId)
{
    std::string text = plugin::LoadMessage(messageId);
    try {
        Viewer([&] { VIEW(Alert)(VP_ALERT_ERROR, text.c_str(), "OK", nullptr, nullptr, 1); });
    } catch (const plugin::ViewerError&) {
    }
}

void BookmarkTableReport(UINT messageId, const char* path)
{
    if (messageId == IDS_BOOKMARK_INDEX_REBUILT) LogError("OpenTable", messageId, path);
    else BookmarkTableAlert(messageId);
}

namespace {

// Tells, once for each opening of the document, that the tables cannot be written: what is
// stored is shown, but changes to the document's bookmarks cannot be kept.
void TellCannotBeWritten()
{
    CBookmarkState& s = BookmarkState();
    if (s.toldReadOnly.insert(s.documentId.str()).second) BookmarkTableAlert(IDS_BOOKMARK_DB_READ_ONLY);
}

VpCosObj CosOf(VpBookmark b)
{
    VpCosObj o = nullptr;
    Viewer([&] { o = PDM(BookmarkGetCosObj)(b); });
    return o;
}

bool Known(VpCosObj dict, const char* key)
{
    VpBool known = 0;
    Viewer([&] { known = COS(DictKnown)(dict, plugin::Atom(key)); });
    return known != 0;
}

bool IsValid(VpBookmark b)
{
    VpBool valid = 0;
    if (b) Viewer([&] { valid = PDM(BookmarkIsValid)(b); });
    return valid != 0;
}

bool HasChildren(VpBookmark b)
{
    VpBool has = 0;
    Viewer([&] { has = PDM(BookmarkHasChildren)(b); });
    return has != 0;
}

std::vector<VpBookmark> ChildrenOf(VpBookmark b)
{
    std::vector<VpBookmark> children;
    if (!HasChildren(b)) return children;
    VpBookmark child = nullptr;
    Viewer([&] { child = PDM(BookmarkGetFirstChild)(b); });
    while (IsValid(child)) {
        children.push_back(child);
        Viewer([&] { child = PDM(BookmarkGetNext)(child); });
    }
    return children;
}

VpBookmark RootOf(VpPDDoc doc)
{
    VpBookmark root = nullptr;
    Viewer([&] { root = PDM(DocGetBookmarkRoot)(doc); });
    return root;
}

CString Number(const char* format, double value)
{
    CString s;
    s.Format(format, value);
    return s;
}

CString Integer(const char* format, long long value)
{
    CString s;
    s.Format(format, value);
    return s;
}

// The fixed-point value in whole points, cut toward zero.
long long Points(VpFixed v)
{
    return v / 65536;
}

// ---------------------------------------------------------------------------- writing

// The title and destination of a bookmark of the document being written. A bookmark without a
// destination keeps empty destination values (it comes back without one).
void FillFromBookmark(CBookmarkTable& table, VpPDDoc doc, VpBookmark b, int key)
{
    // The title whole, whatever its form: UTF-16 holds NUL bytes.
    char title[kTitleBytes];
    int32_t length = 0;
    Viewer([&] { length = PDM(BookmarkGetTitle)(b, title, kTitleBytes); });
    length = std::max<int32_t>(0, std::min(length, kTitleBytes));
    const std::wstring text = plugin::PdfTextToUnicode(std::string(title, size_t(length)));
    table.m_title = plugin::StoreText(text, kTitleChars, kTitleWidth).c_str();

    int32_t page = 0;
    VpAtom fit = VP_NO_ATOM;
    VpFixedRect rect = {};
    VpFixed zoom = 0;
    bool hasDest = false;
    Viewer([&] {
        VpAction action = PDM(BookmarkGetAction)(b);
        VpDest dest = action ? PDM(ActionGetDest)(action) : nullptr;
        if (dest) dest = PDM(DestResolve)(dest, doc);
        if (dest) {
            PDM(ViewDestGetAttr)(dest, &page, &fit, &rect, &zoom);
            hasDest = true;
        }
    });
    if (hasDest) {
        const char* fitName = nullptr;
        Viewer([&] { fitName = CORE(StringFromAtom)(fit); });
        table.m_destPage = Integer("%lld", page);
        table.m_fitType = fitName ? fitName : "";
        table.m_top = Integer("%lld", Points(rect.top));
        table.m_bottom = Integer("%lld", Points(rect.bottom));
        table.m_right = Integer("%lld", Points(rect.right));
        table.m_left = Integer("%lld", Points(rect.left));
        table.m_zoom = Number("%f", zoom / 65536.0);
    }
    table.m_key = Integer("%lld", key);
    table.m_docId += BookmarkState().documentId;
}

// Writes the tree from the root in pre-order, one entry each, the rows of the bookmarks that are
// not the document's own into the one table given; their numbers into *rows. Each row takes a
// key that no live row of the document has, so that it never stands for a row stored before.
// False when a row could not be stored. Walked with a stack of its own, so a deep tree costs no
// depth of calls.
bool SerializeTree(VpPDDoc doc, VpBookmark root, CBookmarkTable& table, std::vector<uint32_t>* rows)
{
    CBookmarkState& s = BookmarkState();
    std::vector<VpBookmark> pending{root};
    while (!pending.empty()) {
        VpBookmark b = pending.back();
        pending.pop_back();
        if (!IsValid(b)) continue;
        int32_t level = 0;
        Viewer([&] { level = PDM(BookmarkGetIndent)(b); });
        VpCosObj dict = CosOf(b);
        if (Known(dict, s.runKey) && !Known(dict, kChangedKey)) {
            int32_t number = 0;
            Viewer([&] { number = COS(IntegerValue)(COS(DictGet)(dict, plugin::Atom(s.runKey))); });
            AppendTreeEntry(s.treeString, level, 1, number);
        } else {
            VpBool isRoot = 0;
            Viewer([&] { isRoot = PDM(BookmarkEqual)(b, root); });
            if (!isRoot) s.rowCounter = table.FreeKey(s.rowCounter, s.documentId);
            AppendTreeEntry(s.treeString, level, 0, s.rowCounter);
            if (!isRoot) {
                table.ClearValues();
                FillFromBookmark(table, doc, b, s.rowCounter);
                ++s.rowCounter;
                if (table.AppendRecord() != 0) return false;
                rows->push_back(table.RowOf(table.m_key, table.m_docId));
            }
        }
        std::vector<VpBookmark> children = ChildrenOf(b);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return true;
}

// The number of levels below the root of the deepest bookmark, walked with a stack of its own.
int LevelsBelow(VpBookmark root)
{
    int deepest = 0;
    std::vector<std::pair<VpBookmark, int>> pending{{root, 0}};
    while (!pending.empty()) {
        std::pair<VpBookmark, int> b = pending.back();
        pending.pop_back();
        if (b.second > deepest) deepest = b.second;
        for (VpBookmark child : ChildrenOf(b.first)) pending.push_back({child, b.second + 1});
    }
    return deepest;
}

// ---------------------------------------------------------------------------- rebuilding

// A bookmark made from its row of the one table given, as the parent's last child; null when the
// row cannot be read. The row stays in the table until the document closes.
VpBookmark MakeFromRow(CBookmarkTable& table, VpPDDoc doc, VpBookmark parent, int number)
{
    CBookmarkState& s = BookmarkState();
    uint32_t row = 0;
    table.Find(Integer("%lld", number), s.documentId, &row);
    if (row == 0) return nullptr;
    const std::string title =
        plugin::UnicodeToPdfText(plugin::StoredFieldToUnicode(table.m_title.str(), kTitleWidth));
    // A title in UTF-16 (its NUL bytes) is set after the bookmark is made.
    const bool wholeAtOnce = title.find('\0') == std::string::npos;
    int32_t page = int32_t(atoi(table.m_destPage));
    VpFixedRect rect;
    rect.left = VpFixed(atoi(table.m_left) * 65536);
    rect.top = VpFixed(atoi(table.m_top) * 65536);
    rect.right = VpFixed(atoi(table.m_right) * 65536);
    rect.bottom = VpFixed(atoi(table.m_bottom) * 65536);
    VpFixed zoom = VpFixed(atof(table.m_zoom) * 65536 + 0.5);
    VpAtom fit = plugin::Atom(table.m_fitType);

    VpBookmark made = nullptr;
    Viewer([&] { made = PDM(BookmarkAddNewChild)(parent, wholeAtOnce ? title.c_str() : ""); });
    if (!wholeAtOnce) Viewer([&] { PDM(BookmarkSetTitle)(made, title.data(), int32_t(title.size())); });
    // The destination: one the document cannot give (a page it no longer has) leaves the new
    // bookmark without one rather than losing the rest of the tree.
    try {
        Viewer([&] {
            VpPDPage p = PDM(DocAcquirePage)(doc, page);
            VpDest dest = PDM(ViewDestCreate)(doc, p, fit, &rect, zoom, 0);
            VpAction action = PDM(ActionNewFromDest)(doc, dest, doc);
            PDM(BookmarkSetAction)(made, action);
            PDM(PageRelease)(p);
        });
    } catch (const plugin::ViewerError&) {
    }
    return made;
}

// Places one entry's bookmark as the parent's last child; a bookmark made from a row and placed
// first below its parent is closed. Null when a recorded number names no recorded bookmark (the
// document's own bookmarks changed since the string was written).
VpBookmark Place(CBookmarkTable& table, VpPDDoc doc, VpBookmark parent, const TreeEntry& entry, bool first)
{
    CBookmarkState& s = BookmarkState();
    if (entry.flag == 0) {
        VpBookmark made = MakeFromRow(table, doc, parent, entry.number);
        if (made && first) Viewer([&] { PDM(BookmarkSetOpen)(made, 0); });
        return made;
    }
    if (entry.number >= s.recordedCount) return nullptr;
    VpBookmark own = s.bookmarks[size_t(entry.number)];
    Viewer([&] { PDM(BookmarkAddChild)(parent, own); });
    return own;
}

// Hangs the entries below the root in one pass: the path from the root to the bookmark placed
// last gives each entry its parent. An entry that cannot be placed is left out with the entries
// below it.
void RebuildBookmarkTree(VpPDDoc doc, const std::vector<TreeEntry>& entries, VpBookmark root)
{
    CBookmarkState& s = BookmarkState();
    CBookmarkTable table(s.bookmarkPath, BookmarkTableReport);
    if (table.CannotBeWritten()) TellCannotBeWritten();
    std::vector<VpBookmark> path{root};   // path[d]: the bookmark placed last at depth d
    int skipBelow = 0;                    // entries deeper than this are left out; 0: none
    for (const TreeEntry& entry : entries) {
        if (skipBelow > 0 && entry.depth > skipBelow) continue;
        skipBelow = 0;
        const bool first = size_t(entry.depth) == path.size();
        path.resize(size_t(entry.depth));
        VpBookmark placed = Place(table, doc, path.back(), entry, first);
        if (placed) path.push_back(placed);
        else skipBelow = entry.depth;
    }
}

// ---------------------------------------------------------------------------- stored trees

// What is stored for a key: the rows of its tree strings and of the bookmarks each names.
struct StoredTrees {
    std::vector<uint32_t> strings, rows;
};

// Every stored tree of the key and the rows of the bookmarks each names: the tree written next
// takes their place, so that a key never has two (one document open under two names, both
// closed, keeps the tree closed last).
StoredTrees FindStoredTrees(CStringStore& store, CBookmarkTable& table, const CString& key)
{
    StoredTrees found;
    std::vector<CString> trees;
    store.ReadAll(key, &trees, &found.strings);
    for (const CString& tree : trees) {
        std::vector<TreeEntry> entries;
        if (!ParseTreeString(tree, size_t(tree.GetLength()), &entries)) continue;
        for (const TreeEntry& entry : entries) {
            if (entry.flag != 0) continue;
            if (uint32_t row = table.RowOf(Integer("%lld", entry.number), key)) found.rows.push_back(row);
        }
    }
    return found;
}

// For a document keyed by its content: the key its file name stored bookmarks under is kept.
void RecordNameKey(VpPDDoc doc, const CString& key)
{
    if (!plugin::IsContentKey(key.str())) return;
    const std::string name = plugin::NameKey(plugin::DocumentPath(doc));
    if (!name.empty()) CNameTable(BookmarkState().namePath, BookmarkTableReport).Set(name.c_str(), key);
}

// A document keyed by its content that has no stored tree: when its file name stored one under
// another content key (the file was changed since), the log names the document.
void TellEarlierContent(VpPDDoc doc, CStringStore& store, const CString& key)
{
    if (!plugin::IsContentKey(key.str())) return;
    const CBookmarkState& s = BookmarkState();
    const std::string path = plugin::DocumentPath(doc);
    const std::string name = plugin::NameKey(path);
    if (name.empty() || GetFileAttributesA(s.namePath) == INVALID_FILE_ATTRIBUTES) return;
    CString earlier = CNameTable(s.namePath, BookmarkTableReport).KeyOf(name.c_str());
    CString tree;
    uint32_t row = 0;
    if (!earlier.IsEmpty() && earlier != key && store.Read(earlier, &tree, &row))
        LogError("RestoreBookmarks", IDS_BOOKMARK_EARLIER_CONTENT, path);
}

// Closes every bookmark below b, walked with a stack of its own.
void CloseAll(VpBookmark b)
{
    std::vector<VpBookmark> pending = ChildrenOf(b);
    while (!pending.empty()) {
        VpBookmark child = pending.back();
        pending.pop_back();
        Viewer([&] { PDM(BookmarkSetOpen)(child, 0); });
        std::vector<VpBookmark> below = ChildrenOf(child);
        pending.insert(pending.end(), below.begin(), below.end());
    }
}

}  // namespace

// ---------------------------------------------------------------------------- state

CBookmarkState& BookmarkState()
{
    static CBookmarkState state;
    return state;
}

CString MakeRunKey(long long seconds)
{
    CString text;
    text.Format("%lld", seconds);
    return text.GetLength() > 8 ? text.Right(8) : text;
}

// ---------------------------------------------------------------------------- routines

int InsertKeys(VpPDDoc doc)
{
    CBookmarkState& s = BookmarkState();
    int result = 0;
    Routine("InsertKeys", [&] {
        s.recordedCount = 0;
        VpBookmark root = RootOf(doc);
        if (!HasChildren(root)) {
            result = 1;
            return;
        }
        VpBookmark first = nullptr;
        Viewer([&] { first = PDM(BookmarkGetFirstChild)(root); });
        if (!IsValid(first) || Known(CosOf(first), s.runKey)) return;

        VpCosDoc cosDoc = nullptr;
        Viewer([&] { cosDoc = PDM(DocGetCosDoc)(doc); });
        s.bookmarks.assign(CBookmarkState::kMaxBookmarks, nullptr);
        // Pre-order from the root: the root, then each child's subtree in order.
        std::vector<VpBookmark> pending{root};
        while (!pending.empty()) {
            VpBookmark b = pending.back();
            pending.pop_back();
            if (!IsValid(b)) continue;
            VpCosObj dict = CosOf(b);
            int32_t number = s.recordedCount;
            Viewer([&] { COS(DictPut)(dict, plugin::Atom(s.runKey), COS(NewInteger)(cosDoc, 0, number)); });
            if (s.recordedCount == CBookmarkState::kMaxBookmarks) throw std::length_error("more than 5000 bookmarks");
            s.bookmarks[size_t(s.recordedCount++)] = b;
            std::vector<VpBookmark> children = ChildrenOf(b);
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
        result = 1;
    });
    return result;
}

void BuildString(VpPDDoc doc)
{
    CBookmarkState& s = BookmarkState();
    Routine("BuildString", [&] {
        GetID(doc);
        s.openKeys.erase(doc);
        if (s.documentId.IsEmpty()) return;
        // The document closes: the next opening is told anew.
        const bool told = s.toldReadOnly.erase(s.documentId.str()) > 0;
        // A stored tree that was refused at the opening stays as it is, and nothing is added.
        if (s.refusedTrees.erase(s.documentId.str())) return;
        CStringStore store(s.stringStorePath, BookmarkTableReport);
        CBookmarkTable table(s.bookmarkPath, BookmarkTableReport);
        if (store.CannotBeWritten() || table.CannotBeWritten()) {
            if (!told) BookmarkTableAlert(IDS_BOOKMARK_DB_READ_ONLY);
            return;
        }
        // The rows stored for the document give way to what is written now, once that is whole
        // on the disc: until then the old tree stays whole. The rows the document was rebuilt
        // from stayed in the tables until now, so a viewer that ends without closing it loses
        // nothing.
        const StoredTrees old = FindStoredTrees(store, table, s.documentId);
        VpBookmark root = RootOf(doc);
        s.treeString.Empty();
        if (HasChildren(root)) {
            s.lastRoot = root;
            // A tree deeper than a stored tree may go would never be taken back: nothing is
            // written.
            if (LevelsBelow(root) > kMaxTreeDepth) throw std::length_error("bookmark tree too deep to store");
            // A table that cannot be opened has said so.
            if (!store.IsOpen() || !table.IsOpen()) throw std::runtime_error("bookmark tables not open");
            std::vector<uint32_t> rows;
            bool stored = SerializeTree(doc, root, table, &rows) && table.Flush() == 0;
            AppendTreeEnd(s.treeString);
            // The switch from the old tree to the new one: the old tree strings give way to the
            // new one in one step of the string store, which names only rows written above.
            stored = stored && store.ReplaceRows(old.strings, {CDbValues{s.documentId, s.treeString}});
            if (!stored) {
                table.DeleteRows(rows);
                BookmarkTableAlert(IDS_BOOKMARK_NOT_STORED);
                throw std::runtime_error("bookmark tree not stored");
            }
        } else if (!old.strings.empty() && !store.ReplaceRows(old.strings, {})) {
            BookmarkTableAlert(IDS_BOOKMARK_NOT_STORED);
            throw std::runtime_error("bookmark tree not given up");
        }
        // The old tree's rows, which no tree string names any more.
        if (table.DeleteRows(old.rows) != 0) LogError("BuildString", IDS_BOOKMARK_TREE_ERROR);
        if (!s.treeString.IsEmpty()) RecordNameKey(doc, s.documentId);
    });
}

void RestoreBookmarks(VpPDDoc doc)
{
    CBookmarkState& s = BookmarkState();
    Routine("BuildString", [&] {
        VpBookmark root = RootOf(doc);
        GetID(doc);
        if (s.documentId.IsEmpty()) return;
        CStringStore store(s.stringStorePath, BookmarkTableReport);
        if (store.CannotBeWritten()) TellCannotBeWritten();
        s.treeString.Empty();
        uint32_t row = 0;
        if (!store.Read(s.documentId, &s.treeString, &row)) {
            TellEarlierContent(doc, store, s.documentId);
            return;
        }
        // The whole string is read before anything changes: a tree the plug-in does not take
        // leaves the document's own bookmarks and the tables as they are.
        std::vector<TreeEntry> entries;
        if (!ParseTreeString(s.treeString, size_t(s.treeString.GetLength()), &entries)) {
            s.refusedTrees.insert(s.documentId.str());
            BookmarkTableAlert(IDS_BOOKMARK_DB_FAILED);
            throw std::runtime_error("stored tree refused");
        }
        if (HasChildren(root)) {
            // The document's own bookmarks leave the tree; the string hangs them back.
            for (int n = 0; n < s.recordedCount; ++n) {
                VpBookmark b = s.bookmarks[size_t(n)];
                VpBool isRoot = 0;
                Viewer([&] { isRoot = PDM(BookmarkEqual)(b, root); });
                if (!isRoot) Viewer([&] { PDM(BookmarkUnlink)(b); });
            }
        }
        RebuildBookmarkTree(doc, entries, root);
    });
}

void CollapseBookmarks(VpPDDoc doc)
{
    Routine("BuildString", [&] {
        CloseAll(RootOf(doc));
        Viewer([&] { PDM(DocClearFlags)(doc, VP_PDDOC_NEEDS_SAVE); });
    });
}

void GetID(VpPDDoc doc)
{
    CBookmarkState& s = BookmarkState();
    // Never the key of the document before: without a key of its own a document has no rows.
    s.documentId.Empty();
    Routine("GetID", [&] {
        // The key the document opened with, else its key now.
        auto kept = s.openKeys.find(doc);
        std::string key = kept != s.openKeys.end() ? kept->second : plugin::DocumentKey(doc);
        if (key.empty()) throw std::runtime_error("no key for the document");
        s.openKeys[doc] = key;
        s.documentId = key.c_str();
    });
}

void GetFilePaths()
{
    CBookmarkState& s = BookmarkState();
    Routine("GetFilePaths", [&] {
        std::string folder;
        if (!plugin::GetDataFolder(folder)) throw std::runtime_error("no data folder");
        s.logPath = (folder + "\\BookmarkLog.txt").c_str();
        s.stringStorePath = (folder + "\\Tessbmstr.dbf").c_str();
        s.namePath = (folder + "\\Tessbmnam.dbf").c_str();
        if (!plugin::CreateFolder(folder)) throw std::runtime_error("data folder not made");
        s.bookmarkPath = (folder + "\\Tessmarks.dbf").c_str();
    });
}

void LogError(const char* context, UINT messageId, const std::string& detail)
{
    CBookmarkState& s = BookmarkState();
    if (s.logPath.IsEmpty()) return;
    // The active document's identifier and page; a line without them when none is active.
    std::string id;
    int32_t page = -1;
    try {
        VpAVDoc active = nullptr;
        Viewer([&] { active = VIEW(GetActiveDoc)(); });
        if (active) {
            VpPDDoc doc = nullptr;
            Viewer([&] {
                doc = VIEW(DocGetPDDoc)(active);
                page = VIEW(PageViewGetPageNum)(VIEW(DocGetPageView)(active));
            });
            uint8_t bytes[plugin::kDocumentIdBytes] = {};
            Viewer([&] { plugin::ReadDocumentIdBytes(doc, bytes); });
            id = plugin::FormatDocumentId(bytes);
        }
    } catch (...) {
    }
    std::string line = "B" + id + " " + std::to_string(page) + " " + plugin::LogTime() + "  " + context + ": " +
                       plugin::LoadMessage(messageId) + (detail.empty() ? "" : " " + detail) + "\n";
    plugin::AppendLogLine(s.logPath.GetString(), line);
}
