// SPDX-License-Identifier: MIT
// Message boxes through wxMessageDialog.
#include "platform/ui/WxUserPrompts.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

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
    long style = buttons == PromptButtons::YesNo ? wxYES_NO : wxOK;
    switch (icon) {
        case PromptIcon::Error:
            style |= wxICON_ERROR;
            break;
        case PromptIcon::Warning:
            style |= wxICON_WARNING;
            break;
        case PromptIcon::Information:
            style |= wxICON_INFORMATION;
            break;
        case PromptIcon::Question:
            style |= wxICON_QUESTION;
            break;
        case PromptIcon::None:
            style |= wxICON_NONE;
            break;
    }
    // A message in the middle of long work shows the normal pointer while it waits.
    wxBusyCursorSuspender normalPointer;
    wxMessageDialog box(owner_, FromUtf8(text), FromUtf8(caption), style);
    switch (box.ShowModal()) {
        case wxID_YES:
            return PromptAnswer::Yes;
        case wxID_NO:
            return PromptAnswer::No;
        default:
            return buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Ok;
    }
}

}  // namespace morvax::ui
