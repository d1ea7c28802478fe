// SPDX-License-Identifier: MIT
#include "platform/ui/Translations.h"

#include <wx/translation.h>

namespace morvax::ui {

bool UseSpanishToolkitTexts() {
    // The program speaks Spanish to everybody; the toolkit must not answer in the desktop's
    // language inside its dialogs.
    auto* translations = new wxTranslations();
    translations->SetLanguage(wxLANGUAGE_SPANISH);
    const bool loaded = translations->AddStdCatalog();
    wxTranslations::Set(translations);  // takes ownership
    return loaded;
}

}  // namespace morvax::ui
