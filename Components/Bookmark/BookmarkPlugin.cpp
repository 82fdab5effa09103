// Tessmarks32's place in the viewer: its handshake description, init and unload, and the
// handlers of the notifications it registers.
#include <ctime>
#include "BookmarkKeeper.h"
#include "BookmarkTables.h"
#include "PluginFrame.h"
#include "ViewerCall.h"
#include "fwapp.h"

using plugin::Viewer;

namespace {

// The application object of the plug-in's module, named Tessmarks32; the single instance is
// theApp.
class CBookmarkPluginApp : public CWinApp {
public:
    CBookmarkPluginApp() : CWinApp("Tessmarks32") {}
};

CBookmarkPluginApp theApp;

const char* const kTitleKey = "Title";

// Every document closes without a save prompt and without saving.
VpBool VPAPI ReplacedViewEntry(VpAVDoc doc, VpBool /*noSave*/)
{
    return plugin::CloseWithoutSaving(doc);
}

bool IsExternal(VpAVDoc doc)
{
    VpBool external = 0;
    // Like every viewer, PD and Cos call in this file, the query runs inside Viewer.
    Viewer([&] { external = VIEW(DocIsExternal)(doc); });
    return external != 0;
}

void VPAPI OnDocOpened(VpAVDoc doc, int32_t /*error*/, void* /*clientData*/)
{
    // External documents are passed over here and at closing alike, so their bookmarks are neither
    // rebuilt nor written.
    if (!doc || IsExternal(doc)) return;
    VpPDDoc pdDoc = nullptr;
    VpAVWindow window = nullptr;
    VpCursor kept = nullptr;
    Viewer([&] {
        pdDoc = VIEW(DocGetPDDoc)(doc);
        // The window stays hidden and the wait cursor shows while the tree is rebuilt; the cursor
        // in use before is kept to be put back afterwards.
        VIEW(DocSetViewMode)(doc, VP_VIEW_BOOKMARKS);
        kept = VIEW(GetCursor)();
        VIEW(SetCursor)(VIEW(GetStdCursor)(VP_CURSOR_WAIT));
        window = VIEW(DocGetWindow)(doc);
        VIEW(WindowHide)(window);
        VIEW(SetCursor)(VIEW(GetStdCursor)(VP_CURSOR_WAIT));
    });
    // Only a result of 1 from InsertKeys leads to the tree being rebuilt and collapsed; any other
    // result leaves the bookmarks as the document opened with them.
    if (InsertKeys(pdDoc) == 1) {
        RestoreBookmarks(pdDoc);
        CollapseBookmarks(pdDoc);
    }
    // Reached after both outcomes of InsertKeys, so the hidden window is shown again and the kept
    // cursor restored.
    Viewer([&] {
        VIEW(WindowShow)(window);
        VIEW(SetCursor)(kept);
    });
}

void VPAPI OnDocClosing(VpAVDoc doc, void* /*clientData*/)
{
    if (!doc || IsExternal(doc)) return;
    VpPDDoc pdDoc = nullptr;
    VpCursor kept = nullptr;
    Viewer([&] {
        pdDoc = VIEW(DocGetPDDoc)(doc);
        kept = VIEW(GetCursor)();
        VIEW(SetCursor)(VIEW(GetStdCursor)(VP_CURSOR_WAIT));
    });
    // Runs on the will-close notification, while the document and its bookmark tree can still be
    // read.
    BuildString(pdDoc);
    Viewer([&] { VIEW(SetCursor)(kept); });
}

// A retitled bookmark is marked, so that it is written as a row when its document closes.
void MarkBookmarkChanged(VpBookmark bookmark)
{
    Viewer([&] {
        // The integer object is created in the Cos document of the active document.
        VpCosDoc cosDoc = PDM(DocGetCosDoc)(VIEW(DocGetPDDoc)(VIEW(GetActiveDoc)()));
        COS(DictPut)(PDM(BookmarkGetCosObj)(bookmark), plugin::Atom(kChangedKey),
                     COS(NewInteger)(cosDoc, 0, kChangedValue));
    });
}

void VPAPI OnBookmarkChanged(VpBookmark bookmark, VpAtom key, void* /*clientData*/)
{
    // Only a change of the title key marks the bookmark; changes to any other key are ignored.
    if (key == plugin::Atom(kTitleKey)) MarkBookmarkChanged(bookmark);
}

// A failure that a handler's routines did not catch and log ends the handler.
template <class Handler>
void Guard(Handler h)
{
    try {
        h();
    } catch (...) {
    }
}

// Each registered entry wraps its handler in Guard, so no exception leaves a handler back into the
// viewer.
void VPAPI DocOpened(VpAVDoc doc, int32_t error, void* data) { Guard([&] { OnDocOpened(doc, error, data); }); }
void VPAPI DocClosing(VpAVDoc doc, void* data) { Guard([&] { OnDocClosing(doc, data); }); }
void VPAPI BookmarkChanged(VpBookmark b, VpAtom key, void* data) { Guard([&] { OnBookmarkChanged(b, key, data); }); }

VpBool VPAPI PluginInit()
{
    plugin::ReplaceCloseEntry(reinterpret_cast<void*>(ReplacedViewEntry));
    GetFilePaths();
    // The run key comes from the current time, once per load.
    BookmarkState().runKey = MakeRunKey(static_cast<long long>(time(nullptr)));
    plugin::RegisterNotification(VpNotify_BookmarkDidChange, reinterpret_cast<void*>(BookmarkChanged));
    plugin::RegisterNotification(VpNotify_DocWillClose, reinterpret_cast<void*>(DocClosing));
    plugin::RegisterNotification(VpNotify_DocDidOpen, reinterpret_cast<void*>(DocOpened));
    return 1;
}

VpBool VPAPI PluginUnload()
{
    CBookmarkState& s = BookmarkState();
    bool packed = false, writable = true;
    {
        CBookmarkTable table(s.bookmarkPath, BookmarkTableReport);
        CStringStore store(s.stringStorePath, BookmarkTableReport);
        // Tables that cannot be opened or written (each has said so) are not compacted.
        writable = table.Writable() && store.Writable();
        // A table that cannot be written counts as done. Because of the &&, the string store is
        // compacted only after the bookmark table's Close returned 1.
        packed = !writable || (table.Close() == 1 && store.Close() == 1);
        // The name table is compacted only when the other two were, and only if its file exists.
        if (writable && packed && GetFileAttributesA(s.namePath) != INVALID_FILE_ATTRIBUTES) {
            CNameTable names(s.namePath, BookmarkTableReport);
            packed = !names.Writable() || names.Pack(false) == 1;
        }
    }
    // On failure the recorded bookmarks are kept and 0 is returned to the viewer.
    if (!packed) {
        LogError("PluginUnload", IDS_BOOKMARK_TREE_ERROR, plugin::LoadMessage(IDS_BOOKMARK_NOT_COMPACTED));
        return 0;
    }
    s.bookmarks.clear();
    // Asks the vector to release its capacity as well as its entries.
    s.bookmarks.shrink_to_fit();
    return 1;
}

}  // namespace

const plugin::Description kPluginDescription = {
    "TESSbookmark",
    {VP_VERSION_20002, VP_VERSION_20002},
    {VP_VERSION_20002, VP_VERSION_20002},
    {VP_VERSION_20003, VP_VERSION_20002},
    {VP_VERSION_20003, VP_VERSION_20002},
    {VP_VERSION_20002, VP_VERSION_20000},
    PluginInit,
    PluginUnload,
    nullptr,
    nullptr,
};
