// SPDX-License-Identifier: MIT
// The SQL statements of the five report pages, assembled from fixed Jet pieces. Pure text: the
// selection tables they join are written by the request models before a statement is stored.
#pragma once

#include <string>
#include <string_view>

#include "store/DateRange.h"

namespace morvax {

// Sent: the local side is the sender (`from_host`) and the report is about the destinations.
// Received: the local side is the recipient (`to_host`) and the report is about the origins.
enum class Direction { Sent, Received };

// The named queries the pages rewrite, each read by the reports of its page.
inline constexpr std::string_view kDomainsQuery = "MensajesPorDominios";
inline constexpr std::string_view kCountriesQuery = "MensajesPorPaises";
inline constexpr std::string_view kUsersQuery = "MensajesPorUsuarios";
inline constexpr std::string_view kUserDomainsQuery = "MensajesDeUsuariosPorDominios";
inline constexpr std::string_view kUserCountriesQuery = "MensajesDeUsuariosPorPaises";

struct StatementChoice {
    Direction direction = Direction::Sent;
    DateRange range;
    bool usersRestricted = false;    // join `usuarios` (user pages)
    bool targetsRestricted = false;  // join `dominios` (hosts or countries)
    std::string sizeThreshold;       // "Mensajes por usuarios...": empty for every size
};

// "INNER JOIN localdomains ON mensajes.from_host LIKE '*' + localdomains.localdomain) " (sent)
// or the same on mensajes.to_host (received).
[[nodiscard]] std::string_view LocalDomainJoin(Direction direction);
// "WHERE ((mensajes.date) BETWEEN #initial# AND #final#) ".
[[nodiscard]] std::string RangeCondition(const DateRange& range);

// Each page's statement. The domain and country pages ignore usersRestricted; only the users
// page reads sizeThreshold.
[[nodiscard]] std::string DomainReportStatement(const StatementChoice& choice);
[[nodiscard]] std::string CountryReportStatement(const StatementChoice& choice);
[[nodiscard]] std::string UserReportStatement(const StatementChoice& choice);
[[nodiscard]] std::string UserDomainReportStatement(const StatementChoice& choice);
[[nodiscard]] std::string UserCountryReportStatement(const StatementChoice& choice);

// The local users of a direction, for the user lists, and the column that names them.
[[nodiscard]] std::string_view UserListStatement(Direction direction);
[[nodiscard]] std::string_view UserListColumn(Direction direction);

// The countries of the country lists.
inline constexpr std::string_view kCountryListStatement = "SELECT * FROM domains";

}  // namespace morvax
