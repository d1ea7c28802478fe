// SPDX-License-Identifier: MIT
// The splash window (dialog 141): picture 131 over the whole window, without a caption,
// centred on the screen, ended by its timer after three seconds.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include "app/CPicture.h"
#include "resources/Ids.h"

namespace morvax {

class CSplashDlg : public wxDialog {
  public:
    // `milliseconds` is how long it shows (tests shorten it).
    CSplashDlg(wxWindow* parent, UserPrompts& prompts, int milliseconds = ids::kSplashMilliseconds);

    [[nodiscard]] const CPicture& Picture() const { return picture_; }

  private:
    void OnPaintFrame();
    void OnTimer(wxTimerEvent& event);

    CPicture picture_;
    wxWindow* frame_ = nullptr;
    wxTimer timer_;
};

}  // namespace morvax
