// SPDX-License-Identifier: MIT
// The shared page frame-work: header, rule, buttons, hiding and the default button.
#include "platform/ui/CPageBase.h"

#include <wx/button.h>
#include <wx/gdicmn.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "resources/Texts.h"

namespace morvax::ui {

wxFont HeaderFont(bool underlined) {
    // A character height of 14 pixels, as the pages were drawn with; the face falls back to
    // the system's sans-serif where it is not installed. The toolkit sizes fonts in points, so
    // the 14 pixels become points at the screen's resolution: the same 14 pixels at any DPI.
    const int dpi = wxGetDisplayPPI().y > 0 ? wxGetDisplayPPI().y : 96;
    wxFontInfo info(kHeaderPixelHeight * 72.0 / dpi);
    info.FaceName(FromUtf8(texts::kHeaderFontFace)).Bold().Underlined(underlined);
    return wxFont(info);
}

CPageBase::CPageBase(wxWindow* frame, std::string_view headerText, const DlgRect& headerRect) {
    // Created hidden: the main window shows it once it has its place in the frame.
    Hide();
    Create(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    header_ = new wxStaticText(this, ids::kHeader, FromUtf8(headerText));
    header_->SetFont(HeaderFont());
    Place(header_, headerRect, Fit::RoomBelow);
}

void CPageBase::HidePage() {
    Hide();
}

bool CPageBase::PressDefaultButton() {
    if (!IsShown() || defaultButton_ == nullptr || !defaultButton_->IsShown() ||
        !defaultButton_->IsEnabled()) {
        return false;
    }
    wxCommandEvent click(wxEVT_BUTTON, defaultButton_->GetId());
    click.SetEventObject(defaultButton_);
    defaultButton_->GetEventHandler()->ProcessEvent(click);
    return true;
}

void CPageBase::AddRule() {
    auto* rule = new wxStaticLine(this, wxID_ANY);
    Place(rule, {5, 189, 324, 1}, Fit::Exact);
}

wxButton* CPageBase::AddOkButton(std::string_view text, const DlgRect& rect) {
    auto* button = new wxButton(this, ids::kIdOk, FromUtf8(text));
    Place(button, rect);
    button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    SetDefaultButton(button);
    return button;
}

wxButton* CPageBase::AddCloseButton() {
    auto* button = new wxButton(this, ids::kIdCancel, FromUtf8(texts::kClose));
    Place(button, {279, 195, 50, 14});
    button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    return button;
}

void CPageBase::NotifyIdle() {
    if (idleHandler_) {
        idleHandler_();
    }
}

}  // namespace morvax::ui
