// SPDX-License-Identifier: MIT
// The message box laid out as users know it: the icon on the left, the text beside it, the
// buttons centred below.
#include "platform/ui/MessageBoxDialog.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace morvax::ui {
namespace {

// None gives an empty art id, and the constructor then leaves the icon out.
wxArtID ArtOf(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Error:
            return wxART_ERROR;
        case PromptIcon::Warning:
            return wxART_WARNING;
        case PromptIcon::Information:
            return wxART_INFORMATION;
        case PromptIcon::Question:
            return wxART_QUESTION;
        case PromptIcon::None:
            break;
    }
    return {};
}

}  // namespace

MessageBoxDialog::MessageBoxDialog(wxWindow* owner, const wxString& text, const wxString& caption,
                                   PromptIcon icon, PromptButtons buttons)
    : wxDialog(owner, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    if (const wxArtID art = ArtOf(icon); !art.empty()) {
        const wxBitmap bitmap =
            wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX, FromDIP(wxSize(32, 32)));
        body->Add(new wxStaticBitmap(this, wxID_ANY, bitmap), 0, wxALIGN_TOP | wxRIGHT,
                  FromDIP(12));
    }
    auto* message = new wxStaticText(this, wxID_ANY, text);
    // Long lines wrap at about half the screen; the caller's line feeds stay where they are.
    const int screen = wxDisplay(owner != nullptr ? wxDisplay::GetFromWindow(owner) : 0)
                           .GetClientArea()
                           .GetWidth();
    message->Wrap(std::max(FromDIP(300), screen / 2));
    body->Add(message, 1, wxALIGN_CENTER_VERTICAL);

    auto* row = new wxStdDialogButtonSizer;
    const bool question = buttons == PromptButtons::YesNo;
    // The first button is Yes for a question and OK otherwise. It is the affirmative button, the
    // default button and the one that gets the focus.
    auto* first = new wxButton(this, question ? wxID_YES : wxID_OK);
    row->AddButton(first);
    if (question) {
        row->AddButton(new wxButton(this, wxID_NO));
    }
    // Escape and the close box end the modal run with this id, so a dismissed question comes back
    // as wxID_NO and AnswerOf maps it to No.
    SetEscapeId(question ? wxID_NO : wxID_OK);
    // Realize orders the buttons by the platform's convention, so the position of Yes and No
    // follows the platform.
    row->Realize();
    SetAffirmativeId(first->GetId());
    first->SetDefault();

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(body, 0, wxALL | wxEXPAND, FromDIP(16));
    all->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    // The dialog takes its size from the sizers here; the centring below needs that final size.
    SetSizerAndFit(all);
    if (owner != nullptr) {
        CentreOnParent();
    } else {
        CentreOnScreen();
    }
    first->SetFocus();
}

// A prompt with only OK always answers Ok. For a question only wxID_YES is Yes, and any other
// return code is No.
PromptAnswer MessageBoxDialog::AnswerOf(int returnCode, PromptButtons buttons) {
    if (buttons == PromptButtons::Ok) {
        return PromptAnswer::Ok;
    }
    return returnCode == wxID_YES ? PromptAnswer::Yes : PromptAnswer::No;
}

}  // namespace morvax::ui
