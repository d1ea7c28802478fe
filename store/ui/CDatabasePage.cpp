// SPDX-License-Identifier: MIT
// Controls and handlers of the page "Base de datos...".
#include "store/ui/CDatabasePage.h"

#include <wx/button.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "db/server/ServerLocation.h"
#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "resources/Texts.h"
#include "store/DatabaseLocation.h"
#include "store/ui/DatabaseFileCommands.h"

namespace morvax::ui {

// The page offers two actions on the current location: replacing it with another file, or copying
// it.
CDatabasePage::CDatabasePage(wxWindow* frame, PageServices& services)
    : CPageBase(frame, texts::kHeaderDatabase, {17, 5, 312, 12}), services_(services) {
    auto* explanation = new wxStaticText(this, wxID_ANY, FromUtf8(texts::kDatabaseExplanation));
    // Wraps at the label's 265-unit width, converted to pixels, so the text breaks inside its own
    // rectangle.
    explanation->Wrap(DialogToPixels(this, {0, 0, 265, 0}).width);
    Place(explanation, {34, 39, 265, 24}, Fit::RoomBelow);

    auto* group = new wxStaticBox(this, wxID_ANY, FromUtf8(texts::kDatabaseLocationGroup));
    Place(group, {17, 86, 299, 30}, Fit::Exact);
    // Read-only: the shown path changes only through the two buttons.
    pathEdit_ = new wxTextCtrl(this, ids::kDatabasePathEdit, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, wxTE_READONLY | wxTE_DONTWRAP | wxBORDER_THEME);
    Place(pathEdit_, {23, 98, 287, 12});

    auto* change = new wxButton(this, ids::kChangeLocation, FromUtf8(texts::kChangeLocation));
    Place(change, {17, 134, 142, 12});
    change->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangeLocation(); });
    auto* copy = new wxButton(this, ids::kMakeCopy, FromUtf8(texts::kMakeCopy));
    Place(copy, {174, 135, 142, 12});
    copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMakeCopy(); });

    AddRule();
    SetDefaultButton(AddCloseButton());
}

void CDatabasePage::OnInitDialog() {
    // Shows the masked form of databasePath, not its raw text.
    pathEdit_->ChangeValue(FromUtf8(db::MaskedLocation(databasePath)));
}

std::string CDatabasePage::MainTitle() {
    // Returns an empty title when the page has no top-level parent.
    const wxWindow* top = wxGetTopLevelParent(this);
    return top != nullptr ? ToUtf8(top->GetLabel()) : std::string();
}

void CDatabasePage::OnChangeLocation() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.filter = texts::kDatabaseFilter;
    // A server's URI is no place to start browsing from.
    request.initialPath = db::IsServerLocation(databasePath) ? std::string() : databasePath;
    // Only an existing file can be chosen, since the program switches to it rather than creating
    // it.
    request.fileMustExist = true;
    const auto chosen = services_.fileDialogs.Ask(this, request);
    // An empty result means the user closed the dialog without choosing.
    if (!chosen) {
        return;
    }
    wxBusyCursor busy;
    // The edit is refreshed only when the change succeeds; otherwise it keeps showing the old
    // location.
    if (ChangeDatabaseLocation(*chosen, services_.prompts, services_.registry, MainTitle())) {
        pathEdit_->ChangeValue(FromUtf8(db::MaskedLocation(databasePath)));
    }
}

// A Save dialog with a default extension, so a name typed without one still gets the database
// extension.
void CDatabasePage::OnMakeCopy() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filter = texts::kDatabaseFilter;
    // A server's URI is no place to start browsing from.
    request.initialPath = db::IsServerLocation(databasePath) ? std::string() : databasePath;
    request.defaultExtension = texts::kDatabaseExtension;
    const auto chosen = services_.fileDialogs.Ask(this, request);
    if (!chosen) {
        return;
    }
    // The copy's result is not read by the page, which stays open either way.
    wxBusyCursor busy;  // the whole file is copied
    (void)MakeDatabaseCopy(*chosen, services_.prompts);
}

}  // namespace morvax::ui
