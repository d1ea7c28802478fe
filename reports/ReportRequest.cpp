// SPDX-License-Identifier: MIT
// The request sequence shared by the report pages.
#include "reports/ReportRequest.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "platform/UserPrompts.h"
#include "reports/ReportLauncher.h"
#include "reports/RequestSteps.h"
#include "resources/Texts.h"

namespace morvax {

// The members are initialised in their declaration order (the protected `db_`, `prompts_` and
// `applicationName_`, then the private `launcher_`), which is also the order of this list.
ReportRequest::ReportRequest(db::Database& db, ReportLauncher& launcher, UserPrompts& prompts,
                             std::string applicationName)
    : db_(db),
      prompts_(prompts),
      applicationName_(std::move(applicationName)),
      launcher_(launcher) {}

// The direction and its caption are set to Sent before ResetLists, because the user pages fill
// their user list for Direction::Sent there. The range is proposed last, after the lists are
// filled.
void ReportRequest::Initialize() {
    direction_ = Direction::Sent;
    targetCaption_ = CaptionFor(Direction::Sent);
    ResetLists();
    InitDateRange();
}

// Only the direction and the caption change here. Pages whose lists depend on the direction
// override this and refill them.
void ReportRequest::ClickDirection(Direction direction) {
    direction_ = direction;
    targetCaption_ = CaptionFor(direction);
}

// The list is cleared first so that a refill does not append to the old items. On a DbError the
// items already appended stay, and the message carries the "MORVAX" caption.
void ReportRequest::FillCountries(CheckList& countries) {
    countries.Clear();
    try {
        FillCountryList(db_, countries);
    } catch (const db::DbError&) {
        ShowPageError(texts::kDatabaseAccessError);
    }
}

void ReportRequest::InitDateRange() {
    // The whole range is replaced. ReadMessageDateRange gets `prompts_` and the application name
    // so that it can tell its own failures.
    range = ReadMessageDateRange(db_, prompts_, applicationName_);
}

// The steps run in write order, and each one returns early after its own message. A reversed range
// is refused before anything is written. BuildQuery may already have rewritten `usuarios` or
// `dominios` when StoreQuery or WriteReportDates fails. The launcher is reached only after all the
// writes succeed.
bool ReportRequest::RequestReport() {
    if (range.IsReversed()) {
        ShowPageError(texts::kDateOrderError);
        return false;
    }
    std::string sql;
    if (!BuildQuery(sql)) {
        return false;
    }
    // The target is looked up for the direction at the moment of the request, so a click on a
    // direction just before the request picks the matching query and report.
    const ReportTarget target = TargetFor(direction_);
    if (!StoreQuery(target.queryName, sql)) {
        return false;
    }
    if (!WriteReportDates()) {
        return false;
    }
    launcher_.ShowReport(target.reportFile, target.title, target.optionFlag);
    return true;
}

// Only the direction and the range are filled in. Each page's BuildQuery sets the restriction
// flags and, on the users page, the size threshold.
StatementChoice ReportRequest::NewChoice() const {
    StatementChoice choice;
    choice.direction = direction_;
    choice.range = range;
    return choice;
}

// "Cualquiera" wins even when the list holds typed entries: nothing is written to `dominios` and
// the result is None.
ReportRequest::Restriction ReportRequest::DomainRestriction(const DomainTargetList& domains) {
    if (domains.anyDomain) {
        return Restriction::None;
    }
    if (domains.list.Empty()) {
        ShowPageError(texts::kNoTargetDomain);
        return Restriction::Stop;
    }
    return RewriteSelection(domains.list.Entries()) ? Restriction::Restricted : Restriction::Stop;
}

// AllChecked is also true for an empty list, so a country list that failed to fill gives None
// rather than a refusal.
ReportRequest::Restriction ReportRequest::CountryRestriction(const CheckList& countries) {
    if (countries.AllChecked()) {
        return Restriction::None;
    }
    std::vector<std::string> codes = countries.CollectTargets();
    if (codes.empty()) {
        ShowPageError(texts::kNoCountrySelected);
        return Restriction::Stop;
    }
    return RewriteSelection(codes) ? Restriction::Restricted : Restriction::Stop;
}

// The qualified call reaches the free function in RequestSteps; without the `morvax::` prefix,
// name lookup would find this member and it would call itself.
bool ReportRequest::RewriteSelection(const std::vector<std::string>& entries) {
    try {
        morvax::RewriteSelection(db_, kDominios, entries);
        return true;
    } catch (const db::DbError&) {
        ShowStepError();
        return false;
    }
}

bool ReportRequest::StoreQuery(std::string_view name, std::string_view sql) {
    try {
        morvax::StoreQuery(db_, name, sql);
        return true;
    } catch (const db::DbError&) {
        ShowPageError(texts::kDatabaseAccessError);
        return false;
    }
}

// When ShowsEngineDescription allows it, the engine's own description follows as a second message,
// with the application name as caption and no icon.
bool ReportRequest::WriteReportDates() {
    try {
        morvax::WriteReportDates(db_, range);
        return true;
    } catch (const db::DbError& e) {
        ShowPageError(texts::kDatabaseAccessError);
        if (ShowsEngineDescription()) {
            prompts_.Show(e.description(), applicationName_, PromptIcon::None);
        }
        return false;
    }
}

void ReportRequest::ShowPageError(std::string_view text) {
    prompts_.Show(text, texts::kMorvax, PromptIcon::Error);
}

void ReportRequest::ShowStepError() {
    prompts_.Show(texts::kDatabaseAccessError, applicationName_, PromptIcon::Error);
}

}  // namespace morvax
