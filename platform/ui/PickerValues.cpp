// SPDX-License-Identifier: MIT
#include "platform/ui/PickerValues.h"

#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

namespace morvax::ui {
namespace {

// A time picker marks the field it edits by selecting it in its text. The selection is the
// display's primary one, so the last picker given a value kept it and showed it highlighted
// while another control had the focus; the picker marks its field again when it gets the focus.
void ClearFieldHighlight(wxWindow* picker) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(picker); text != nullptr && !text->HasFocus()) {
        text->SelectNone();
    }
    for (wxWindow* child : picker->GetChildren()) {
        ClearFieldHighlight(child);
    }
}

}  // namespace

wxDatePickerCtrl* NewDatePicker(wxWindow* parent, int id) {
    auto* picker = new wxDatePickerCtrl(parent, id, wxDefaultDateTime, wxDefaultPosition,
                                        wxDefaultSize, wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    // Where the picker is the generic one, its field and button are a combo control.
    for (wxWindow* child : picker->GetChildren()) {
        if (auto* combo = dynamic_cast<wxComboCtrl*>(child)) {
            combo->SetPopupAnchor(wxRIGHT);
        }
    }
    return picker;
}

void ShowDateTime(wxDatePickerCtrl* date, wxTimePickerCtrl* time, const DateTime& value) {
    if (!value.IsValid()) {
        return;
    }
    const wxDateTime moment(static_cast<wxDateTime::wxDateTime_t>(value.Day()),
                            static_cast<wxDateTime::Month>(value.Month() - 1), value.Year(),
                            static_cast<wxDateTime::wxDateTime_t>(value.Hour()),
                            static_cast<wxDateTime::wxDateTime_t>(value.Minute()),
                            static_cast<wxDateTime::wxDateTime_t>(value.Second()));
    date->SetValue(moment);
    time->SetValue(moment);
    ClearFieldHighlight(time);
}

DateTime ReadDateTime(const wxDatePickerCtrl* date, const wxTimePickerCtrl* time) {
    const wxDateTime day = date->GetValue();
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!day.IsValid() || !time->GetTime(&hour, &minute, &second)) {
        return {};
    }
    return DateTime::FromParts(day.GetYear(), static_cast<int>(day.GetMonth()) + 1, day.GetDay(),
                               hour, minute, second);
}

std::vector<std::size_t> SelectedRows(const wxListCtrl* list) {
    std::vector<std::size_t> selected;
    for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        selected.push_back(static_cast<std::size_t>(i));
    }
    return selected;
}

}  // namespace morvax::ui
