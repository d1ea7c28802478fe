// SPDX-License-Identifier: MIT
// Requests of the domain and country reports.
#include "reports/DomainReports.h"

#include "resources/Texts.h"
#include "store/ReportStatements.h"

namespace morvax {

namespace {

// The sent and received targets share one query and differ only in their report file and title.
constexpr ReportTarget kDomainsSent{kDomainsQuery, "Mensajes Enviados por Dominio.rpt",
                                    texts::kTitleDomainsSent, 0};
constexpr ReportTarget kDomainsReceived{kDomainsQuery, "Mensajes Recibidos por Dominio.rpt",
                                        texts::kTitleDomainsReceived, 0};
constexpr ReportTarget kCountriesSent{kCountriesQuery, "Mensajes Enviados por Paises.rpt",
                                      texts::kTitleCountriesSent, 0};
constexpr ReportTarget kCountriesReceived{kCountriesQuery, "Mensajes Recibidos por Paises.rpt",
                                          texts::kTitleCountriesReceived, 0};

}  // namespace

DomainReportRequest::DomainReportRequest(db::Database& db, ReportLauncher& launcher,
                                         UserPrompts& prompts, std::string applicationName)
    : ReportRequest(db, launcher, prompts, std::move(applicationName)) {}

// Only the domain list is reset; CountryReportRequest instead refills its list.
void DomainReportRequest::ResetLists() {
    domains.Reset();
}

std::string_view DomainReportRequest::CaptionFor(Direction direction) const {
    // Any direction other than Sent gets the received caption.
    return direction == Direction::Sent ? texts::kTargetDomainsSent : texts::kTargetDomainsReceived;
}

ReportTarget DomainReportRequest::TargetFor(Direction direction) const {
    return direction == Direction::Sent ? kDomainsSent : kDomainsReceived;
}

// The statement is cleared first, so a Stop leaves it empty while the method returns false.
bool DomainReportRequest::BuildQuery(std::string& sql) {
    sql.clear();
    StatementChoice choice = NewChoice();
    const Restriction restriction = DomainRestriction(domains);
    if (restriction == Restriction::Stop) {
        return false;
    }
    // Any restriction other than Restricted and Stop leaves `targetsRestricted` false, so the
    // statement covers every domain.
    choice.targetsRestricted = restriction == Restriction::Restricted;
    sql = DomainReportStatement(choice);
    return true;
}

CountryReportRequest::CountryReportRequest(db::Database& db, ReportLauncher& launcher,
                                           UserPrompts& prompts, std::string applicationName)
    : ReportRequest(db, launcher, prompts, std::move(applicationName)) {}

void CountryReportRequest::ResetLists() {
    // The country check list is filled again each time the lists are reset.
    FillCountries(countries);
}

std::string_view CountryReportRequest::CaptionFor(Direction direction) const {
    return direction == Direction::Sent ? texts::kTargetCountriesSent
                                        : texts::kTargetCountriesReceived;
}

ReportTarget CountryReportRequest::TargetFor(Direction direction) const {
    return direction == Direction::Sent ? kCountriesSent : kCountriesReceived;
}

// This follows the same steps as the domain request, using the country list and the country
// statement.
bool CountryReportRequest::BuildQuery(std::string& sql) {
    sql.clear();
    StatementChoice choice = NewChoice();
    const Restriction restriction = CountryRestriction(countries);
    if (restriction == Restriction::Stop) {
        return false;
    }
    choice.targetsRestricted = restriction == Restriction::Restricted;
    sql = CountryReportStatement(choice);
    return true;
}

}  // namespace morvax
