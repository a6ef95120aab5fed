#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

enum MenuItemFlag : uint32_t {
    kMenuNoFlags = 0,
    kMenuSeparator = 1u << 0,
    kMenuChecked = 1u << 1,
    kMenuGrayed = 1u << 2,
    kMenuRadio = 1u << 3,  // shown as a radio item; checking stays with the dialog
};

// A menu as the window's menu bar or a popup: items with command ids ("&" marks the access
// key, "\t" separates the shortcut text shown on the right), separators and submenus. An item
// with `items` is a submenu and sends no command itself. Choosing an item sends the dialog a
// command (id, kButtonClicked).
struct MenuItem {
    int id = 0;
    std::string text{};
    uint32_t flags = kMenuNoFlags;
    std::vector<MenuItem> items{};
};

inline MenuItem MenuSeparator() {
    return MenuItem{0, {}, kMenuSeparator, {}};
}

using MenuTemplate = std::vector<MenuItem>;

}  // namespace ui
