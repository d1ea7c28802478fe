// SPDX-License-Identifier: MIT
// Builds menu 129.
#include "app/MainMenu.h"

#include <wx/menu.h>

#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "resources/Texts.h"

namespace morvax {

namespace {
// Items carry menu ids, not command numbers; OnMenuCommand turns them back with CommandOf.
void Add(wxMenu* menu, int id, std::string_view text) {
    menu->Append(MenuItemId(id), ui::FromUtf8(text));
}
}  // namespace

// Each menu is handed to the bar by Append, and the bar goes to the frame that calls SetMenuBar.
wxMenuBar* CreateMainMenu() {
    auto* log = new wxMenu;
    Add(log, ids::kCmdImport, texts::kMenuImport);
    log->AppendSeparator();
    Add(log, ids::kCmdLocalDomains, texts::kMenuLocalDomains);
    Add(log, ids::kCmdDeleteMessages, texts::kMenuDeleteMessages);
    Add(log, ids::kCmdDatabase, texts::kMenuDatabase);
    log->AppendSeparator();
    Add(log, ids::kCmdExit, texts::kMenuExit);

    auto* reports = new wxMenu;
    Add(reports, ids::kCmdUserReport, texts::kMenuUserReport);
    Add(reports, ids::kCmdUserDomainReport, texts::kMenuUserDomainReport);
    Add(reports, ids::kCmdUserCountryReport, texts::kMenuUserCountryReport);
    reports->AppendSeparator();
    Add(reports, ids::kCmdDomainReport, texts::kMenuDomainReport);
    Add(reports, ids::kCmdCountryReport, texts::kMenuCountryReport);
    reports->AppendSeparator();
    // This command opens no page; the main window handles it directly.
    Add(reports, ids::kCmdInternationalDomains, texts::kMenuInternationalDomains);

    auto* help = new wxMenu;
    // Help contents is handled directly by the main window. About opens a page from the page
    // table.
    Add(help, ids::kCmdHelpContents, texts::kMenuHelpContents);
    help->AppendSeparator();
    Add(help, ids::kCmdAbout, texts::kMenuAbout);

    auto* bar = new wxMenuBar;
    // Menus appear on the bar in the order they are appended.
    bar->Append(log, ui::FromUtf8(texts::kMenuLog));
    bar->Append(reports, ui::FromUtf8(texts::kMenuReports));
    bar->Append(help, ui::FromUtf8(texts::kMenuHelp));
    return bar;
}

}  // namespace morvax
