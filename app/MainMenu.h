// SPDX-License-Identifier: MIT
// Menu 129 of the main window: texts, mnemonics, separators and command numbers.
#pragma once

class wxMenuBar;

namespace morvax {

// wx keeps menu item ids below 0x7fff, and the command numbers lie above it: a menu item's id
// is its command number less this offset. Menu events are turned back into command numbers.
inline constexpr int kMenuItemIdOffset = 30000;
[[nodiscard]] constexpr int MenuItemId(int command) {
    return command - kMenuItemIdOffset;
}
[[nodiscard]] constexpr int CommandOf(int menuItemId) {
    return menuItemId + kMenuItemIdOffset;
}

// A new menu bar; the caller's frame takes ownership.
[[nodiscard]] wxMenuBar* CreateMainMenu();

}  // namespace morvax
