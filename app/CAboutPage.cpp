// SPDX-License-Identifier: MIT
// Controls of the about page and the painting of its picture.
#include "app/CAboutPage.h"

#include <wx/dcclient.h>
#include <wx/stattext.h>

#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "resources/Texts.h"

namespace morvax {

using ui::DlgRect;
using ui::Fit;
using ui::FromUtf8;
using ui::Place;

// The page's picture looks for its resource among the program's linked resources, and any load or
// draw problem is shown through the shared `services.prompts`.
CAboutPage::CAboutPage(wxWindow* frame, ui::PageServices& services)
    : CPageBase(frame, texts::kHeaderAbout, {17, 5, 94, 12}), picture_(services.prompts) {
    pictureFrame_ = new wxWindow(this, ids::kAboutPicture);
    Place(pictureFrame_, {16, 32, 96, 151}, Fit::Exact);
    // With the paint background style, nothing erases this window for us, so OnPaintPicture must
    // cover every pixel itself.
    pictureFrame_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    pictureFrame_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaintPicture(); });

    auto* name = new wxStaticText(this, ids::kProductName, FromUtf8(texts::kProductName));
    name->SetFont(ui::HeaderFont(false));
    Place(name, {128, 5, 201, 24}, Fit::RoomBelow);
    auto* version = new wxStaticText(this, wxID_ANY, FromUtf8(texts::kVersionLines));
    Place(version, {128, 32, 201, 25}, Fit::RoomBelow);
    auto* contact = new wxStaticText(this, wxID_ANY, FromUtf8(texts::kSupportContact));
    Place(contact, {128, 126, 201, 57}, Fit::RoomBelow);
}

void CAboutPage::OnInitDialog() {
    // A failed load leaves no picture; Draw then returns false and the frame keeps the colour
    // cleared in OnPaintPicture.
    picture_.Load(ids::kPictureAbout, "JPG");
}

void CAboutPage::OnPaintPicture() {
    wxPaintDC dc(pictureFrame_);
    // The frame is empty until the picture is there; its background shows through.
    dc.SetBackground(pictureFrame_->GetBackgroundColour());
    // Clearing first covers the whole frame even when Draw paints nothing.
    dc.Clear();
    // Draw rescales only when the client size changes; repaints at the same size reuse the
    // stretched bitmap.
    picture_.Draw(&dc, pictureFrame_->GetClientRect());
}

}  // namespace morvax
