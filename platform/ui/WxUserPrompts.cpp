// SPDX-License-Identifier: MIT
// Message boxes through the program's own message dialog.
#include "platform/ui/WxUserPrompts.h"

#include <wx/utils.h>

#include "platform/ui/MessageBoxDialog.h"

namespace morvax::ui {

wxString FromUtf8(std::string_view text) {
    return wxString::FromUTF8(text.data(), text.size());
}

std::string ToUtf8(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return {utf8.data(), utf8.length()};
}

PromptAnswer WxUserPrompts::Show(std::string_view text, std::string_view caption, PromptIcon icon,
                                 PromptButtons buttons) {
    // A message in the middle of long work shows the normal pointer while it waits.
    wxBusyCursorSuspender normalPointer;
    MessageBoxDialog box(owner_, FromUtf8(text), FromUtf8(caption), icon, buttons);
    return MessageBoxDialog::AnswerOf(box.ShowModal(), buttons);
}

}  // namespace morvax::ui
