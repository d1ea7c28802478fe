// SPDX-License-Identifier: MIT
// Dialog-unit conversion and the placement rule that gives a control its room.
#include "platform/ui/DialogUnits.h"

#include <algorithm>

#include <wx/stattext.h>
#include <wx/window.h>

namespace morvax::ui {

// wxDLG_UNIT converts with the reference window's font, so the same template rectangle grows with
// a larger font.
wxRect DialogToPixels(const wxWindow* reference, const DlgRect& r) {
    const wxPoint topLeft = wxDLG_UNIT(reference, wxPoint(r.x, r.y));
    const wxSize size = wxDLG_UNIT(reference, wxSize(r.width, r.height));
    return {topLeft, size};
}

wxRect Place(wxWindow* control, const DlgRect& r, Fit fit) {
    wxRect rect = DialogToPixels(control->GetParent(), r);
    if (fit != Fit::Exact) {
        const wxSize best = control->GetBestSize();
        rect.width = std::max(rect.width, best.x);
        if (best.y > rect.height) {
            if (fit == Fit::Room) {
                // Room keeps the middle line: rectangle 20 px high, best height 26, so y moves up
                // 3 and the height becomes 26. RoomBelow keeps y.
                rect.y -= (best.y - rect.height) / 2;
            }
            rect.height = best.y;
        }
    }
    control->SetSize(rect);
    return rect;
}

wxRect PlaceWrapped(wxStaticText* label, const DlgRect& r, int widest) {
    const wxString text = label->GetLabel();
    // The number of text lines the template rectangle holds: 26 px high with a 13 px character
    // height gives 2. The inner max avoids division by zero.
    const int lines = std::max(
        1, DialogToPixels(label->GetParent(), r).height / std::max(1, label->GetCharHeight()));
    DlgRect room = r;
    for (;;) {
        // The unwrapped text is set again on each pass because Wrap writes its line feeds into the
        // label.
        label->SetLabel(text);
        label->Wrap(DialogToPixels(label->GetParent(), room).width);
        const int wrapped = static_cast<int>(label->GetLabel().Freq(wxS('\n'))) + 1;
        if (wrapped <= lines || room.width + 4 > widest) {
            break;
        }
        // Each pass adds 4 units and moves left 2, so the centre stays.
        room.width += 4;
        room.x -= 2;
    }
    return Place(label, room, Fit::RoomBelow);
}

}  // namespace morvax::ui
