// One PDF document open in the viewer: its file, page count, the page shown and its window.
#pragma once
#include <windows.h>
#include <string>

namespace viewer {

class ViewerDocument {
public:
    ViewerDocument(std::string path, int pageCount);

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

    // The file name of a path: after its last backslash (or slash), else the whole path.
    static std::string FileNameOf(const std::string& path);

private:
    std::string path_;
    std::string title_;
    int pageCount_;
    int currentPage_ = 0;
    HWND window_ = nullptr;
};

} // namespace viewer
