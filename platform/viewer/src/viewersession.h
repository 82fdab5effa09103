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

struct ViewerSession {
    explicit ViewerSession(std::function<void()> onLastRelease = nullptr)
        : lifetime(std::move(onLastRelease)) {}
    DocumentList documents;
    // Names passed to AcroExch.App MenuItemRemove and ToolButtonRemove, in call order.
    std::vector<std::string> removedMenuItems;
    std::vector<std::string> removedToolButtons;
    ServerLifetime lifetime;
};

} // namespace viewer
