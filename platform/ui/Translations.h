// SPDX-License-Identifier: MIT
// The toolkit's own texts (stock buttons, the file dialogs' messages) in Spanish, as every text
// of the program is, from Debian's wxWidgets catalogue.
#pragma once

namespace morvax::ui {

// Loads wxWidgets' Spanish catalogue for the whole program, whatever the desktop's language.
// False when the catalogue is not installed (package wx3.2-i18n): the toolkit then speaks
// English, and nothing else changes.
bool UseSpanishToolkitTexts();

}  // namespace morvax::ui
