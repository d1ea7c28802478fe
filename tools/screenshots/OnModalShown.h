// SPDX-License-Identifier: MIT
// Runs an action on the next modal dialog once it is on screen (the action ends the dialog):
// how the screenshot tool and the window tests meet a message box without waiting on it.
#pragma once

#include <functional>
#include <utility>

#include <wx/dialog.h>
#include <wx/modalhook.h>

namespace morvax {

class OnModalShown : public wxModalDialogHook {
  public:
    explicit OnModalShown(std::function<void(wxDialog*)> act) : act_(std::move(act)) { Register(); }
    ~OnModalShown() override { Unregister(); }
    OnModalShown(const OnModalShown&) = delete;
    OnModalShown& operator=(const OnModalShown&) = delete;

  protected:
    int Enter(wxDialog* dialog) override {
        dialog->CallAfter([this, dialog] {
            dialog->Update();
            act_(dialog);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

  private:
    std::function<void(wxDialog*)> act_;
};

}  // namespace morvax
