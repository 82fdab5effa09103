/*
 * Carries out the edits a user makes by hand on an open document and renders its bookmarks and
 * annotations as tab-separated text. Each edit reaches the model through the document and refuses
 * a closed document or a bad page or index. It then changes the model, sets VP_PDDOC_NEEDS_SAVE,
 * tells the plug-in host when the session has one, and redraws the window. Bookmarks are addressed
 * by their place in the model's pre-order list, where index 0 is the root. The listings decode the
 * PDF text and escape it so that every record stays on one line.
 */
#include "useractions.h"

#include <windows.h>

#include "host/pluginhost.h"
#include "pdfstructure.h"
#include "pdftext.h"

namespace viewer {
namespace {

// Builds the whole pre-order list on each call and picks one entry; a negative or past-the-end
// index gives null.
Bookmark* BookmarkAt(const DocumentModel& model, int index) {
    std::vector<Bookmark*> all = model.PreOrder();
    return index >= 0 && static_cast<size_t>(index) < all.size() ? all[static_cast<size_t>(index)] : nullptr;
}

// A backslash, tab, carriage return or line feed written as \\, \t, \r, \n.
template <class Text>
Text Escaped(const Text& text) {
    Text out;
    for (auto c : text) {
        // The letter written after the backslash, or 0 when the character is copied as it is;
        // "a<tab>b" becomes a, backslash, t, b.
        char escape = c == '\\' ? '\\' : c == '\t' ? 't' : c == '\r' ? 'r' : c == '\n' ? 'n' : 0;
        if (escape) {
            out.push_back('\\');
            out.push_back(escape);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Whole points from a 16.16 fixed value by integer division, which truncates toward zero: 98304
// (1.5 pt) gives 1 and -98304 gives -1.
int Points(int32_t fixed) { return fixed / 65536; }

} // namespace

bool AddBookmark(ViewerSession&, const DocumentPtr& doc, const std::wstring& title, int page, int parent) {
    DocumentModel* model = doc ? doc->model() : nullptr;
    if (!model || page < 0 || page >= model->pageCount()) return false;
    // Parent 0 is the root, so a top-level bookmark is made under index 0; a bad index fails
    // before any bookmark exists.
    Bookmark* under = BookmarkAt(*model, parent);
    if (!under) return false;
    std::shared_ptr<Bookmark> b = model->NewBookmark(pdf::EncodeText(title));
    PdfDestination dest;
    dest.page = page;
    dest.fit = "Fit";
    auto destination = std::make_shared<Destination>(dest);
    b->action = std::make_shared<Action>(destination);
    // When the bookmark cannot be attached it is deleted again, so the model keeps no bookmark
    // outside the tree and is not marked as changed.
    if (!model->AddChild(under, b.get())) {
        model->Delete(b.get());
        return false;
    }
    model->flags |= VP_PDDOC_NEEDS_SAVE;
    doc->Redraw();
    return true;
}

bool RenameBookmark(ViewerSession& session, const DocumentPtr& doc, int index, const std::wstring& title) {
    DocumentModel* model = doc ? doc->model() : nullptr;
    // Index 0 is the root, which cannot be renamed or deleted, so only indices from 1 are looked
    // up.
    Bookmark* b = model && index > 0 ? BookmarkAt(*model, index) : nullptr;
    if (!b) return false;
    b->title = pdf::EncodeText(title);
    model->flags |= VP_PDDOC_NEEDS_SAVE;
    // The host gets the model's shared pointer for the bookmark and the name of the changed
    // property.
    if (session.host) session.host->BookmarkChanged(model->Share(b), "Title");
    doc->Redraw();
    return true;
}

bool DeleteBookmark(ViewerSession&, const DocumentPtr& doc, int index) {
    DocumentModel* model = doc ? doc->model() : nullptr;
    Bookmark* b = model && index > 0 ? BookmarkAt(*model, index) : nullptr;
    // A failed Delete leaves the document unmarked and not redrawn.
    if (!b || !model->Delete(b)) return false;
    model->flags |= VP_PDDOC_NEEDS_SAVE;
    doc->Redraw();
    return true;
}

bool AddTextNote(ViewerSession& session, const DocumentPtr& doc, int page, const std::wstring& text,
                 const std::wstring& title, const FixedRect& rect) {
    DocumentModel* model = doc ? doc->model() : nullptr;
    // A closed document or a page the model does not return gives false; the rectangle is not
    // checked.
    std::shared_ptr<Page> p = model ? model->PageAt(page) : nullptr;
    if (!p) return false;
    std::shared_ptr<Annotation> note = model->NewAnnotation("Text", rect);
    note->text = pdf::EncodeText(text);
    note->title = pdf::EncodeText(title);
    p->annotations.push_back(note);
    model->flags |= VP_PDDOC_NEEDS_SAVE;
    // The host hears of the note only after it is on the page, so a plug-in that looks at the page
    // finds it.
    if (session.host) session.host->AnnotationCreated(note, p);
    doc->Redraw();
    return true;
}

bool CloseByUser(ViewerSession& session, const DocumentPtr& doc) {
    if (!doc || !doc->model() || !doc->window()) return false;
    // With a host, the host decides and its answer is returned; without one the window is
    // destroyed at once and the call succeeds.
    if (session.host) return session.host->RequestClose(doc);
    DestroyWindow(doc->window());
    return true;
}

std::wstring BookmarkListing(const DocumentModel& model) {
    std::wstring out;
    for (const Bookmark* b : model.PreOrder()) {
        // The root has no title or page of its own and is left out.
        if (b->isRoot) continue;
        out += std::to_wstring(model.Indent(b)) + L"\t" + std::to_wstring(b->Page()) + L"\t" + (b->open ? L"1" : L"0") + L"\t" +
               Escaped(DecodePdfText(b->title)) + L"\n";
    }
    return out;
}

std::wstring AnnotationListing(const DocumentModel& model, int page) {
    std::wstring out;
    std::shared_ptr<Page> p = model.PageAt(page);
    if (!p) return out;
    // The subtype's bytes are widened one by one into wide characters; a page the model does not
    // return gives an empty listing.
    for (const auto& a : p->annotations)
        out += std::wstring(a->subtype.begin(), a->subtype.end()) + L"\t" + std::to_wstring(Points(a->rect.left)) + L"\t" +
               std::to_wstring(Points(a->rect.top)) + L"\t" + std::to_wstring(Points(a->rect.right)) + L"\t" +
               std::to_wstring(Points(a->rect.bottom)) + L"\t" + (a->open ? L"1" : L"0") + L"\t" +
               Escaped(DecodePdfText(a->title)) + L"\t" + Escaped(DecodePdfText(a->text)) + L"\n";
    return out;
}

} // namespace viewer
