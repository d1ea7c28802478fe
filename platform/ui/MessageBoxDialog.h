// SPDX-License-Identifier: MIT
// The program's message box: the icon of the prompt drawn from the stock art (GTK's own message
// dialog draws none), the text as given with its line feeds, and one OK button or Yes and No.
// Yes is the default button; Escape and the close box answer No to a question and OK otherwise,
// so that no key but a deliberate Yes confirms.
#pragma once

#include <wx/dialog.h>

#include "platform/UserPrompts.h"

namespace morvax::ui {

class MessageBoxDialog : public wxDialog {
  public:
    MessageBoxDialog(wxWindow* owner, const wxString& text, const wxString& caption,
                     PromptIcon icon, PromptButtons buttons);

    // The answer of the button that ended a modal run.
    [[nodiscard]] static PromptAnswer AnswerOf(int returnCode, PromptButtons buttons);
};

}  // namespace morvax::ui
