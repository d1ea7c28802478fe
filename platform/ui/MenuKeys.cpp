// SPDX-License-Identifier: MIT
// The window's mnemonic table is GTK's own: menus and labelled controls register their letters
// with their top-level window; this hands it the key as the toolkit would have.
#include "platform/ui/MenuKeys.h"

#include <wx/event.h>
#include <wx/toplevel.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace morvax::ui {

bool ActivateMnemonic(wxTopLevelWindow* window, const wxKeyEvent& key) {
#ifdef __WXGTK__
    if (window == nullptr || key.GetModifiers() != wxMOD_ALT || window->GetHandle() == nullptr) {
        return false;
    }
    GtkWindow* gtkWindow = GTK_WINDOW(window->GetHandle());
    const guint keyval = gdk_keyval_to_lower(static_cast<guint>(key.GetRawKeyCode()));
    return gtk_window_mnemonic_activate(gtkWindow, keyval,
                                        gtk_window_get_mnemonic_modifier(gtkWindow)) != FALSE;
#else
    (void)window;
    (void)key;
    return false;  // elsewhere the window sees menu keys first
#endif
}

}  // namespace morvax::ui
