// SPDX-License-Identifier: MIT
// Start and end of the program.
#include "app/CAnalyzerApp.h"

#include <memory>

#include <wx/uilocale.h>

#include "app/CMainDlg.h"
#include "app/CSplashDlg.h"
#include "platform/ProgramInfo.h"
#include "platform/RegistryStore.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Translations.h"
#include "platform/ui/WxUserPrompts.h"
#include "printengine/ui/ReportWindows.h"
#include "reports/viewer/CReportViewer.h"
#include "store/ConnectString.h"
#include "store/DatabaseLocation.h"

namespace morvax {

CAnalyzerApp::CAnalyzerApp() : printEngine_(BuiltInPrintEngine()) {
    printEngine_.Open();
}

CAnalyzerApp::~CAnalyzerApp() {
    printEngine_.Close();
}

bool CAnalyzerApp::OnInit() {
    if (!wxApp::OnInit()) {
        return false;
    }
    // Dates and numbers in the user's own forms (day first where the locale is Spanish).
    wxUILocale::UseDefault();
    ui::UseSpanishToolkitTexts();
    wxInitAllImageHandlers();
    // Report windows carry the program's icon, as the main window does.
    printengine::ui::InstallReportWindows().SetIcons(LoadMainIcon());
    return true;
}

int CAnalyzerApp::OnRun() {
    ui::WxUserPrompts prompts;
    {
        CSplashDlg splash(nullptr, prompts);
        splash.ShowModal();
    }

    RegistryStore registry = RegistryStore::FromEnvironment();
    ui::WxFileDialogs fileDialogs;
    ui::PageServices services{prompts, fileDialogs, registry, ApplicationName()};
    auto* main = new CMainDlg(services, MakePageTable([this, &prompts] {
                                  return std::make_unique<CReportViewer>(
                                      printEngine_, prompts, databasePath, ConnectString);
                              }),
                              ProgramFolder(), &printEngine_);
    prompts.SetOwner(main);
    SetTopWindow(main);
    main->SetEndedHandler([this](int) { ExitMainLoop(); });
    main->OnInitDialog();
    main->Show();
    wxApp::OnRun();

    // The process ends with the main window, whatever other windows are still open.
    prompts.SetOwner(nullptr);
    SetTopWindow(nullptr);
    delete main;
    return 0;
}

}  // namespace morvax
