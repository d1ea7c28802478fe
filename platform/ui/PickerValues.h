// SPDX-License-Identifier: MIT
// The date-time shown by a date picker and a time picker side by side (the date ranges of the
// report and deletion pages), and the rows selected in a list.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/DateTime.h"

class wxDatePickerCtrl;
class wxTimePickerCtrl;
class wxListCtrl;
class wxWindow;

namespace morvax::ui {

// A date picker of a range with its drop-down calendar: the calendar opens below the field,
// aligned with its right edge, so that it never covers the time picker beside it.
[[nodiscard]] wxDatePickerCtrl* NewDatePicker(wxWindow* parent, int id);

// Shows `value` in the two pickers; an invalid value leaves them as they are.
void ShowDateTime(wxDatePickerCtrl* date, wxTimePickerCtrl* time, const DateTime& value);
// The date of the date picker with the time of the time picker; invalid when either is unset.
[[nodiscard]] DateTime ReadDateTime(const wxDatePickerCtrl* date, const wxTimePickerCtrl* time);

// The indexes of the selected rows, in order.
[[nodiscard]] std::vector<std::size_t> SelectedRows(const wxListCtrl* list);

}  // namespace morvax::ui
