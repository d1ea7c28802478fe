// SPDX-License-Identifier: MIT
// The sunken label: a bordered box holding a static text, centred vertically by a sizer.
#include "platform/ui/SunkenLabel.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/WxUserPrompts.h"

namespace morvax::ui {

wxWindow* AddSunkenLabel(wxWindow* parent, std::string_view text, const DlgRect& rect) {
    auto* box = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
    auto* label = new wxStaticText(box, wxID_ANY, FromUtf8(text));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer();
    sizer->Add(label, wxSizerFlags().Border(wxLEFT | wxRIGHT, 2));
    sizer->AddStretchSpacer();
    box->SetSizer(sizer);
    Place(box, rect);
    box->Layout();
    return box;
}

}  // namespace morvax::ui
