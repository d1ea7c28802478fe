// SPDX-License-Identifier: MIT
// Controls of the domain and country report pages bound to their requests.
#include "reports/ui/CDomainReportPages.h"

#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "resources/Texts.h"
#include "store/DatabaseLocation.h"

namespace morvax::ui {

namespace {

// Both pages take the four picker ids from their resource tables, in table order.
constexpr PickerIds kDomainPickerIds{ids::kDomainPickers[0], ids::kDomainPickers[1],
                                     ids::kDomainPickers[2], ids::kDomainPickers[3]};
constexpr PickerIds kCountryPickerIds{ids::kCountryPickers[0], ids::kCountryPickers[1],
                                      ids::kCountryPickers[2], ids::kCountryPickers[3]};

}  // namespace

// `request_` binds `*launcher_`, so `launcher_` must be declared before `request_`. Members are
// built in declaration order, and otherwise the pointer would still be empty when it is
// dereferenced.
CDomainReportPage::CDomainReportPage(wxWindow* frame, PageServices& services,
                                     std::unique_ptr<ReportLauncher> launcher)
    : CReportPage(frame, texts::kHeaderDomainReport, kDomainPickerIds, {51, 40, 197, 90},
                  texts::kTargetDomainsSent),
      launcher_(std::move(launcher)),
      request_(DatabaseConnection, *launcher_, services.prompts, services.applicationName),
      domains_(this, request_.domains,
               {{58, 52, 49, 10}, {58, 67, 139, 56}, {203, 67, 39, 12}, {203, 110, 39, 12}}) {}

// Binds the domain controls to `request_.domains`, which Initialize has already reset.
void CDomainReportPage::ShowLists() {
    domains_.SetUp();
}

CCountryReportPage::CCountryReportPage(wxWindow* frame, PageServices& services,
                                       std::unique_ptr<ReportLauncher> launcher)
    : CReportPage(frame, texts::kHeaderCountryReport, kCountryPickerIds, {48, 40, 237, 90},
                  texts::kTargetCountriesSent),
      launcher_(std::move(launcher)),
      request_(DatabaseConnection, *launcher_, services.prompts, services.applicationName),
      countries_(this, ids::kCountryList, {54, 51, 225, 56}, true) {
    // Both buttons act on `countries_`: true marks every item, false unmarks them all.
    AddMarkButton(this, ids::kCountryMarkAll, texts::kMarkAll, {54, 112, 70, 12}, countries_, true);
    AddMarkButton(this, ids::kCountryUnmarkAll, texts::kUnmarkAll, {209, 112, 70, 12}, countries_,
                  false);
}

// The control is set up before the request's country list is copied into it.
void CCountryReportPage::ShowLists() {
    countries_.SetUp();
    countries_.Show(request_.countries);
}

// Copies the control's check marks back into `request_.countries`, which CountryRestriction reads
// when the report is requested.
void CCountryReportPage::ReadLists() {
    countries_.Read(request_.countries);
}

}  // namespace morvax::ui
