// SPDX-License-Identifier: MIT
// Controls and handlers of the page "Eliminar mensajes...".
#include "store/ui/CDeleteMessagesPage.h"

#include <wx/datectrl.h>
#include <wx/stattext.h>
#include <wx/timectrl.h>
#include <wx/utils.h>

#include "platform/ui/PickerValues.h"
#include "platform/ui/SunkenLabel.h"
#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "resources/Texts.h"
#include "store/DatabaseLocation.h"

namespace morvax::ui {

// The model receives the connection, prompts and application name. The constructor creates the
// date and time pickers in pairs, one pair for each end of the range.
CDeleteMessagesPage::CDeleteMessagesPage(wxWindow* frame, PageServices& services)
    : CPageBase(frame, texts::kHeaderDeleteMessages, {16, 5, 313, 12}),
      model_(DatabaseConnection, services.prompts, services.applicationName) {
    auto* explanation =
        new wxStaticText(this, wxID_ANY, FromUtf8(texts::kDeletionExplanation), wxDefaultPosition,
                         wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    // Two lines, centred under the header, at most as wide as the rule below.
    PlaceWrapped(explanation, {81, 41, 170, 18}, 300);

    AddSunkenLabel(this, texts::kInitialDateLabel, {16, 108, 119, 12});
    initialDate_ = NewDatePicker(this, ids::kInitialDate);
    Place(initialDate_, {167, 108, 68, 12});
    initialTime_ = new wxTimePickerCtrl(this, ids::kInitialTime);
    Place(initialTime_, {248, 108, 68, 12});

    AddSunkenLabel(this, texts::kFinalDateLabel, {16, 131, 119, 12});
    finalDate_ = NewDatePicker(this, ids::kFinalDate);
    Place(finalDate_, {167, 131, 68, 12});
    finalTime_ = new wxTimePickerCtrl(this, ids::kFinalTime);
    Place(finalTime_, {248, 131, 68, 12});

    AddRule();
    AddOkButton(texts::kRemove);
    AddCloseButton();
}

void CDeleteMessagesPage::OnInitDialog() {
    {
        // The braces limit the busy cursor to loading the model, so it ends before the pickers are
        // filled.
        wxBusyCursor busy;
        model_.Initialize();
    }
    // The pickers show the range as the model initialized it.
    ShowDateTime(initialDate_, initialTime_, model_.range.initial);
    ShowDateTime(finalDate_, finalTime_, model_.range.final);
}

void CDeleteMessagesPage::OnOK() {
    // The pickers are read into the model's range before the request, so the model checks exactly
    // what the user sees.
    model_.range.initial = ReadDateTime(initialDate_, initialTime_);
    model_.range.final = ReadDateTime(finalDate_, finalTime_);
    wxBusyCursor busy;  // deleting and compacting a big file takes a while
    switch (model_.RequestDeletion()) {
        case DeletionOutcome::Refused:
        case DeletionOutcome::Cancelled:
            return;
        // Every other outcome hides the page.
        default:
            HidePage();
            return;
    }
}

}  // namespace morvax::ui
