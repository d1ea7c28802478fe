// SPDX-License-Identifier: MIT
// Windows laid out in dialog units: rectangles as the page templates give them, turned into
// pixels of the window's font (wxDLG_UNIT), and controls placed so that none is ever clipped.
#pragma once

#include <wx/gdicmn.h>

class wxStaticText;
class wxWindow;

namespace morvax::ui {

// A rectangle in dialog units: x, y of the top-left corner, width and height.
struct DlgRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The pixel rectangle of `r` for windows that use the font of `reference`.
[[nodiscard]] wxRect DialogToPixels(const wxWindow* reference, const DlgRect& r);

// How a control may leave its rectangle when this platform needs more room for it.
enum class Fit {
    // Exactly the rectangle: frames, lists, rules, group boxes.
    Exact,
    // At least the control's best size: wider to the right, taller around the rectangle's
    // middle line, so that the controls of one row stay aligned.
    Room,
    // As Room, but taller downwards only (the top stays where the template puts it).
    RoomBelow,
};

// Moves and sizes `control` to `r` (dialog units of its parent) as `fit` allows.
// Returns the pixel rectangle it got.
wxRect Place(wxWindow* control, const DlgRect& r, Fit fit = Fit::Room);

// Places a centred label in `r`, its text wrapped into the lines that `r` is high for. Where
// this platform's font needs more lines at that width, the rectangle widens equally on both
// sides (its centre stays) up to `widest` dialog units; past that it grows downwards.
wxRect PlaceWrapped(wxStaticText* label, const DlgRect& r, int widest);

}  // namespace morvax::ui
