// SPDX-License-Identifier: MIT
// Requests of the user reports.
#include "reports/UserReports.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "reports/RequestSteps.h"
#include "resources/Texts.h"
#include "store/ReportStatements.h"

namespace morvax {

namespace {

// Thresholds are byte counts kept as text; the first item's empty text means every size. For
// example, position 2 gives "50000".
constexpr SizeThresholdItem kSizeThresholds[] = {
    {texts::kSizeAll, ""},        {texts::kSize10K, "10000"},   {texts::kSize50K, "50000"},
    {texts::kSize100K, "100000"}, {texts::kSize500K, "500000"}, {texts::kSize1M, "1000000"},
    {texts::kSize2M, "2000000"},
};

// Option flag 1 is used on the user and user-domain reports, 0 on the country reports. Both
// directions share one named query per page, and the user and user-domain pages share their
// titles.
constexpr ReportTarget kUsersSent{kUsersQuery, "Mensajes Enviados por Usuarios.rpt",
                                  texts::kTitleUsersSent, 1};
constexpr ReportTarget kUsersReceived{kUsersQuery, "Mensajes Recibidos por Usuarios.rpt",
                                      texts::kTitleUsersReceived, 1};
constexpr ReportTarget kUserDomainsSent{
    kUserDomainsQuery, "Mensajes Enviados por Usuarios a Dominios.rpt", texts::kTitleUsersSent, 1};
constexpr ReportTarget kUserDomainsReceived{kUserDomainsQuery,
                                            "Mensajes Recibidos por Usuarios de Dominios.rpt",
                                            texts::kTitleUsersReceived, 1};
constexpr ReportTarget kUserCountriesSent{kUserCountriesQuery,
                                          "Mensajes Enviados por Usuarios a Paises.rpt",
                                          texts::kTitleCountriesSent, 0};
constexpr ReportTarget kUserCountriesReceived{kUserCountriesQuery,
                                              "Mensajes Recibidos por Usuarios de Paises.rpt",
                                              texts::kTitleCountriesReceived, 0};

// Used by both domain-target user pages; the country page has its own captions.
std::string_view DomainCaption(Direction direction) {
    return direction == Direction::Sent ? texts::kTargetDomainsSent : texts::kTargetDomainsReceived;
}

}  // namespace

// ---- user list

UserListRequest::UserListRequest(db::Database& db, ReportLauncher& launcher, UserPrompts& prompts,
                                 std::string applicationName)
    : ReportRequest(db, launcher, prompts, std::move(applicationName)) {}

// The base class updates the direction and caption first; refilling then resets every user to
// checked.
void UserListRequest::ClickDirection(Direction direction) {
    ReportRequest::ClickDirection(direction);
    FillUsers(direction);
}

void UserListRequest::FillUsers(Direction direction) {
    users.Clear();
    try {
        FillUserList(db_, direction, users);
    } catch (const db::DbError&) {
        ShowPageError(texts::kDatabaseAccessError);
    }
}

// Same rules as CountryRestriction, but the checked names are written into `usuarios`. For
// example, three users with one unchecked write the other two.
ReportRequest::Restriction UserListRequest::UserRestriction() {
    if (users.AllChecked()) {
        return Restriction::None;
    }
    std::vector<std::string> names = users.CollectTargets();
    if (names.empty()) {
        ShowPageError(texts::kNoUserSelected);
        return Restriction::Stop;
    }
    return RewriteUserSelection(names) ? Restriction::Restricted : Restriction::Stop;
}

// Qualified so the free function is called, not this class's member of the same name. A failure is
// told through ShowStepError, with the application name as caption.
bool UserListRequest::RewriteUserSelection(const std::vector<std::string>& entries) {
    try {
        morvax::RewriteSelection(db_, kUsuarios, entries);
        return true;
    } catch (const db::DbError&) {
        ShowStepError();
        return false;
    }
}

// If the target step refuses after the user step has rewritten `usuarios`, that table keeps its
// new rows. The flags in `choice` are set only when both steps pass, e.g. all users checked plus
// two typed domains gives usersRestricted false and targetsRestricted true.
bool UserListRequest::ChooseUsersAndTargets(StatementChoice& choice,
                                            const std::function<Restriction()>& targets) {
    const Restriction userStep = UserRestriction();
    if (userStep == Restriction::Stop) {
        return false;
    }
    const Restriction targetStep = targets();
    if (targetStep == Restriction::Stop) {
        return false;
    }
    choice.usersRestricted = userStep == Restriction::Restricted;
    choice.targetsRestricted = targetStep == Restriction::Restricted;
    return true;
}

// ---- "Mensajes por usuarios..."

std::span<const SizeThresholdItem> SizeThresholdItems() {
    return kSizeThresholds;
}

UserReportRequest::UserReportRequest(db::Database& db, ReportLauncher& launcher,
                                     UserPrompts& prompts, std::string applicationName)
    : UserListRequest(db, launcher, prompts, std::move(applicationName)) {}

// The users are filled for Sent, matching the direction Initialize sets before calling this, and
// the threshold goes back to the first item.
void UserReportRequest::ResetLists() {
    domains.Reset();
    FillUsers(Direction::Sent);
    sizeThresholdPosition = 0;
}

std::string_view UserReportRequest::CaptionFor(Direction direction) const {
    return DomainCaption(direction);
}

ReportTarget UserReportRequest::TargetFor(Direction direction) const {
    return direction == Direction::Sent ? kUsersSent : kUsersReceived;
}

// An index outside the list, such as -1 or 7, gives empty text, the same as the first item.
// Position 6 gives "2000000".
std::string UserReportRequest::SizeThreshold() const {
    const auto items = SizeThresholdItems();
    if (sizeThresholdPosition < 0 ||
        static_cast<std::size_t>(sizeThresholdPosition) >= items.size()) {
        return {};
    }
    return std::string(items[static_cast<std::size_t>(sizeThresholdPosition)].threshold);
}

// Clearing first leaves `sql` empty whenever false is returned. The threshold is copied before the
// restriction steps, which do not touch it.
bool UserReportRequest::BuildQuery(std::string& sql) {
    sql.clear();
    StatementChoice choice = NewChoice();
    choice.sizeThreshold = SizeThreshold();
    if (!ChooseUsersAndTargets(choice, [this] { return DomainRestriction(domains); })) {
        return false;
    }
    sql = UserReportStatement(choice);
    return true;
}

// ---- "Mensajes de usuarios por dominios..."

UserDomainReportRequest::UserDomainReportRequest(db::Database& db, ReportLauncher& launcher,
                                                 UserPrompts& prompts, std::string applicationName)
    : UserListRequest(db, launcher, prompts, std::move(applicationName)) {}

// Like the users page, without a size threshold to reset.
void UserDomainReportRequest::ResetLists() {
    domains.Reset();
    FillUsers(Direction::Sent);
}

std::string_view UserDomainReportRequest::CaptionFor(Direction direction) const {
    return DomainCaption(direction);
}

ReportTarget UserDomainReportRequest::TargetFor(Direction direction) const {
    return direction == Direction::Sent ? kUserDomainsSent : kUserDomainsReceived;
}

// Same sequence as UserReportRequest::BuildQuery, without a threshold, building the user-domain
// statement.
bool UserDomainReportRequest::BuildQuery(std::string& sql) {
    sql.clear();
    StatementChoice choice = NewChoice();
    if (!ChooseUsersAndTargets(choice, [this] { return DomainRestriction(domains); })) {
        return false;
    }
    sql = UserDomainReportStatement(choice);
    return true;
}

// ---- "Mensajes de usuarios por paises..."

UserCountryReportRequest::UserCountryReportRequest(db::Database& db, ReportLauncher& launcher,
                                                   UserPrompts& prompts,
                                                   std::string applicationName)
    : UserListRequest(db, launcher, prompts, std::move(applicationName)) {}

// There is no domain list on this page; the users are filled for Sent, then the countries, each
// telling its own failure.
void UserCountryReportRequest::ResetLists() {
    FillUsers(Direction::Sent);
    FillCountries(countries);
}

std::string_view UserCountryReportRequest::CaptionFor(Direction direction) const {
    return direction == Direction::Sent ? texts::kTargetCountriesSent
                                        : texts::kTargetCountriesReceived;
}

ReportTarget UserCountryReportRequest::TargetFor(Direction direction) const {
    return direction == Direction::Sent ? kUserCountriesSent : kUserCountriesReceived;
}

// The target step here is the country list, so the checked codes, not typed hosts, go into
// `dominios`.
bool UserCountryReportRequest::BuildQuery(std::string& sql) {
    sql.clear();
    StatementChoice choice = NewChoice();
    if (!ChooseUsersAndTargets(choice, [this] { return CountryRestriction(countries); })) {
        return false;
    }
    sql = UserCountryReportStatement(choice);
    return true;
}

}  // namespace morvax
