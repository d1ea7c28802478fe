// SPDX-License-Identifier: MIT
// What every page of the main window shares: a borderless child of the page frame with the
// header label 1003 in the header font, the sunken rule and the buttons at the bottom, hiding
// on "Cerrar", and the default button that Enter presses while the page is shown.
#pragma once

#include <functional>
#include <string_view>

#include <wx/font.h>
#include <wx/panel.h>

#include "platform/ui/DialogUnits.h"

class wxButton;
class wxStaticText;

namespace morvax::ui {

// A command of the main window that waits until the page is idle again.
enum class HeldCommand { Page, Exit };

// The header font of every page: "Microsoft Sans Serif", 14 pixels, bold, underlined (the
// about page's product name uses it without the underline).
[[nodiscard]] wxFont HeaderFont(bool underlined = true);
// The character height of the header font, in pixels.
inline constexpr int kHeaderPixelHeight = 14;

class CPageBase : public wxPanel {
  public:
    // The page window, hidden, as a child of the page frame `frame`, with its header label.
    CPageBase(wxWindow* frame, std::string_view headerText, const DlgRect& headerRect);

    // The page's initialisation: loads what it shows. Called once, after construction.
    void Initialize() { OnInitDialog(); }

    // Hides the page; the frame stays empty until the next page is shown.
    void HidePage();

    // Presses the default button, as Enter does while the page is shown. False when the page
    // is hidden or has no usable default button.
    bool PressDefaultButton();
    [[nodiscard]] wxButton* DefaultButton() const { return defaultButton_; }

    // True while the page runs something that its window must outlive (an import run).
    [[nodiscard]] virtual bool IsBusy() const { return false; }
    // A main-window command waits until the page is idle; the page may say so.
    virtual void TellCommandHeld(HeldCommand /*command*/) {}
    // Called each time the page stops being busy.
    void SetIdleHandler(std::function<void()> handler) { idleHandler_ = std::move(handler); }

    [[nodiscard]] wxStaticText* Header() const { return header_; }

  protected:
    virtual void OnInitDialog() {}
    // The action button (id 1). Pages whose action ends with OK hide themselves here.
    virtual void OnOK() { HidePage(); }
    // "Cerrar" (id 2).
    virtual void OnCancel() { HidePage(); }

    // The sunken rule above the buttons, (5, 189) 324 x 1.
    void AddRule();
    // The action button (id 1), bound to OnOK and made the default button.
    wxButton* AddOkButton(std::string_view text, const DlgRect& rect = {185, 195, 50, 14});
    // "Cerrar" (id 2) at (279, 195) 50 x 14, bound to OnCancel.
    wxButton* AddCloseButton();
    void SetDefaultButton(wxButton* button) { defaultButton_ = button; }
    // To be called by a busy page when it becomes idle.
    void NotifyIdle();

  private:
    wxStaticText* header_ = nullptr;
    wxButton* defaultButton_ = nullptr;
    std::function<void()> idleHandler_;
};

}  // namespace morvax::ui
