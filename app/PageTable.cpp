// SPDX-License-Identifier: MIT
// The page table: which class makes each page, and the launcher each report page gets.
#include "app/PageTable.h"

#include "app/CAboutPage.h"
#include "import/ui/CImportPage.h"
#include "reports/ui/CDomainReportPages.h"
#include "reports/ui/CUserReportPages.h"
#include "resources/Ids.h"
#include "resources/Texts.h"
#include "store/ui/CDatabasePage.h"
#include "store/ui/CDeleteMessagesPage.h"
#include "store/ui/CLocalDomainsPage.h"

namespace morvax {

namespace {

// The lambda captures nothing. The page is created as a child of `frame`, so the frame's window
// tree owns it, and the caller keeps only a raw pointer.
template <typename Page>
PageFactory Factory() {
    return [](wxWindow* frame, ui::PageServices& services) -> ui::CPageBase* {
        return new Page(frame, services);
    };
}

// `makeLauncher` is copied into the lambda, so the slot still works after MakePageTable returns.
// It is called once for each page made, so every report page gets a new launcher.
template <typename Page>
PageFactory ReportFactory(const ReportLauncherFactory& makeLauncher) {
    return [makeLauncher](wxWindow* frame, ui::PageServices& services) -> ui::CPageBase* {
        return new Page(frame, services, makeLauncher());
    };
}

}  // namespace

// Each slot holds the page index, command number, dialog id, header text and factory. ShowPage
// looks up by index and OnMenuCommand by command number, both taking the first match, so the order
// here does not matter while indexes and commands are unique.
std::vector<PageSlot> MakePageTable(ReportLauncherFactory makeLauncher) {
    return {
        {ids::kPageImport, ids::kCmdImport, ids::kDialogImport, texts::kHeaderImport,
         Factory<ui::CImportPage>()},
        {ids::kPageLocalDomains, ids::kCmdLocalDomains, ids::kDialogLocalDomains,
         texts::kHeaderLocalDomains, Factory<ui::CLocalDomainsPage>()},
        {ids::kPageDeleteMessages, ids::kCmdDeleteMessages, ids::kDialogDeleteMessages,
         texts::kHeaderDeleteMessages, Factory<ui::CDeleteMessagesPage>()},
        {ids::kPageDatabase, ids::kCmdDatabase, ids::kDialogDatabase, texts::kHeaderDatabase,
         Factory<ui::CDatabasePage>()},
        {ids::kPageUserReport, ids::kCmdUserReport, ids::kDialogUserReport,
         texts::kHeaderUserReport, ReportFactory<ui::CUserReportPage>(makeLauncher)},
        {ids::kPageDomainReport, ids::kCmdDomainReport, ids::kDialogDomainReport,
         texts::kHeaderDomainReport, ReportFactory<ui::CDomainReportPage>(makeLauncher)},
        {ids::kPageCountryReport, ids::kCmdCountryReport, ids::kDialogCountryReport,
         texts::kHeaderCountryReport, ReportFactory<ui::CCountryReportPage>(makeLauncher)},
        {ids::kPageUserDomainReport, ids::kCmdUserDomainReport, ids::kDialogUserDomainReport,
         texts::kHeaderUserDomainReport, ReportFactory<ui::CUserDomainReportPage>(makeLauncher)},
        {ids::kPageUserCountryReport, ids::kCmdUserCountryReport, ids::kDialogUserCountryReport,
         texts::kHeaderUserCountryReport, ReportFactory<ui::CUserCountryReportPage>(makeLauncher)},
        {ids::kPageAbout, ids::kCmdAbout, ids::kDialogAbout, texts::kHeaderAbout,
         Factory<CAboutPage>()},
    };
}

}  // namespace morvax
