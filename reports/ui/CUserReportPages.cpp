// SPDX-License-Identifier: MIT
// Controls of the three user report pages bound to their requests.
#include "reports/ui/CUserReportPages.h"

#include <wx/choice.h>
#include <wx/statbox.h>

#include "platform/ui/SunkenLabel.h"
#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "resources/Texts.h"
#include "store/DatabaseLocation.h"

namespace morvax::ui {

namespace {

// The user page and the user-domain page share these picker ids, and the user-country page uses
// kCountryPickerIds. Each constant follows the PickerIds order: initial date, initial time, final
// date, final time.
constexpr PickerIds kUserPickerIds{ids::kUserPickers[0], ids::kUserPickers[1], ids::kUserPickers[2],
                                   ids::kUserPickers[3]};
constexpr PickerIds kCountryPickerIds{ids::kCountryPickers[0], ids::kCountryPickers[1],
                                      ids::kCountryPickers[2], ids::kCountryPickers[3]};
// This is the target group to the right of the user group. The user group spans x 5 to 162 (5 +
// 157), so 167 leaves the same 5-unit gap, and both groups are 90 high.
constexpr DlgRect kTargetGroupRect{167, 40, 162, 90};
// The rectangles are in Rects order: "Cualquiera" below the list, the list at 173..278, then
// "Adicionar" at the top and "Eliminar" at the bottom of the column at 284. DomainListView may
// still move the buttons left and narrow the list when this platform's buttons are wider.
constexpr DomainListView::Rects kDomainRects{
    {173, 112, 49, 10}, {173, 51, 105, 56}, {284, 51, 39, 12}, {284, 94, 39, 12}};

// The group "Usuarios de los dominios locales" with its list and mark buttons (`markIds`:
// "Marcar todos", "Desmarcar todos").
void AddUserGroup(wxWindow* page, CheckListView& users, int markAll, int unmarkAll) {
    // The group is created after the user list, which the page's member initialisers already made.
    // Lower() puts the box beneath the list in stacking order so that it does not cover it.
    auto* group = new wxStaticBox(page, wxID_ANY, FromUtf8(texts::kLocalUsersGroup));
    Place(group, {5, 40, 157, 90}, Fit::Exact);
    group->Lower();
    AddMarkButton(page, markAll, texts::kMarkAll, {11, 112, 70, 12}, users, true);
    AddMarkButton(page, unmarkAll, texts::kUnmarkAll, {86, 112, 70, 12}, users, false);
}

}  // namespace

// The initialisers depend on declaration order. launcher_ comes before request_, so *launcher_ is
// valid when request_ takes it. request_ comes before domains_, which keeps a reference to
// request_.domains. The group caption starts with the sent-direction text because OnInitDialog
// checks "sent" first.
CUserReportPage::CUserReportPage(wxWindow* frame, PageServices& services,
                                 std::unique_ptr<ReportLauncher> launcher)
    : CReportPage(frame, texts::kHeaderUserReport, kUserPickerIds, kTargetGroupRect,
                  texts::kTargetDomainsSent),
      launcher_(std::move(launcher)),
      request_(DatabaseConnection, *launcher_, services.prompts, services.applicationName),
      users_(this, ids::kUserList, {11, 51, 145, 56}, false),
      domains_(this, request_.domains, kDomainRects) {
    // This runs after users_ exists because each mark button's handler holds a reference to
    // users_.
    AddUserGroup(this, users_, ids::kUserMarkAll, ids::kUserUnmarkAll);
    AddSunkenLabel(this, texts::kLargerThanLabel, {16, 171, 119, 12});
    // The choice stays empty until ShowLists fills it after the model's initialisation.
    sizeThreshold_ = new wxChoice(this, ids::kSizeThreshold);
    Place(sizeThreshold_, {173, 171, 143, 12});
}

// SetUp inserts the columns, so each view must be set up before its first Show.
void CUserReportPage::ShowLists() {
    users_.SetUp();
    domains_.SetUp();
    users_.Show(request_.users);
    // Clearing first means a repeated call does not append the thresholds a second time. The
    // selection is the model's position in SizeThresholdItems().
    sizeThreshold_->Clear();
    for (const SizeThresholdItem& item : SizeThresholdItems()) {
        sizeThreshold_->Append(FromUtf8(item.text));
    }
    sizeThreshold_->SetSelection(request_.sizeThresholdPosition);
}

// OnOK calls this before RequestReport, so the request sees the check marks and threshold as they
// are at the click.
void CUserReportPage::ReadLists() {
    users_.Read(request_.users);
    request_.sizeThresholdPosition = sizeThreshold_->GetSelection();
}

// The direction change has re-read the model's user list, so the view is refilled and takes the
// model's marks. The domain list is left as it is.
void CUserReportPage::OnDirectionClicked() {
    users_.Show(request_.users);
}

// This follows the same order and layout as CUserReportPage, without the size threshold.
CUserDomainReportPage::CUserDomainReportPage(wxWindow* frame, PageServices& services,
                                             std::unique_ptr<ReportLauncher> launcher)
    : CReportPage(frame, texts::kHeaderUserDomainReport, kUserPickerIds, kTargetGroupRect,
                  texts::kTargetDomainsSent),
      launcher_(std::move(launcher)),
      request_(DatabaseConnection, *launcher_, services.prompts, services.applicationName),
      users_(this, ids::kUserList, {11, 51, 145, 56}, false),
      domains_(this, request_.domains, kDomainRects) {
    AddUserGroup(this, users_, ids::kUserMarkAll, ids::kUserUnmarkAll);
}

void CUserDomainReportPage::ShowLists() {
    users_.SetUp();
    domains_.SetUp();
    users_.Show(request_.users);
}

void CUserDomainReportPage::ReadLists() {
    users_.Read(request_.users);
}

void CUserDomainReportPage::OnDirectionClicked() {
    users_.Show(request_.users);
}

// This page uses the country picker ids, its own ids for the user mark buttons, and a two-column
// country list (withDetail true).
CUserCountryReportPage::CUserCountryReportPage(wxWindow* frame, PageServices& services,
                                               std::unique_ptr<ReportLauncher> launcher)
    : CReportPage(frame, texts::kHeaderUserCountryReport, kCountryPickerIds, kTargetGroupRect,
                  texts::kTargetCountriesSent),
      launcher_(std::move(launcher)),
      request_(DatabaseConnection, *launcher_, services.prompts, services.applicationName),
      users_(this, ids::kUserList, {11, 51, 145, 56}, false),
      countries_(this, ids::kCountryList, {173, 51, 150, 56}, true) {
    AddUserGroup(this, users_, ids::kUserCountryUserMarkAll, ids::kUserCountryUserUnmarkAll);
    // The country mark buttons sit under the country list, side by side at x 173 and 253.
    AddMarkButton(this, ids::kCountryMarkAll, texts::kMarkAll, {173, 112, 70, 12}, countries_,
                  true);
    AddMarkButton(this, ids::kCountryUnmarkAll, texts::kUnmarkAll, {253, 112, 70, 12}, countries_,
                  false);
}

void CUserCountryReportPage::ShowLists() {
    users_.SetUp();
    countries_.SetUp();
    users_.Show(request_.users);
    countries_.Show(request_.countries);
}

void CUserCountryReportPage::ReadLists() {
    users_.Read(request_.users);
    countries_.Read(request_.countries);
}

// Only the user list depends on the direction; the country list keeps its items and marks.
void CUserCountryReportPage::OnDirectionClicked() {
    users_.Show(request_.users);
}

}  // namespace morvax::ui
