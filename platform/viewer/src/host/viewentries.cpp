// "AcroView": the viewer's documents, windows, page views, menus, cursors, alerts, printing.
#include <cstring>

#include "entries.h"

namespace viewer {
namespace entries {
namespace {

// Each helper turns a handle into its document and passes the kind the handle must have. An AVDoc
// handle given where a page view is needed is therefore refused like an unknown one.
std::shared_ptr<ViewerDocument> NeedAVDoc(VpAVDoc doc) { return NeedDocument(doc, ObjectKind::AVDoc); }
std::shared_ptr<ViewerDocument> NeedPageView(VpPageView view) { return NeedDocument(view, ObjectKind::PageView); }
std::shared_ptr<ViewerDocument> NeedWindow(VpAVWindow window) { return NeedDocument(window, ObjectKind::AVWindow); }

std::shared_ptr<Menu> NeedMenu(VpMenu menu) { return Need<Menu>(menu, ObjectKind::Menu); }
std::shared_ptr<MenuItem> NeedItem(VpMenuItem item) { return Need<MenuItem>(item, ObjectKind::MenuItem); }

// The button labels are not used. The beep, when asked for, sounds before the box, and the answer
// is whatever the host's Alert returns.
int32_t VPAPI Alert(int32_t icon, const char* message, const char* /*button1*/, const char* /*button2*/,
                    const char* /*button3*/, VpBool beep) {
    return RunEntry<int32_t>([&] {
        if (beep) MessageBeep(MB_OK);
        return static_cast<int32_t>(Host().Alert(icon, message ? message : ""));
    });
}

VpAVDoc VPAPI GetActiveDoc() {
    return RunEntry<VpAVDoc>([&] {
        return FacetHandle<VpAVDoc>(Host().session().documents.Active(), ObjectKind::AVDoc);
    });
}

// Calls proc for each open document, in opening order, until it answers false.
void VPAPI EnumDocs(VpCallback proc, void* clientData) {
    RunVoidEntry([&] {
        auto p = reinterpret_cast<VpDocEnumProc>(Host().CallbackProc(proc));
        if (!p) Fail(VP_ERR_BAD_PARAMETER);
        // The handles are gathered first and the procedure is called afterwards. A procedure that
        // opens or closes documents therefore cannot disturb the walk over the list. Documents
        // without a model or already closing are left out.
        std::vector<VpAVDoc> docs;
        DocumentList& list = Host().session().documents;
        for (size_t i = 0; i < list.Count(); ++i)
            if (DocumentPtr d = list.At(static_cast<long>(i)))
                if (d->model() && !d->closing) docs.push_back(FacetHandle<VpAVDoc>(d, ObjectKind::AVDoc));
        for (VpAVDoc d : docs)
            if (!p(d, clientData)) break;
    });
}

VpMenuBar VPAPI GetMenubar() {
    return RunEntry<VpMenuBar>([&] { return HandleOf<VpMenuBar>(Host().menus.bar()); });
}

// Both the extension and the callback must be ones the host knows. The host keeps registrations in
// order, and Notify later calls them in that order.
void VPAPI RegisterNotification(int32_t notification, VpExtension extension, VpCallback proc, void* clientData) {
    RunVoidEntry([&] {
        if (!Host().IsExtension(extension) || !Host().CallbackProc(proc)) Fail(VP_ERR_BAD_PARAMETER);
        Host().RegisterNotification(notification, extension, proc, clientData);
    });
}

// The viewer's own close: plug-ins may put their entry in its place and call this one.
VpBool VPAPI DocClose(VpAVDoc doc, VpBool /*noSave*/) {
    // The stand-in never saves a document, so the no-save flag changes nothing.
    return RunEntry<VpBool>([&] { return static_cast<VpBool>(Host().CloseDocument(NeedAVDoc(doc))); });
}

// The PDDoc, page view and window are facets of one document. Asking again yields the same handle
// for as long as that facet lives.
VpPDDoc VPAPI DocGetPDDoc(VpAVDoc doc) {
    return RunEntry<VpPDDoc>([&] { return FacetHandle<VpPDDoc>(NeedAVDoc(doc), ObjectKind::PDDoc); });
}

VpPageView VPAPI DocGetPageView(VpAVDoc doc) {
    return RunEntry<VpPageView>([&] { return FacetHandle<VpPageView>(NeedAVDoc(doc), ObjectKind::PageView); });
}

VpAVWindow VPAPI DocGetWindow(VpAVDoc doc) {
    return RunEntry<VpAVWindow>([&] { return FacetHandle<VpAVWindow>(NeedAVDoc(doc), ObjectKind::AVWindow); });
}

// The mode is stored on the model and the document is redrawn, so that the window shows the
// change.
void VPAPI DocSetViewMode(VpAVDoc doc, int32_t mode) {
    RunVoidEntry([&] {
        std::shared_ptr<ViewerDocument> d = NeedAVDoc(doc);
        d->model()->viewMode = mode;
        d->Redraw();
    });
}

VpMenu VPAPI MenubarAcquireMenuByName(VpMenuBar menubar, const char* name) {
    return RunEntry<VpMenu>([&] {
        Need<HostObject>(menubar, ObjectKind::Menubar);
        if (!name) Fail(VP_ERR_BAD_PARAMETER);
        // HandleOf turns a null object into handle 0, so a name FindMenu does not find gives a
        // null menu.
        return HandleOf<VpMenu>(Host().menus.FindMenu(name));
    });
}

VpMenuItem VPAPI MenuAcquireMenuItemByName(VpMenu menu, const char* name) {
    return RunEntry<VpMenuItem>([&] {
        std::shared_ptr<Menu> m = NeedMenu(menu);
        if (!name) Fail(VP_ERR_BAD_PARAMETER);
        // Items are searched in menu order and the first with that name wins; no match returns
        // null.
        for (const auto& item : m->items)
            if (item->name == name) return HandleOf<VpMenuItem>(item);
        return static_cast<VpMenuItem>(nullptr);
    });
}

void VPAPI MenuRelease(VpMenu menu) {
    // Releasing only checks the handle. The menu itself stays with the menu model.
    RunVoidEntry([&] { NeedMenu(menu); });
}

int32_t VPAPI MenuGetMenuItemIndex(VpMenu menu, VpMenuItem item) {
    return RunEntry<int32_t>([&] { return static_cast<int32_t>(NeedMenu(menu)->IndexOf(NeedItem(item).get())); });
}

void VPAPI MenuAddMenuItem(VpMenu menu, VpMenuItem item, int32_t index) {
    RunVoidEntry([&] { Host().menus.Insert(*NeedMenu(menu), NeedItem(item), index); });
}

// The submenu, shortcut, flags and icon are ignored. Keep holds the new item, because the handle
// table keeps only weak references and an item not yet in any menu would otherwise die with this
// call.
VpMenuItem VPAPI MenuItemNew(const char* title, const char* name, VpMenu /*submenu*/, int32_t /*shortcut*/,
                             int32_t /*flags*/, void* /*icon*/, VpExtension extension) {
    return RunEntry<VpMenuItem>([&] {
        if (!title || !name || !Host().IsExtension(extension)) Fail(VP_ERR_BAD_PARAMETER);
        std::shared_ptr<MenuItem> item = Host().menus.NewItem(name, title);
        Host().menus.Keep(item);
        return HandleOf<VpMenuItem>(item);
    });
}

void VPAPI MenuItemSetExecuteProc(VpMenuItem item, VpCallback proc, void* clientData) {
    RunVoidEntry([&] {
        std::shared_ptr<MenuItem> i = NeedItem(item);
        // A null procedure is accepted and clears the item's procedure. Any other procedure must
        // be a callback the host made.
        if (proc && !Host().CallbackProc(proc)) Fail(VP_ERR_BAD_PARAMETER);
        i->execute = proc;
        i->executeData = clientData;
    });
}

void VPAPI MenuItemSetEnabledProc(VpMenuItem item, VpCallback proc, void* clientData) {
    RunVoidEntry([&] {
        std::shared_ptr<MenuItem> i = NeedItem(item);
        if (proc && !Host().CallbackProc(proc)) Fail(VP_ERR_BAD_PARAMETER);
        i->enabled = proc;
        i->enabledData = clientData;
    });
}

VpAVDoc VPAPI PageViewGetAVDoc(VpPageView view) {
    return RunEntry<VpAVDoc>([&] { return FacetHandle<VpAVDoc>(NeedPageView(view), ObjectKind::AVDoc); });
}

VpPDPage VPAPI PageViewGetPage(VpPageView view) {
    return RunEntry<VpPDPage>([&] {
        std::shared_ptr<ViewerDocument> d = NeedPageView(view);
        // The page returned is the model's page at the page number currently in view.
        return HandleOf<VpPDPage>(d->model()->PageAt(d->currentPage()));
    });
}

int32_t VPAPI PageViewGetPageNum(VpPageView view) {
    return RunEntry<int32_t>([&] { return static_cast<int32_t>(NeedPageView(view)->currentPage()); });
}

// Turns to a page; a page outside the document changes nothing.
void VPAPI PageViewGoTo(VpPageView view, int32_t pageNum) {
    RunVoidEntry([&] {
        std::shared_ptr<ViewerDocument> d = NeedPageView(view);
        GoToPage(Host().session(), d, pageNum);
    });
}

void VPAPI PageViewDrawNow(VpPageView view) {
    RunVoidEntry([&] {
        std::shared_ptr<ViewerDocument> d = NeedPageView(view);
        // UpdateWindow paints whatever part of the window is waiting to be redrawn at once,
        // instead of at the next paint message. A document without a window is left alone.
        if (d->window()) UpdateWindow(d->window());
    });
}

VpCursor VPAPI GetStdCursor(int32_t cursorId) {
    return RunEntry<VpCursor>([&] {
        // Any id other than the wait cursor yields the arrow.
        return HandleOf<VpCursor>(cursorId == VP_CURSOR_WAIT ? Host().waitCursor : Host().arrowCursor);
    });
}

void VPAPI SetCursorEntry(VpCursor cursor) {
    RunVoidEntry([&] {
        std::shared_ptr<Cursor> c = Need<Cursor>(cursor, ObjectKind::Cursor);
        // The cursor is kept so that GetCursorEntry returns it, and ::SetCursor changes the cursor
        // on screen now.
        Host().currentCursor = c;
        ::SetCursor(c->cursor);
    });
}

VpCursor VPAPI GetCursorEntry() {
    return RunEntry<VpCursor>([&] { return HandleOf<VpCursor>(Host().currentCursor); });
}

void VPAPI WindowShow(VpAVWindow window) {
    RunVoidEntry([&] {
        std::shared_ptr<ViewerDocument> d = NeedWindow(window);
        if (d->window()) ShowWindow(d->window(), SW_SHOW);
    });
}

void VPAPI WindowHide(VpAVWindow window) {
    RunVoidEntry([&] {
        std::shared_ptr<ViewerDocument> d = NeedWindow(window);
        if (d->window()) ShowWindow(d->window(), SW_HIDE);
    });
}

int32_t VPAPI WindowGetTitle(VpAVWindow window, char* buffer, int32_t size) {
    // CopyText fills the caller's buffer with the title and gives the entry's result.
    return RunEntry<int32_t>([&] { return CopyText(NeedWindow(window)->title(), buffer, size); });
}

// One page is shown at a time: the first and the last visible page are the page in view.
int32_t VPAPI PageViewGetFirstVisiblePageNum(VpPageView view) {
    return RunEntry<int32_t>([&] { return static_cast<int32_t>(NeedPageView(view)->currentPage()); });
}

int32_t VPAPI PageViewGetLastVisiblePageNum(VpPageView view) {
    return RunEntry<int32_t>([&] { return static_cast<int32_t>(NeedPageView(view)->currentPage()); });
}

// Keeps the data with the document (the data a document received last replaces what it had).
VpBool VPAPI DocSendAuxData(VpAVDoc doc, VpAtom dataType, const void* data, int32_t length) {
    return RunEntry<VpBool>([&] {
        std::shared_ptr<ViewerDocument> d = NeedAVDoc(doc);
        const char* type = NeedAtomText(dataType);
        // A negative length is refused. A zero length may come with null data and stores empty
        // data, while a positive length needs data. The type is kept as the text of its atom.
        if (length < 0 || (length > 0 && !data)) Fail(VP_ERR_BAD_PARAMETER);
        d->model()->auxDataType = type;
        d->model()->auxData.assign(static_cast<const char*>(data), static_cast<size_t>(length));
        d->Redraw();
        return static_cast<VpBool>(1);
    });
}

void VPAPI DocPrintPages(VpAVDoc doc, const VpPrintParams* params) {
    RunVoidEntry([&] {
        std::shared_ptr<ViewerDocument> d = NeedAVDoc(doc);
        // The size field must equal this build's VpPrintParams, so a caller with a different
        // layout of the structure is refused. An error code from the host's Print is raised as the
        // entry's error.
        if (!params || params->size != sizeof(VpPrintParams)) Fail(VP_ERR_BAD_PARAMETER);
        int32_t error = Host().Print(d, params->firstPage, params->lastPage);
        if (error) Fail(error);
    });
}

// Every document of the stand-in shows in a window of its own.
VpBool VPAPI DocIsExternal(VpAVDoc doc) {
    return RunEntry<VpBool>([&] {
        // The handle is still checked, so a bad handle raises an error instead of answering 0.
        NeedAVDoc(doc);
        return static_cast<VpBool>(0);
    });
}

} // namespace

// The two cursor entries are paired with their selectors directly, since their functions are named
// SetCursorEntry and GetCursorEntry.
EntryList ViewEntries() {
    return {VP_IMPL(View, Alert), VP_IMPL(View, GetActiveDoc), VP_IMPL(View, EnumDocs), VP_IMPL(View, GetMenubar),
            VP_IMPL(View, RegisterNotification), VP_IMPL(View, DocClose), VP_IMPL(View, DocGetPDDoc),
            VP_IMPL(View, DocGetPageView), VP_IMPL(View, DocGetWindow), VP_IMPL(View, DocSetViewMode),
            VP_IMPL(View, MenubarAcquireMenuByName), VP_IMPL(View, MenuAcquireMenuItemByName),
            VP_IMPL(View, MenuRelease), VP_IMPL(View, MenuGetMenuItemIndex), VP_IMPL(View, MenuAddMenuItem),
            VP_IMPL(View, MenuItemNew), VP_IMPL(View, MenuItemSetExecuteProc), VP_IMPL(View, MenuItemSetEnabledProc),
            VP_IMPL(View, PageViewGetAVDoc), VP_IMPL(View, PageViewGetPage), VP_IMPL(View, PageViewGetPageNum),
            VP_IMPL(View, PageViewGoTo), VP_IMPL(View, PageViewDrawNow), VP_IMPL(View, GetStdCursor),
            {VpViewSel_SetCursor, reinterpret_cast<VpProc>(&SetCursorEntry)},
            {VpViewSel_GetCursor, reinterpret_cast<VpProc>(&GetCursorEntry)}, VP_IMPL(View, WindowShow),
            VP_IMPL(View, WindowHide), VP_IMPL(View, WindowGetTitle), VP_IMPL(View, PageViewGetFirstVisiblePageNum),
            VP_IMPL(View, PageViewGetLastVisiblePageNum), VP_IMPL(View, DocSendAuxData),
            VP_IMPL(View, DocPrintPages), VP_IMPL(View, DocIsExternal)};
}

// The Windows table has a single entry, which gives the document's window handle; that handle is
// null when the document has no window.
EntryList WinEntries() {
    struct Local {
        static HWND VPAPI WindowGetPlatformThing(VpAVWindow window) {
            return RunEntry<HWND>([&] { return NeedWindow(window)->window(); });
        }
    };
    return {{VpWinSel_WindowGetPlatformThing, reinterpret_cast<VpProc>(&Local::WindowGetPlatformThing)}};
}

} // namespace entries
} // namespace viewer
