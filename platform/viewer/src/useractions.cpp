#include "useractions.h"

#include <windows.h>

#include "host/pluginhost.h"
#include "pdfstructure.h"

namespace viewer {
namespace {

Bookmark* BookmarkAt(const DocumentModel& model, int index) {
    std::vector<Bookmark*> all = model.PreOrder();
    return index >= 0 && static_cast<size_t>(index) < all.size() ? all[static_cast<size_t>(index)] : nullptr;
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

int Points(int32_t fixed) { return fixed / 65536; }

} // namespace

std::string SystemTextToPdf(const std::string& text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    std::string single;
    bool fits = true;
    for (wchar_t c : wide) {
        if (c >= 0x80 && c < 0xa0) fits = false;   // these codes mean other characters in PDF text
        if (c > 0xff) fits = false;
        single.push_back(static_cast<char>(c & 0xff));
    }
    if (fits) return single;
    std::string utf16 = "\xfe\xff";
    for (wchar_t c : wide) {
        utf16.push_back(static_cast<char>((c >> 8) & 0xff));
        utf16.push_back(static_cast<char>(c & 0xff));
    }
    return utf16;
}

bool AddBookmark(ViewerSession&, const DocumentPtr& doc, const std::string& title, int page, int parent) {
    DocumentModel* model = doc ? doc->model() : nullptr;
    if (!model || page < 0 || page >= model->pageCount()) return false;
    Bookmark* under = BookmarkAt(*model, parent);
    if (!under) return false;
    std::shared_ptr<Bookmark> b = model->NewBookmark(SystemTextToPdf(title));
    PdfDestination dest;
    dest.page = page;
    dest.fit = "Fit";
    auto destination = std::make_shared<Destination>(dest);
    b->action = std::make_shared<Action>(destination);
    if (!model->AddChild(under, b.get())) {
        model->Delete(b.get());
        return false;
    }
    model->flags |= VP_PDDOC_NEEDS_SAVE;
    doc->Redraw();
    return true;
}

bool RenameBookmark(ViewerSession& session, const DocumentPtr& doc, int index, const std::string& title) {
    DocumentModel* model = doc ? doc->model() : nullptr;
    Bookmark* b = model && index > 0 ? BookmarkAt(*model, index) : nullptr;
    if (!b) return false;
    b->title = SystemTextToPdf(title);
    model->flags |= VP_PDDOC_NEEDS_SAVE;
    if (session.host) session.host->BookmarkChanged(model->Share(b), "Title");
    doc->Redraw();
    return true;
}

bool DeleteBookmark(ViewerSession&, const DocumentPtr& doc, int index) {
    DocumentModel* model = doc ? doc->model() : nullptr;
    Bookmark* b = model && index > 0 ? BookmarkAt(*model, index) : nullptr;
    if (!b || !model->Delete(b)) return false;
    model->flags |= VP_PDDOC_NEEDS_SAVE;
    doc->Redraw();
    return true;
}

bool AddTextNote(ViewerSession& session, const DocumentPtr& doc, int page, const std::string& text,
                 const std::string& title, const FixedRect& rect) {
    DocumentModel* model = doc ? doc->model() : nullptr;
    std::shared_ptr<Page> p = model ? model->PageAt(page) : nullptr;
    if (!p) return false;
    std::shared_ptr<Annotation> note = model->NewAnnotation("Text", rect);
    note->text = text;
    note->title = title;
    p->annotations.push_back(note);
    model->flags |= VP_PDDOC_NEEDS_SAVE;
    if (session.host) session.host->AnnotationCreated(note, p);
    doc->Redraw();
    return true;
}

bool CloseByUser(ViewerSession& session, const DocumentPtr& doc) {
    if (!doc || !doc->model() || !doc->window()) return false;
    if (session.host) return session.host->RequestClose(doc);
    DestroyWindow(doc->window());
    return true;
}

std::string BookmarkListing(const DocumentModel& model) {
    std::string out;
    for (const Bookmark* b : model.PreOrder()) {
        if (b->isRoot) continue;
        out += std::to_string(model.Indent(b)) + "\t" + std::to_string(b->Page()) + "\t" + (b->open ? "1" : "0") + "\t" +
               Escaped(PdfTextToSystem(b->title)) + "\n";
    }
    return out;
}

std::string AnnotationListing(const DocumentModel& model, int page) {
    std::string out;
    std::shared_ptr<Page> p = model.PageAt(page);
    if (!p) return out;
    for (const auto& a : p->annotations)
        out += a->subtype + "\t" + std::to_string(Points(a->rect.left)) + "\t" + std::to_string(Points(a->rect.top)) + "\t" +
               std::to_string(Points(a->rect.right)) + "\t" + std::to_string(Points(a->rect.bottom)) + "\t" +
               (a->open ? "1" : "0") + "\t" + Escaped(a->title) + "\t" + Escaped(a->text) + "\n";
    return out;
}

} // namespace viewer
