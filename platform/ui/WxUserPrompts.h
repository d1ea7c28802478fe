// SPDX-License-Identifier: MIT
// The program's user prompts: a message box (MessageBoxDialog) owned by the main window, with
// the text, caption, icon and buttons exactly as the caller gives them.
#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

#include "platform/UserPrompts.h"

class wxWindow;

namespace morvax::ui {

class WxUserPrompts : public UserPrompts {
  public:
    // `owner` may be null until the main window exists; the box then has no owner.
    explicit WxUserPrompts(wxWindow* owner = nullptr) : owner_(owner) {}
    void SetOwner(wxWindow* owner) { owner_ = owner; }

    PromptAnswer Show(std::string_view text, std::string_view caption, PromptIcon icon,
                      PromptButtons buttons) override;

  private:
    wxWindow* owner_;
};

// A wx string from UTF-8 text (every text of the program is UTF-8).
[[nodiscard]] wxString FromUtf8(std::string_view text);
// UTF-8 text of a wx string.
[[nodiscard]] std::string ToUtf8(const wxString& text);

}  // namespace morvax::ui
