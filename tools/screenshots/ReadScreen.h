// SPDX-License-Identifier: MIT
// Reads pixels off the X server's screen, for the screenshot tool. Kept apart because the X11
// headers define names (None, Status, ...) that clash with the program's.
#pragma once

#include <wx/image.h>

namespace morvax {

// The pixels of `rect` on the screen of the default display, as the X server shows them,
// child windows included (as xwd -root reads them); an empty image on failure.
[[nodiscard]] wxImage ReadScreen(const wxRect& rect);

}  // namespace morvax
