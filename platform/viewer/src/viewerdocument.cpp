#include "viewerdocument.h"

namespace viewer {

ViewerDocument::ViewerDocument(std::string path, int pageCount)
    : path_(std::move(path)), title_(FileNameOf(path_)), pageCount_(pageCount < 0 ? 0 : pageCount) {}

bool ViewerDocument::GoTo(int page) {
    if (page < 0 || page >= pageCount_) return false;
    currentPage_ = page;
    if (window_) InvalidateRect(window_, nullptr, TRUE);
    return true;
}

std::string ViewerDocument::FileNameOf(const std::string& path) {
    size_t pos = path.find_last_of("\\/");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

} // namespace viewer
