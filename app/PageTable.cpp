// SPDX-License-Identifier: MIT
// The page table and, until the report pages exist, the plain pages that hold their places.
#include "app/PageTable.h"

#include "app/CAboutPage.h"
#include "db/ui/CDatabasePage.h"
#include "db/ui/CDeleteMessagesPage.h"
#include "db/ui/CLocalDomainsPage.h"
#include "import/ui/CImportPage.h"
#include "resources/Ids.h"
#include "resources/Texts.h"

namespace morvax {

namespace {

// Holds the place of a report page that is not built yet: its header and "Cerrar".
class CPendingReportPage : public ui::CPageBase {
  public:
    CPendingReportPage(wxWindow* frame, std::string_view header)
        : CPageBase(frame, header, {5, 5, 324, 12}) {
        AddRule();
        SetDefaultButton(AddCloseButton());
    }
};

template <typename Page>
PageFactory Factory() {
    return [](wxWindow* frame, ui::PageServices& services) -> ui::CPageBase* {
        return new Page(frame, services);
    };
}

PageFactory PendingReport(std::string_view header) {
    return [header](wxWindow* frame, ui::PageServices&) -> ui::CPageBase* {
        return new CPendingReportPage(frame, header);
    };
}

}  // namespace

std::vector<PageSlot> MakePageTable() {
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
         texts::kHeaderUserReport, PendingReport(texts::kHeaderUserReport)},
        {ids::kPageDomainReport, ids::kCmdDomainReport, ids::kDialogDomainReport,
         texts::kHeaderDomainReport, PendingReport(texts::kHeaderDomainReport)},
        {ids::kPageCountryReport, ids::kCmdCountryReport, ids::kDialogCountryReport,
         texts::kHeaderCountryReport, PendingReport(texts::kHeaderCountryReport)},
        {ids::kPageUserDomainReport, ids::kCmdUserDomainReport, ids::kDialogUserDomainReport,
         texts::kHeaderUserDomainReport, PendingReport(texts::kHeaderUserDomainReport)},
        {ids::kPageUserCountryReport, ids::kCmdUserCountryReport, ids::kDialogUserCountryReport,
         texts::kHeaderUserCountryReport, PendingReport(texts::kHeaderUserCountryReport)},
        {ids::kPageAbout, ids::kCmdAbout, ids::kDialogAbout, texts::kHeaderAbout,
         Factory<CAboutPage>()},
    };
}

}  // namespace morvax
