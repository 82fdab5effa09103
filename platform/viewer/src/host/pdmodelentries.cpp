// "PDModel": documents, pages, annotations, bookmarks, actions and destinations.
#include <cstring>
#include <windows.h>

#include "entries.h"
#include "pdfstructure.h"

namespace viewer {
namespace entries {
namespace {

// Raises unless the handle is a live PDDoc of a document whose model still exists.
std::shared_ptr<ViewerDocument> NeedPDDoc(VpPDDoc doc) { return NeedDocument(doc, ObjectKind::PDDoc); }

// A bookmark of an open document.
std::shared_ptr<Bookmark> NeedBookmark(VpBookmark b) {
    std::shared_ptr<Bookmark> bookmark = Need<Bookmark>(b, ObjectKind::Bookmark);
    // A null owner raises VP_ERR_BAD_OBJECT, so callers of NeedBookmark can use owner without
    // checking it.
    OwnerOf(bookmark->owner);
    return bookmark;
}

std::shared_ptr<Annotation> NeedAnnot(VpAnnot a) {
    std::shared_ptr<Annotation> annot = Need<Annotation>(a, ObjectKind::Annot);
    // The same owner check as for bookmarks: an annotation of a closed document raises
    // VP_ERR_BAD_OBJECT.
    OwnerOf(annot->owner);
    return annot;
}

std::shared_ptr<Page> NeedPage(VpPDPage p) {
    std::shared_ptr<Page> page = Need<Page>(p, ObjectKind::Page);
    // A page of a closed document raises VP_ERR_BAD_OBJECT here.
    OwnerOf(page->owner);
    return page;
}

// Answers the IsValid entries without raising. Bookmarks and annotations also need a live owner;
// every other kind only has to be found.
bool Alive(const void* handle, ObjectKind kind) {
    auto object = Host().handles.Find(reinterpret_cast<uintptr_t>(handle), kind);
    if (!object) return false;
    switch (kind) {
    case ObjectKind::Bookmark: return static_cast<Bookmark*>(object.get())->owner != nullptr;
    case ObjectKind::Annot: return static_cast<Annotation*>(object.get())->owner != nullptr;
    default: return true;
    }
}

// A text and its length in bytes (PDF text in UTF-16 holds NUL bytes); a negative length: up to
// its NUL.
std::string Text(const char* text, int32_t length) {
    // A null text with a positive length is an error; with zero or a negative length it is an
    // empty text. ("ab\0cd", 5) keeps all five bytes; ("ab", -1) gives "ab".
    if (!text) {
        if (length > 0) Fail(VP_ERR_BAD_PARAMETER);
        return std::string();
    }
    if (length < 0) return std::string(text);
    return std::string(text, static_cast<size_t>(length));
}

void AnnotChanged(Annotation& annot, const char* key) {
    // Callers pass an annotation from NeedAnnot, so owner is not null here. shared_from_this needs
    // the annotation to be held by a shared_ptr.
    annot.owner->flags |= VP_PDDOC_NEEDS_SAVE;
    Host().Notify(VpNotify_AnnotDidChange, HandleOf<VpAnnot>(annot.shared_from_this()),
                  Host().atoms.FromString(key));
}

// ---- Actions and destinations -----------------------------------------------------------

VpAction VPAPI ActionNewFromDest(VpPDDoc doc, VpDest dest, VpPDDoc /*destDoc*/) {
    // The document handle is checked and the destination must be live; destDoc is ignored. The new
    // action is handed to the model's Keep.
    return RunEntry<VpAction>([&] {
        std::shared_ptr<ViewerDocument> d = NeedPDDoc(doc);
        auto action = std::make_shared<Action>(Need<Destination>(dest, ObjectKind::Destination));
        d->model()->Keep(action);
        return HandleOf<VpAction>(action);
    });
}

// An action without a destination, and no action at all, lead to no destination.
VpDest VPAPI ActionGetDest(VpAction action) {
    return RunEntry<VpDest>([&] {
        // A null action answers a null destination without raising.
        if (!action) return static_cast<VpDest>(nullptr);
        return HandleOf<VpDest>(Need<Action>(action, ObjectKind::Action)->destination);
    });
}

VpDest VPAPI ViewDestCreate(VpPDDoc doc, VpPDPage page, VpAtom fitType, const VpFixedRect* rect, VpFixed zoom,
                            int32_t /*reserved*/) {
    return RunEntry<VpDest>([&] {
        std::shared_ptr<ViewerDocument> d = NeedPDDoc(doc);
        std::shared_ptr<Page> p = NeedPage(page);
        // A page of another document raises VP_ERR_BAD_PARAMETER.
        if (p->owner != d->model()) Fail(VP_ERR_BAD_PARAMETER);
        PdfDestination value;
        value.page = p->number;
        // Fit type atom 0 gives "XYZ". A null rect leaves the PdfDestination's default
        // coordinates, and the zoom is stored as given.
        value.fit = fitType ? NeedAtomText(fitType) : "XYZ";
        if (rect) {
            value.left = rect->left;
            value.top = rect->top;
            value.right = rect->right;
            value.bottom = rect->bottom;
        }
        value.zoom = zoom;
        auto dest = std::make_shared<Destination>(value);
        d->model()->Keep(dest);
        return HandleOf<VpDest>(dest);
    });
}

VpBool VPAPI ViewDestIsValid(VpDest dest) {
    // False for a handle that finds no destination; it never raises for a bad handle.
    return RunEntry<VpBool>([&] { return static_cast<VpBool>(Alive(dest, ObjectKind::Destination)); });
}

void VPAPI ViewDestGetAttr(VpDest dest, int32_t* pageNum, VpAtom* fitType, VpFixedRect* rect, VpFixed* zoom) {
    RunVoidEntry([&] {
        const PdfDestination& v = Need<Destination>(dest, ObjectKind::Destination)->value;
        if (pageNum) *pageNum = v.page;
        // Each out pointer is optional. The fit text is turned back into an atom, which is 0 when
        // the atom table is full.
        if (fitType) *fitType = Host().atoms.FromString(v.fit.c_str());
        if (rect) *rect = VpFixedRect{v.left, v.top, v.right, v.bottom};
        if (zoom) *zoom = v.zoom;
    });
}

VpDest VPAPI DestResolve(VpDest dest, VpPDDoc doc) {
    return RunEntry<VpDest>([&] {
        // The document must be open even though it is not used further.
        NeedPDDoc(doc);
        if (!dest) return static_cast<VpDest>(nullptr);
        // Destinations are explicit once read: resolving one gives it back.
        Need<Destination>(dest, ObjectKind::Destination);
        // The same handle comes back once it is found to be a live destination; a null destination
        // answers null.
        return dest;
    });
}

// ---- Annotations ---------------------------------------------------------------------------

VpAnnot VPAPI AnnotCreate(VpPDPage page, VpAtom subtype, const VpFixedRect* rect) {
    return RunEntry<VpAnnot>([&] {
        std::shared_ptr<Page> p = NeedPage(page);
        // The page is checked before rect, so a bad page raises VP_ERR_BAD_OBJECT even when rect
        // is null.
        if (!rect) Fail(VP_ERR_BAD_PARAMETER);
        FixedRect r;
        r.left = rect->left;
        r.top = rect->top;
        r.right = rect->right;
        r.bottom = rect->bottom;
        // The subtype atom must be known. The annotation is made by the page's model.
        std::shared_ptr<Annotation> annot = p->owner->NewAnnotation(NeedAtomText(subtype), r);
        VpAnnot handle = HandleOf<VpAnnot>(annot);
        // Plug-ins hear of the new annotation together with the page handle the caller passed.
        Host().Notify(VpNotify_AnnotDidCreate, handle, page);
        return handle;
    });
}

VpBool VPAPI AnnotIsValid(VpAnnot annot) {
    return RunEntry<VpBool>([&] { return static_cast<VpBool>(Alive(annot, ObjectKind::Annot)); });
}

VpAtom VPAPI AnnotGetSubtype(VpAnnot annot) {
    // The subtype comes back as an atom, which is 0 when no atom is left for a new text.
    return RunEntry<VpAtom>([&] { return Host().atoms.FromString(NeedAnnot(annot)->subtype.c_str()); });
}

void VPAPI AnnotGetRect(VpAnnot annot, VpFixedRect* rect) {
    RunVoidEntry([&] {
        std::shared_ptr<Annotation> a = NeedAnnot(annot);
        if (!rect) Fail(VP_ERR_BAD_PARAMETER);
        *rect = VpFixedRect{a->rect.left, a->rect.top, a->rect.right, a->rect.bottom};
    });
}

int32_t VPAPI AnnotGetTitle(VpAnnot annot, char* buffer, int32_t size) {
    // Returns the number of bytes copied, or the title's length when there is no buffer, as
    // CopyText does.
    return RunEntry<int32_t>([&] { return CopyText(NeedAnnot(annot)->title, buffer, size); });
}

void VPAPI AnnotSetTitle(VpAnnot annot, const char* title, int32_t length) {
    RunVoidEntry([&] {
        std::shared_ptr<Annotation> a = NeedAnnot(annot);
        // A null title with a length of zero or less sets an empty title.
        a->title = Text(title, length);
        AnnotChanged(*a, "T");
    });
}

VpCosObj VPAPI AnnotGetCosObj(VpAnnot annot) {
    return RunEntry<VpCosObj>([&] { return HandleOf<VpCosObj>(NeedAnnot(annot)->dictionary); });
}

int32_t VPAPI AnnotGetText(VpAnnot annot, char* buffer, int32_t size) {
    return RunEntry<int32_t>([&] { return CopyText(NeedAnnot(annot)->text, buffer, size); });
}

void VPAPI AnnotSetText(VpAnnot annot, const char* text, int32_t length) {
    RunVoidEntry([&] {
        std::shared_ptr<Annotation> a = NeedAnnot(annot);
        a->text = Text(text, length);
        // Marks the document for saving and notifies plug-ins with the key "Contents".
        AnnotChanged(*a, "Contents");
    });
}

VpBool VPAPI AnnotIsOpen(VpAnnot annot) {
    return RunEntry<VpBool>([&] { return static_cast<VpBool>(NeedAnnot(annot)->open); });
}

void VPAPI AnnotSetOpen(VpAnnot annot, VpBool open) {
    RunVoidEntry([&] {
        std::shared_ptr<Annotation> a = NeedAnnot(annot);
        // Any non-zero value counts as open.
        a->open = open != 0;
        AnnotChanged(*a, "Open");
    });
}

// ---- Bookmarks -----------------------------------------------------------------------------

VpBookmark NewBookmarkBeside(VpBookmark anchor, const char* title, bool asChild) {
    // Shared by BookmarkAddNewSibling and BookmarkAddNewChild. The checks run in order: a live
    // anchor, a non-null title, and a parent for sibling placement.
    std::shared_ptr<Bookmark> a = NeedBookmark(anchor);
    if (!title) Fail(VP_ERR_BAD_PARAMETER);
    DocumentModel& model = *a->owner;
    if (!asChild && !a->parent) Fail(VP_ERR_BAD_PARAMETER);   // the root has no siblings
    std::shared_ptr<Bookmark> b = model.NewBookmark(title);
    bool placed = asChild ? model.AddChild(a.get(), b.get()) : model.AddNext(a.get(), b.get());
    // A bookmark that cannot be placed is deleted before the error is raised, so a failed call
    // leaves no new bookmark behind.
    if (!placed) {
        model.Delete(b.get());
        Fail(VP_ERR_BAD_PARAMETER);
    }
    // The document is marked for saving only after the bookmark is placed.
    model.flags |= VP_PDDOC_NEEDS_SAVE;
    return HandleOf<VpBookmark>(b);
}

VpBookmark VPAPI BookmarkAddNewSibling(VpBookmark anchor, const char* title) {
    return RunEntry<VpBookmark>([&] { return NewBookmarkBeside(anchor, title, false); });
}

VpBookmark VPAPI BookmarkAddNewChild(VpBookmark parent, const char* title) {
    return RunEntry<VpBookmark>([&] { return NewBookmarkBeside(parent, title, true); });
}

void PlaceBookmark(VpBookmark anchor, VpBookmark other, bool asChild) {
    std::shared_ptr<Bookmark> a = NeedBookmark(anchor), b = NeedBookmark(other);
    // Both bookmarks must be live and in the same document.
    if (a->owner != b->owner) Fail(VP_ERR_BAD_PARAMETER);
    // Unlike NewBookmarkBeside, no test for the root is made here; the model's AddNext or AddChild
    // result decides.
    bool placed = asChild ? a->owner->AddChild(a.get(), b.get()) : a->owner->AddNext(a.get(), b.get());
    if (!placed) Fail(VP_ERR_BAD_PARAMETER);
    a->owner->flags |= VP_PDDOC_NEEDS_SAVE;
}

void VPAPI BookmarkAddNext(VpBookmark anchor, VpBookmark next) {
    RunVoidEntry([&] { PlaceBookmark(anchor, next, false); });
}

void VPAPI BookmarkAddChild(VpBookmark parent, VpBookmark child) {
    RunVoidEntry([&] { PlaceBookmark(parent, child, true); });
}

void VPAPI BookmarkUnlink(VpBookmark bookmark) {
    RunVoidEntry([&] {
        std::shared_ptr<Bookmark> b = NeedBookmark(bookmark);
        b->owner->Unlink(b.get());
        // Marks the document for saving; no plug-in notification is sent.
        b->owner->flags |= VP_PDDOC_NEEDS_SAVE;
    });
}

VpBool VPAPI BookmarkIsValid(VpBookmark bookmark) {
    return RunEntry<VpBool>([&] { return static_cast<VpBool>(Alive(bookmark, ObjectKind::Bookmark)); });
}

VpBookmark VPAPI BookmarkGetFirstChild(VpBookmark bookmark) {
    return RunEntry<VpBookmark>([&] {
        std::shared_ptr<Bookmark> b = NeedBookmark(bookmark);
        // A bookmark without children answers null without raising.
        return b->children.empty() ? static_cast<VpBookmark>(nullptr)
                                   : HandleOf<VpBookmark>(b->owner->Share(b->children.front()));
    });
}

VpBookmark VPAPI BookmarkGetNext(VpBookmark bookmark) {
    return RunEntry<VpBookmark>([&] {
        std::shared_ptr<Bookmark> b = NeedBookmark(bookmark);
        // The next sibling is looked up by the model and passed through Share to get a handle.
        return HandleOf<VpBookmark>(b->owner->Share(b->owner->NextSibling(b.get())));
    });
}

int32_t VPAPI BookmarkGetIndent(VpBookmark bookmark) {
    return RunEntry<int32_t>([&] {
        std::shared_ptr<Bookmark> b = NeedBookmark(bookmark);
        // The level comes from the model's Indent, the same value Paint uses for indenting.
        return static_cast<int32_t>(b->owner->Indent(b.get()));
    });
}

int32_t VPAPI BookmarkGetTitle(VpBookmark bookmark, char* buffer, int32_t size) {
    return RunEntry<int32_t>([&] { return CopyText(NeedBookmark(bookmark)->title, buffer, size); });
}

// Takes length bytes of PDF text (UTF-16 holds NUL bytes); plug-ins hear that the title changed.
void VPAPI BookmarkSetTitle(VpBookmark bookmark, const char* title, int32_t length) {
    RunVoidEntry([&] {
        std::shared_ptr<Bookmark> b = NeedBookmark(bookmark);
        // Unlike the annotation setters, a null title is an error even with length 0, and a
        // negative length is always an error.
        if (!title || length < 0) Fail(VP_ERR_BAD_PARAMETER);
        // Exactly length bytes are kept, including NUL bytes inside UTF-16 text.
        b->title.assign(title, static_cast<size_t>(length));
        b->owner->flags |= VP_PDDOC_NEEDS_SAVE;
        Host().BookmarkChanged(b, "Title");
    });
}

VpBool VPAPI BookmarkHasChildren(VpBookmark bookmark) {
    return RunEntry<VpBool>([&] { return static_cast<VpBool>(!NeedBookmark(bookmark)->children.empty()); });
}

void VPAPI BookmarkSetOpen(VpBookmark bookmark, VpBool open) {
    // Changing the open state neither marks the document for saving nor notifies plug-ins.
    RunVoidEntry([&] { NeedBookmark(bookmark)->open = open != 0; });
}

VpAction VPAPI BookmarkGetAction(VpBookmark bookmark) {
    return RunEntry<VpAction>([&] { return HandleOf<VpAction>(NeedBookmark(bookmark)->action); });
}

void VPAPI BookmarkSetAction(VpBookmark bookmark, VpAction action) {
    RunVoidEntry([&] {
        std::shared_ptr<Bookmark> b = NeedBookmark(bookmark);
        // A null action removes the bookmark's action; any other handle must be a live action.
        b->action = action ? Need<Action>(action, ObjectKind::Action) : nullptr;
        b->owner->flags |= VP_PDDOC_NEEDS_SAVE;
    });
}

VpBool VPAPI BookmarkEqual(VpBookmark first, VpBookmark second) {
    // Compares the objects the handles find, not the handle values. Both must be live bookmarks of
    // open documents, or the call raises.
    return RunEntry<VpBool>([&] { return static_cast<VpBool>(NeedBookmark(first) == NeedBookmark(second)); });
}

VpCosObj VPAPI BookmarkGetCosObj(VpBookmark bookmark) {
    return RunEntry<VpCosObj>([&] { return HandleOf<VpCosObj>(NeedBookmark(bookmark)->dictionary); });
}

// ---- Documents -----------------------------------------------------------------------------

VpCosDoc VPAPI DocGetCosDoc(VpPDDoc doc) {
    // NeedPDDoc never returns null, so this always answers the document's CosDoc handle.
    return RunEntry<VpCosDoc>([&] { return FacetHandle<VpCosDoc>(NeedPDDoc(doc), ObjectKind::CosDoc); });
}

VpFile VPAPI DocGetFile(VpPDDoc doc) {
    return RunEntry<VpFile>([&] { return FacetHandle<VpFile>(NeedPDDoc(doc), ObjectKind::File); });
}

// Copies at most count bytes of an element of the file identifier; without a buffer, the
// element's length. A document without an identifier, or an element it lacks, is an error.
int32_t VPAPI DocGetID(VpPDDoc doc, int32_t element, uint8_t* buffer, int32_t count) {
    // For a two-element identifier, element 2 raises VP_ERR_PDMODEL(VP_ERR_NOT_FOUND). A null
    // buffer answers the element's length, and count 0 copies nothing and returns 0. No
    // terminating zero is written.
    return RunEntry<int32_t>([&] {
        const std::vector<std::string>& id = NeedPDDoc(doc)->model()->fileId();
        if (element < 0 || static_cast<size_t>(element) >= id.size()) Fail(VP_ERR_PDMODEL(VP_ERR_NOT_FOUND));
        const std::string& bytes = id[static_cast<size_t>(element)];
        if (!buffer) return static_cast<int32_t>(bytes.size());
        if (count < 0) Fail(VP_ERR_BAD_PARAMETER);
        size_t n = bytes.size() < static_cast<size_t>(count) ? bytes.size() : static_cast<size_t>(count);
        std::memcpy(buffer, bytes.data(), n);
        return static_cast<int32_t>(n);
    });
}

VpBookmark VPAPI DocGetBookmarkRoot(VpPDDoc doc) {
    // The root bookmark of the document is handed out like any other bookmark.
    return RunEntry<VpBookmark>([&] { return HandleOf<VpBookmark>(NeedPDDoc(doc)->model()->root()); });
}

int32_t VPAPI DocGetNumPages(VpPDDoc doc) {
    return RunEntry<int32_t>([&] { return static_cast<int32_t>(NeedPDDoc(doc)->model()->pageCount()); });
}

VpPDPage VPAPI DocAcquirePage(VpPDDoc doc, int32_t pageNum) {
    return RunEntry<VpPDPage>([&] {
        // A page number the model has no page for raises VP_ERR_BAD_PARAMETER.
        std::shared_ptr<Page> page = NeedPDDoc(doc)->model()->PageAt(pageNum);
        if (!page) Fail(VP_ERR_BAD_PARAMETER);
        // Each acquire adds one to acquired, and PageRelease takes one off.
        ++page->acquired;
        return HandleOf<VpPDPage>(page);
    });
}

void VPAPI DocClearFlags(VpPDDoc doc, int32_t flags) {
    // Only the bits given are cleared; clearing VP_PDDOC_NEEDS_SAVE leaves every other flag as it
    // was.
    RunVoidEntry([&] { NeedPDDoc(doc)->model()->flags &= ~flags; });
}

// Converts PDF text (UTF-16 with its byte order mark, or the PDF's own single-byte encoding)
// into the system's code page, at most length bytes, ended by a zero when there is room.
void VPAPI TextToSystem(const char* source, char* destination, int32_t length) {
    RunVoidEntry([&] {
        // length is both the number of source bytes read and the destination's capacity.
        if (!source || !destination || length < 0) Fail(VP_ERR_BAD_PARAMETER);
        std::wstring wide = DecodePdfText(std::string(source, static_cast<size_t>(length)));
        std::string out;
        if (!wide.empty()) {
            // Measures first and then converts. Empty or unconvertible text gives an empty result.
            int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
            if (n > 0) {
                out.resize(static_cast<size_t>(n));
                WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
            }
        }
        // A result of 10 bytes with length 10 fills the destination without a zero. An empty
        // result writes only a zero when length is above 0, and length 0 writes nothing.
        size_t n = out.size() < static_cast<size_t>(length) ? out.size() : static_cast<size_t>(length);
        std::memmove(destination, out.data(), n);
        if (n < static_cast<size_t>(length)) destination[n] = '\0';
    });
}

// ---- Pages ---------------------------------------------------------------------------------

int32_t VPAPI PageGetNumber(VpPDPage page) {
    // Answers the page number stored on the page.
    return RunEntry<int32_t>([&] { return static_cast<int32_t>(NeedPage(page)->number); });
}

void VPAPI PageRelease(VpPDPage page) {
    RunVoidEntry([&] {
        std::shared_ptr<Page> p = NeedPage(page);
        // Releasing more often than the page was acquired leaves the count at 0.
        if (p->acquired > 0) --p->acquired;
    });
}

VpAnnot VPAPI PageGetAnnot(VpPDPage page, int32_t index) {
    return RunEntry<VpAnnot>([&] {
        std::shared_ptr<Page> p = NeedPage(page);
        // An index outside the page's list raises VP_ERR_BAD_PARAMETER.
        if (index < 0 || static_cast<size_t>(index) >= p->annotations.size()) Fail(VP_ERR_BAD_PARAMETER);
        return HandleOf<VpAnnot>(p->annotations[static_cast<size_t>(index)]);
    });
}

// Puts the annotation after index addAfter of the page's list (-1: first, -2: last). An
// annotation on another page is taken off that page first.
void VPAPI PageAddAnnot(VpPDPage page, int32_t addAfter, VpAnnot annot) {
    RunVoidEntry([&] {
        std::shared_ptr<Page> p = NeedPage(page);
        std::shared_ptr<Annotation> a = NeedAnnot(annot);
        if (a->owner != p->owner) Fail(VP_ERR_BAD_PARAMETER);
        // addAfter is checked against the list before the annotation is taken off any page. With
        // three annotations, 1 inserts at 2, -1 at 0 and -2 at 3.
        if (addAfter < VP_ADD_LAST || (addAfter >= 0 && static_cast<size_t>(addAfter) >= p->annotations.size()))
            Fail(VP_ERR_BAD_PARAMETER);
        // Only the pages the model lists in PagesInUse are searched, and only the first occurrence
        // on each page is removed.
        for (const std::shared_ptr<Page>& inUse : p->owner->PagesInUse()) {
            auto& list = inUse->annotations;
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i] == a) {
                    list.erase(list.begin() + static_cast<long>(i));
                    break;
                }
        }
        size_t at = addAfter == VP_ADD_LAST ? p->annotations.size() : static_cast<size_t>(addAfter + 1);
        // Needed when the annotation was on this page: for [A, B, C], putting C after 2 removes
        // it, clamps 3 to 2 and gives [A, B, C].
        if (at > p->annotations.size()) at = p->annotations.size();
        p->annotations.insert(p->annotations.begin() + static_cast<long>(at), a);
        // The document is marked for saving even when the order ends up the same.
        p->owner->flags |= VP_PDDOC_NEEDS_SAVE;
    });
}

// Takes annotation index off the page; the annotation itself stays readable while the
// document is open.
void VPAPI PageRemoveAnnot(VpPDPage page, int32_t index) {
    RunVoidEntry([&] {
        std::shared_ptr<Page> p = NeedPage(page);
        if (index < 0 || static_cast<size_t>(index) >= p->annotations.size()) Fail(VP_ERR_BAD_PARAMETER);
        // The annotation is copied before the erase so that it is still alive when its handle is
        // made for the notification.
        std::shared_ptr<Annotation> a = p->annotations[static_cast<size_t>(index)];
        p->annotations.erase(p->annotations.begin() + index);
        p->owner->flags |= VP_PDDOC_NEEDS_SAVE;
        // Plug-ins hear of the removal with the caller's page handle and the annotation's handle.
        Host().Notify(VpNotify_PageDidRemoveAnnot, page, HandleOf<VpAnnot>(a));
    });
}

int32_t VPAPI PageGetNumAnnots(VpPDPage page) {
    // Counts the annotations in the page's list, which PageAddAnnot and PageRemoveAnnot change.
    return RunEntry<int32_t>([&] { return static_cast<int32_t>(NeedPage(page)->annotations.size()); });
}

} // namespace

// Each VP_IMPL pairs a PDModel selector with its implementation, and FunctionTables::Add places it
// in the table.
EntryList PDModelEntries() {
    return {VP_IMPL(PDModel, ActionNewFromDest), VP_IMPL(PDModel, ActionGetDest), VP_IMPL(PDModel, AnnotCreate),
            VP_IMPL(PDModel, AnnotIsValid), VP_IMPL(PDModel, AnnotGetSubtype), VP_IMPL(PDModel, AnnotGetRect),
            VP_IMPL(PDModel, AnnotGetTitle), VP_IMPL(PDModel, AnnotSetTitle), VP_IMPL(PDModel, AnnotGetCosObj),
            VP_IMPL(PDModel, AnnotGetText), VP_IMPL(PDModel, AnnotSetText), VP_IMPL(PDModel, AnnotIsOpen),
            VP_IMPL(PDModel, AnnotSetOpen), VP_IMPL(PDModel, BookmarkAddNewSibling),
            VP_IMPL(PDModel, BookmarkAddNewChild), VP_IMPL(PDModel, BookmarkAddNext),
            VP_IMPL(PDModel, BookmarkAddChild), VP_IMPL(PDModel, BookmarkUnlink), VP_IMPL(PDModel, BookmarkIsValid),
            VP_IMPL(PDModel, BookmarkGetFirstChild), VP_IMPL(PDModel, BookmarkGetNext),
            VP_IMPL(PDModel, BookmarkGetIndent), VP_IMPL(PDModel, BookmarkGetTitle),
            VP_IMPL(PDModel, BookmarkSetTitle),
            VP_IMPL(PDModel, BookmarkHasChildren), VP_IMPL(PDModel, BookmarkSetOpen),
            VP_IMPL(PDModel, BookmarkGetAction), VP_IMPL(PDModel, BookmarkSetAction), VP_IMPL(PDModel, BookmarkEqual),
            VP_IMPL(PDModel, BookmarkGetCosObj), VP_IMPL(PDModel, DocGetCosDoc), VP_IMPL(PDModel, DocGetFile),
            VP_IMPL(PDModel, DocGetID), VP_IMPL(PDModel, DocGetBookmarkRoot), VP_IMPL(PDModel, DocGetNumPages),
            VP_IMPL(PDModel, DocAcquirePage), VP_IMPL(PDModel, TextToSystem), VP_IMPL(PDModel, PageGetNumber),
            VP_IMPL(PDModel, PageRelease), VP_IMPL(PDModel, PageGetAnnot), VP_IMPL(PDModel, PageAddAnnot),
            VP_IMPL(PDModel, PageRemoveAnnot), VP_IMPL(PDModel, PageGetNumAnnots), VP_IMPL(PDModel, ViewDestCreate),
            VP_IMPL(PDModel, ViewDestIsValid), VP_IMPL(PDModel, ViewDestGetAttr), VP_IMPL(PDModel, DocClearFlags),
            VP_IMPL(PDModel, DestResolve)};
}

} // namespace entries
} // namespace viewer
