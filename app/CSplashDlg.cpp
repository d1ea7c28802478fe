// SPDX-License-Identifier: MIT
// The splash window and its timer.
#include "app/CSplashDlg.h"

#include <wx/dcclient.h>

namespace morvax {

// The timer is owned by this dialog under kSplashTimer, so its events come here; `picture_` shows
// any problems through `prompts`.
CSplashDlg::CSplashDlg(wxWindow* parent, UserPrompts& prompts, int milliseconds)
    : wxDialog(parent, ids::kDialogSplash, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxBORDER_RAISED),
      picture_(prompts),
      timer_(this, ids::kSplashTimer) {
    SetClientSize(wxDLG_UNIT(this, wxSize(253, 161)));
    // The paint frame covers the whole client area, so the picture fills the window.
    frame_ = new wxWindow(this, ids::kSplashFrame, wxPoint(0, 0), GetClientSize());
    frame_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    frame_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaintFrame(); });
    Bind(wxEVT_TIMER, &CSplashDlg::OnTimer, this, ids::kSplashTimer);

    // If the load fails, the frame shows only the dialog's background colour until the timer ends
    // it.
    picture_.Load(ids::kPictureSplash, "JPG");
    CentreOnScreen();
    // The timer fires once; the caller's ShowModal returns after EndModal.
    timer_.StartOnce(milliseconds);
}

void CSplashDlg::OnPaintFrame() {
    wxPaintDC dc(frame_);
    dc.SetBackground(GetBackgroundColour());
    dc.Clear();
    picture_.Draw(&dc, frame_->GetClientRect());
}

void CSplashDlg::OnTimer(wxTimerEvent& event) {
    timer_.Stop();
    // Only this dialog's own timer ends the modal run.
    if (event.GetId() == ids::kSplashTimer) {
        EndModal(wxID_OK);
    }
}

}  // namespace morvax
