// The top-level window of one open document: title the file name, shows the page in view, the
// viewer's menus (with the items plug-ins added), the bookmarks and the data the document
// received. Closing it goes through the viewer's close entry when plug-ins are loaded.
#pragma once
#include <windows.h>
#include <memory>

#include "viewersession.h"

namespace viewer {

class DocumentWindow {
public:
    static bool RegisterWindowClass(HINSTANCE instance);
    // Opens a window for doc, adds doc to the session's documents and makes it active; the
    // window keeps the viewer running until it is closed. Null when the window cannot be made.
    static HWND Open(ViewerSession& session, const DocumentPtr& doc, int showCmd);

private:
    friend struct std::default_delete<DocumentWindow>;
    DocumentWindow(ViewerSession& session, DocumentPtr doc);
    ~DocumentWindow();
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Paint(HWND hwnd);
    void Step(int pages);
    // The menu bar of the viewer's menus, made again when they changed since it was made.
    void UpdateMenuBar(HWND hwnd);

    ViewerSession& session_;
    DocumentPtr doc_;
    unsigned menuVersion_ = 0;
};

} // namespace viewer
