// SPDX-License-Identifier: MIT
// A label in a sunken box with its text centred vertically, as the date rows of the deletion
// and report pages show their captions.
#pragma once

#include <string_view>

#include "platform/ui/DialogUnits.h"

class wxWindow;

namespace morvax::ui {

// Adds the label to `parent` at `rect` (dialog units) and returns the box. The text is used as
// given, leading blanks included.
wxWindow* AddSunkenLabel(wxWindow* parent, std::string_view text, const DlgRect& rect);

}  // namespace morvax::ui
