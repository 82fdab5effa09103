/*
 * Implements the open document and the facets that stand for it. Facets hold only a weak pointer
 * and give null once the document is gone or its model dropped. They are made per kind on first
 * use and cached; DropModel clears the cache together with the model.
 */
#include "viewerdocument.h"

namespace viewer {

std::shared_ptr<ViewerDocument> DocumentFacet::document() const {
    std::shared_ptr<ViewerDocument> doc = document_.lock();
    return doc && doc->model() ? doc : nullptr;
}

ViewerDocument::ViewerDocument(std::string path, int pageCount)
    : ViewerDocument(std::move(path), std::make_unique<DocumentModel>(pageCount < 0 ? 0 : pageCount)) {}

ViewerDocument::ViewerDocument(std::string path, std::unique_ptr<DocumentModel> model)
    : path_(std::move(path)), title_(FileNameOf(path_)), pageCount_(model ? model->pageCount() : 0),
      model_(std::move(model)) {}

bool ViewerDocument::GoTo(int page) {
    if (page < 0 || page >= pageCount_) return false;
    currentPage_ = page;
    Redraw();
    return true;
}

std::shared_ptr<DocumentFacet> ViewerDocument::Facet(ObjectKind kind) {
    if (!model_) return nullptr;
    std::shared_ptr<DocumentFacet>& facet = facets_[kind];
    // The map keeps one facet per kind, so every caller gets the same object until DropModel.
    if (!facet) facet = std::make_shared<DocumentFacet>(kind, weak_from_this());
    return facet;
}

void ViewerDocument::DropModel() {
    facets_.clear();
    model_.reset();
}

void ViewerDocument::Redraw() const {
    if (window_) InvalidateRect(window_, nullptr, TRUE);
}

std::string ViewerDocument::FileNameOf(const std::string& path) {
    size_t pos = path.find_last_of("\\/");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

} // namespace viewer
