// SPDX-License-Identifier: MIT
// Alt and a letter open a menu (or press a control) from anywhere in a window. Under GTK the
// focused control sees a key before the window's mnemonics, and the date and time pickers keep
// Alt and a letter for themselves; the window asks the toolkit for the mnemonic first instead.
#pragma once

class wxKeyEvent;
class wxTopLevelWindow;

namespace morvax::ui {

// Activates the mnemonic of `window` that `key` (Alt and a letter) names. False, and nothing
// done, for any other key or when no menu or control of the window has that letter.
bool ActivateMnemonic(wxTopLevelWindow* window, const wxKeyEvent& key);

}  // namespace morvax::ui
