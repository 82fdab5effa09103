// One PDF document open in the viewer: its file, page count, the page shown, its window, and
// the model plug-ins work on (pages, bookmarks, annotations) while it is open.
#pragma once
#include <windows.h>
#include <map>
#include <memory>
#include <string>

#include "docmodel.h"
#include "hostobject.h"

namespace viewer {

class ViewerDocument;

// The document seen as one of its plug-in objects: its window (AVDoc), its PDF document, its
// page view, its window object, its file, the file's file system, its object layer.
class DocumentFacet : public HostObject {
public:
    DocumentFacet(ObjectKind kind, std::weak_ptr<ViewerDocument> document)
        : HostObject(kind), document_(std::move(document)) {}
    // The document; null once it has closed.
    std::shared_ptr<ViewerDocument> document() const;

private:
    std::weak_ptr<ViewerDocument> document_;
};

class ViewerDocument : public std::enable_shared_from_this<ViewerDocument> {
public:
    // A document of pageCount pages without bookmarks.
    ViewerDocument(std::string path, int pageCount);
    ViewerDocument(std::string path, std::unique_ptr<DocumentModel> model);

    const std::string& path() const { return path_; }
    // The window title: the file name, the part of the path after its last backslash.
    const std::string& title() const { return title_; }
    int pageCount() const { return pageCount_; }
    int currentPage() const { return currentPage_; }
    // Shows page (from 0); false, and nothing changes, when it lies outside the document.
    bool GoTo(int page);

    // The document's window; null once it has been closed.
    HWND window() const { return window_; }
    bool isOpen() const { return window_ != nullptr; }
    void AttachWindow(HWND window) { window_ = window; }
    void DetachWindow() { window_ = nullptr; }

    // The model while the document is open; null once it has closed.
    DocumentModel* model() const { return model_.get(); }
    // The object that stands for this document as kind, made on first use; null once closed.
    std::shared_ptr<DocumentFacet> Facet(ObjectKind kind);
    // At closing: the model and the facets go, so every handle into the document dies.
    void DropModel();
    // Repaints the window after a change plug-ins made (bookmarks, data received).
    void Redraw() const;

    // Set while the document is closing, so that a second close does nothing.
    bool closing = false;

    // The file name of a path: after its last backslash (or slash), else the whole path.
    static std::string FileNameOf(const std::string& path);

private:
    std::string path_;
    std::string title_;
    int pageCount_;
    int currentPage_ = 0;
    HWND window_ = nullptr;
    std::unique_ptr<DocumentModel> model_;
    std::map<ObjectKind, std::shared_ptr<DocumentFacet>> facets_;
};

} // namespace viewer
