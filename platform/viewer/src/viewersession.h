// The state of one running viewer: its documents, what automation removed from its menus and
// tool bar, and what keeps the process alive.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "documentlist.h"

namespace viewer {

// Counts what keeps the viewer running (document windows, automation objects, server locks).
// When the count falls back to 0, the viewer ends.
class ServerLifetime {
public:
    explicit ServerLifetime(std::function<void()> onLastRelease = nullptr)
        : onLastRelease_(std::move(onLastRelease)) {}
    void Lock() { ++count_; everHeld_ = true; }
    void Unlock() {
        if (count_ > 0 && --count_ == 0 && onLastRelease_) onLastRelease_();
    }
    long count() const { return count_; }
    bool everHeld() const { return everHeld_; }

private:
    std::function<void()> onLastRelease_;
    long count_ = 0;
    bool everHeld_ = false;
};

class PluginHost;

// One page range printed: the document's path, the first and last page (from 0), the copies.
struct PrintRecord {
    std::string path;
    int firstPage;
    int lastPage;
    int copies;
};

// A plug-in that went through its loading steps: its file, the name it gave, whether its init
// step succeeded.
struct LoadedPlugin {
    std::string file;
    std::string name;
    bool initialised;
};

struct ViewerSession {
    explicit ViewerSession(std::function<void()> onLastRelease = nullptr)
        : lifetime(std::move(onLastRelease)) {}
    DocumentList documents;
    // The plug-in host; null when none runs (the documents then work without plug-ins).
    PluginHost* host = nullptr;
    std::vector<LoadedPlugin> plugins;
    // What the host reported: plug-ins that did not load, alerts, errors no handler took.
    std::vector<std::string> messages;
    std::vector<PrintRecord> printRecords;
    // Names passed to AcroExch.App MenuItemRemove and ToolButtonRemove, in call order.
    std::vector<std::string> removedMenuItems;
    std::vector<std::string> removedToolButtons;
    ServerLifetime lifetime;
};

// Turns doc to page (from 0) and tells the plug-ins; false, and nothing happens, when the page
// lies outside the document.
bool GoToPage(ViewerSession& session, const DocumentPtr& doc, int page);

} // namespace viewer
