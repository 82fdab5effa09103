// The viewer's menus: a menu bar of named menus, each a list of named items. The viewer's own
// items do their work through a function; items that plug-ins add call their execute procedure,
// and their enabled procedure decides whether they can be chosen. Every document window shows
// the same menus.
#pragma once
#include <windows.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostobject.h"
#include "viewerplugin.h"

namespace viewer {

class MenuItem : public HostObject {
public:
    MenuItem(std::string name, std::string title) : HostObject(ObjectKind::MenuItem), name(std::move(name)), title(std::move(title)) {}
    const std::string name;      // the language-independent name ("Print", "TESS:InvokePrintZone")
    const std::string title;     // the text shown; "-" for a separator
    UINT commandId = 0;
    std::function<void()> action;              // the viewer's own items
    VpCallback execute = nullptr;              // plug-in items: VpMenuExecuteProc
    void* executeData = nullptr;
    VpCallback enabled = nullptr;              // VpMenuEnabledProc; none: always enabled
    void* enabledData = nullptr;
};

class Menu : public HostObject {
public:
    Menu(std::string name, std::string title) : HostObject(ObjectKind::Menu), name(std::move(name)), title(std::move(title)) {}
    const std::string name;
    const std::string title;
    std::vector<std::shared_ptr<MenuItem>> items;
    int IndexOf(const MenuItem* item) const;
};

class MenuModel {
public:
    MenuModel();
    std::shared_ptr<HostObject> bar() const { return bar_; }
    std::shared_ptr<Menu> AddMenu(const std::string& name, const std::string& title);
    std::shared_ptr<Menu> FindMenu(const std::string& name) const;
    // A new item not yet in a menu, with its command identifier.
    std::shared_ptr<MenuItem> NewItem(const std::string& name, const std::string& title);
    // Keeps an item a plug-in made until the viewer ends, in a menu or not.
    void Keep(const std::shared_ptr<MenuItem>& item) { made_.push_back(item); }
    // Inserts item into menu at index (at the end when index is outside the menu).
    void Insert(Menu& menu, const std::shared_ptr<MenuItem>& item, int index);
    // The item of a command identifier, or of a name in any menu; null when none.
    std::shared_ptr<MenuItem> FindItem(UINT commandId) const;
    std::shared_ptr<MenuItem> FindItem(const std::string& name) const;
    const std::vector<std::shared_ptr<Menu>>& menus() const { return menus_; }

    // A new menu bar of the current menus; the caller owns it.
    HMENU BuildMenuBar() const;
    // Counts every change, so a window can tell that its menu bar is out of date.
    unsigned version() const { return version_; }

private:
    std::shared_ptr<HostObject> bar_;
    std::vector<std::shared_ptr<Menu>> menus_;
    std::vector<std::shared_ptr<MenuItem>> made_;
    UINT nextCommand_ = 0x4000;
    unsigned version_ = 0;
};

} // namespace viewer
