/*
 * menus_ holds the bar's menus in order, and each menu holds shared MenuItem objects. AddMenu and
 * Insert each raise version_, which document windows compare to decide when to rebuild their bar.
 * NewItem numbers items from 0x4000 upward, one new number per call. BuildMenuBar turns the model
 * into a new Win32 menu bar each time it is called.
 */
#include "menumodel.h"

namespace viewer {

int Menu::IndexOf(const MenuItem* item) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == item) return static_cast<int>(i);
    return -1;
}

MenuModel::MenuModel() : bar_(std::make_shared<HostObject>(ObjectKind::Menubar)) {}

std::shared_ptr<Menu> MenuModel::AddMenu(const std::string& name, const std::string& title) {
    auto menu = std::make_shared<Menu>(name, title);
    menus_.push_back(menu);
    ++version_;
    return menu;
}

std::shared_ptr<Menu> MenuModel::FindMenu(const std::string& name) const {
    for (const auto& m : menus_)
        if (m->name == name) return m;
    return nullptr;
}

std::shared_ptr<MenuItem> MenuModel::NewItem(const std::string& name, const std::string& title) {
    auto item = std::make_shared<MenuItem>(name, title);
    // Command numbers are never reused, so each item keeps its number for as long as it exists.
    item->commandId = nextCommand_++;
    return item;
}

void MenuModel::Insert(Menu& menu, const std::shared_ptr<MenuItem>& item, int index) {
    // The item is taken out of every menu, the target included, before the index is applied. For
    // an item at index 0 of three, inserting at 2 lands at the end of the remaining two.
    for (const auto& m : menus_) {   // an item lives in one menu at a time
        int at = m->IndexOf(item.get());
        if (at >= 0) m->items.erase(m->items.begin() + at);
    }
    // For a menu of three items, index -1 or 5 appends at position 3.
    if (index < 0 || static_cast<size_t>(index) > menu.items.size()) index = static_cast<int>(menu.items.size());
    menu.items.insert(menu.items.begin() + index, item);
    ++version_;
}

// Only items placed in a menu are searched; an item that is kept but not placed is not found.
std::shared_ptr<MenuItem> MenuModel::FindItem(UINT commandId) const {
    for (const auto& m : menus_)
        for (const auto& i : m->items)
            if (i->commandId == commandId) return i;
    return nullptr;
}

std::shared_ptr<MenuItem> MenuModel::FindItem(const std::string& name) const {
    for (const auto& m : menus_)
        for (const auto& i : m->items)
            if (i->name == name) return i;
    return nullptr;
}

HMENU MenuModel::BuildMenuBar() const {
    HMENU bar = CreateMenu();
    if (!bar) return nullptr;
    for (const auto& m : menus_) {
        HMENU popup = CreatePopupMenu();
        // A popup that cannot be made is skipped together with its menu's items.
        if (!popup) continue;
        for (const auto& i : m->items) {
            // Separators get ID 0, which WM_INITMENUPOPUP handling skips when enabling items.
            if (i->title == "-") AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
            else AppendMenuA(popup, MF_STRING, i->commandId, i->title.c_str());
        }
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), m->title.c_str());
    }
    return bar;
}

} // namespace viewer
