// SPDX-License-Identifier: MIT
// The exact statement of every report page for each direction and each restriction it can
// make, as the request models store it in the page's named query, and each of them run by the
// engine.
#include <gtest/gtest.h>

#include <memory>

#include "db/jet/QueryDefs.h"
#include "platform/UserPrompts.h"
#include "reports/DomainReports.h"
#include "reports/UserReports.h"
#include "store/DatabaseLocation.h"
#include "tests/support/ReportTestSupport.h"

namespace morvax {
namespace {

// One value per report page. MakeRequest maps each to its request class, and Choose sets that
// page's controls.
enum class Page { Domains, Countries, Users, UserDomains, UserCountries };

// One row of the statement table. The page, the direction and the three flags fix the controls
// that Choose sets, and `sql` is the exact text the page's named query must hold after
// RequestReport.
struct StatementCase {
    Page page;
    // Sent makes the sender's host the local side and the recipient the remote side; Received
    // swaps them. This also swaps the grouped, counted and ordered columns, for example to_host
    // for Sent against from_host for Received on the domains page.
    Direction direction;
    // Unchecking the first user makes the page write usuarios and fill the first join slot with
    // INNER JOIN usuarios, on from_user for Sent or to_user for Received.
    bool users;    // one user unchecked
    // Fills the second join slot with INNER JOIN dominios on the remote side: on the host for the
    // domain, users and user-domains pages, and on the domain for the two country pages.
    bool targets;  // a host typed with "Cualquiera" unchecked, or one country unchecked
    // Only the Users rows use this flag. It appends AND (mensajes.size > 10000) after the date
    // condition.
    bool size;     // " 10 KBytes"
    // Each statement joins mensajes to localdomains through LIKE '*' + localdomain on the local
    // host, so a host ending with two local domains yields two rows. Unused join slots stay as
    // bare ") )". Country pages then inner-join domains on the remote domain, and the range always
    // reads BETWEEN #03/07/2006 14:05:09# AND #04/01/2006 08:00:00#.
    const char* sql;
};

// Every piece as the page tables quote it; RANGE is the range set in Choose().
// The range of every statement is the one Choose() sets.
// clang-format off
constexpr StatementCase kCases[] = {
    {Page::Domains, Direction::Sent, false, false, false,
         "SELECT mensajes.to_host, COUNT(mensajes.to_host) AS cuenta_to_host, "
         "SUM(mensajes.size) AS suma_size FROM ((mensajes INNER JOIN localdomains ON "
         "mensajes.from_host LIKE '*' + localdomains.localdomain) ) WHERE "
         "((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND #04/01/2006 08:00:00#) "
         "GROUP BY mensajes.to_host ORDER BY mensajes.to_host "},
    {Page::Domains, Direction::Sent, false, true, false,
         "SELECT mensajes.to_host, COUNT(mensajes.to_host) AS cuenta_to_host, "
         "SUM(mensajes.size) AS suma_size FROM ((mensajes INNER JOIN localdomains ON "
         "mensajes.from_host LIKE '*' + localdomains.localdomain) INNER JOIN dominios "
         "ON mensajes.to_host = dominios.dominio) WHERE ((mensajes.date) BETWEEN "
         "#03/07/2006 14:05:09# AND #04/01/2006 08:00:00#) GROUP BY mensajes.to_host "
         "ORDER BY mensajes.to_host "},
    {Page::Domains, Direction::Received, false, false, false,
         "SELECT mensajes.from_host, COUNT(mensajes.from_host) AS cuenta_from_host, "
         "SUM(mensajes.size) AS suma_size FROM ((mensajes INNER JOIN localdomains ON "
         "mensajes.to_host LIKE '*' + localdomains.localdomain) ) WHERE "
         "((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND #04/01/2006 08:00:00#) "
         "GROUP BY mensajes.from_host ORDER BY mensajes.from_host "},
    {Page::Domains, Direction::Received, false, true, false,
         "SELECT mensajes.from_host, COUNT(mensajes.from_host) AS cuenta_from_host, "
         "SUM(mensajes.size) AS suma_size FROM ((mensajes INNER JOIN localdomains ON "
         "mensajes.to_host LIKE '*' + localdomains.localdomain) INNER JOIN dominios ON "
         "mensajes.from_host = dominios.dominio) WHERE ((mensajes.date) BETWEEN "
         "#03/07/2006 14:05:09# AND #04/01/2006 08:00:00#) GROUP BY mensajes.from_host "
         "ORDER BY mensajes.from_host "},
    {Page::Countries, Direction::Sent, false, false, false,
         "SELECT mensajes.to_domain, COUNT(mensajes.to_domain) AS cuenta_to_domain, "
         "SUM(mensajes.size) AS suma_size, domains.name FROM ((mensajes INNER JOIN "
         "localdomains ON mensajes.from_host LIKE '*' + localdomains.localdomain) ) "
         "INNER JOIN domains ON mensajes.to_domain = domains.domain WHERE "
         "((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND #04/01/2006 08:00:00#) "
         "GROUP BY mensajes.to_domain, domains.name ORDER BY mensajes.to_domain "},
    {Page::Countries, Direction::Sent, false, true, false,
         "SELECT mensajes.to_domain, COUNT(mensajes.to_domain) AS cuenta_to_domain, "
         "SUM(mensajes.size) AS suma_size, domains.name FROM ((mensajes INNER JOIN "
         "localdomains ON mensajes.from_host LIKE '*' + localdomains.localdomain) INNER "
         "JOIN dominios ON mensajes.to_domain = dominios.dominio) INNER JOIN domains ON "
         "mensajes.to_domain = domains.domain WHERE ((mensajes.date) BETWEEN "
         "#03/07/2006 14:05:09# AND #04/01/2006 08:00:00#) GROUP BY mensajes.to_domain, "
         "domains.name ORDER BY mensajes.to_domain "},
    {Page::Countries, Direction::Received, false, false, false,
         "SELECT mensajes.from_domain, COUNT(mensajes.from_domain) AS "
         "cuenta_from_domain, SUM(mensajes.size) AS suma_size, domains.name FROM "
         "((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE '*' + "
         "localdomains.localdomain) ) INNER JOIN domains ON mensajes.from_domain = "
         "domains.domain WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) GROUP BY mensajes.from_domain, domains.name ORDER BY "
         "mensajes.from_domain "},
    {Page::Countries, Direction::Received, false, true, false,
         "SELECT mensajes.from_domain, COUNT(mensajes.from_domain) AS "
         "cuenta_from_domain, SUM(mensajes.size) AS suma_size, domains.name FROM "
         "((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE '*' + "
         "localdomains.localdomain) INNER JOIN dominios ON mensajes.from_domain = "
         "dominios.dominio) INNER JOIN domains ON mensajes.from_domain = domains.domain "
         "WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND #04/01/2006 "
         "08:00:00#) GROUP BY mensajes.from_domain, domains.name ORDER BY "
         "mensajes.from_domain "},
    {Page::Users, Direction::Sent, false, false, false,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE "
         "'*' + localdomains.localdomain) ) ) WHERE ((mensajes.date) BETWEEN "
         "#03/07/2006 14:05:09# AND #04/01/2006 08:00:00#) ORDER BY mensajes.from_user, "
         "mensajes.from_host, mensajes.to_user, mensajes.to_host "},
    {Page::Users, Direction::Sent, false, false, true,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE "
         "'*' + localdomains.localdomain) ) ) WHERE ((mensajes.date) BETWEEN "
         "#03/07/2006 14:05:09# AND #04/01/2006 08:00:00#) AND (mensajes.size > 10000) "
         "ORDER BY mensajes.from_user, mensajes.from_host, mensajes.to_user, "
         "mensajes.to_host "},
    {Page::Users, Direction::Sent, false, true, false,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE "
         "'*' + localdomains.localdomain) ) INNER JOIN dominios ON mensajes.to_host = "
         "dominios.dominio) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) ORDER BY mensajes.from_user, mensajes.from_host, "
         "mensajes.to_user, mensajes.to_host "},
    {Page::Users, Direction::Sent, false, true, true,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE "
         "'*' + localdomains.localdomain) ) INNER JOIN dominios ON mensajes.to_host = "
         "dominios.dominio) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) AND (mensajes.size > 10000) ORDER BY "
         "mensajes.from_user, mensajes.from_host, mensajes.to_user, mensajes.to_host "},
    {Page::Users, Direction::Sent, true, false, false,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE "
         "'*' + localdomains.localdomain) INNER JOIN usuarios ON mensajes.from_user = "
         "usuarios.usuario) ) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) ORDER BY mensajes.from_user, mensajes.from_host, "
         "mensajes.to_user, mensajes.to_host "},
    {Page::Users, Direction::Sent, true, false, true,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE "
         "'*' + localdomains.localdomain) INNER JOIN usuarios ON mensajes.from_user = "
         "usuarios.usuario) ) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) AND (mensajes.size > 10000) ORDER BY "
         "mensajes.from_user, mensajes.from_host, mensajes.to_user, mensajes.to_host "},
    {Page::Users, Direction::Sent, true, true, false,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE "
         "'*' + localdomains.localdomain) INNER JOIN usuarios ON mensajes.from_user = "
         "usuarios.usuario) INNER JOIN dominios ON mensajes.to_host = dominios.dominio) "
         "WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND #04/01/2006 "
         "08:00:00#) ORDER BY mensajes.from_user, mensajes.from_host, mensajes.to_user, "
         "mensajes.to_host "},
    {Page::Users, Direction::Sent, true, true, true,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE "
         "'*' + localdomains.localdomain) INNER JOIN usuarios ON mensajes.from_user = "
         "usuarios.usuario) INNER JOIN dominios ON mensajes.to_host = dominios.dominio) "
         "WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND #04/01/2006 "
         "08:00:00#) AND (mensajes.size > 10000) ORDER BY mensajes.from_user, "
         "mensajes.from_host, mensajes.to_user, mensajes.to_host "},
    {Page::Users, Direction::Received, false, false, false,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) ) ) WHERE ((mensajes.date) BETWEEN "
         "#03/07/2006 14:05:09# AND #04/01/2006 08:00:00#) ORDER BY mensajes.to_user, "
         "mensajes.to_host, mensajes.from_user, mensajes.from_host "},
    {Page::Users, Direction::Received, false, false, true,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) ) ) WHERE ((mensajes.date) BETWEEN "
         "#03/07/2006 14:05:09# AND #04/01/2006 08:00:00#) AND (mensajes.size > 10000) "
         "ORDER BY mensajes.to_user, mensajes.to_host, mensajes.from_user, "
         "mensajes.from_host "},
    {Page::Users, Direction::Received, false, true, false,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) ) INNER JOIN dominios ON mensajes.from_host = "
         "dominios.dominio) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) ORDER BY mensajes.to_user, mensajes.to_host, "
         "mensajes.from_user, mensajes.from_host "},
    {Page::Users, Direction::Received, false, true, true,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) ) INNER JOIN dominios ON mensajes.from_host = "
         "dominios.dominio) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) AND (mensajes.size > 10000) ORDER BY mensajes.to_user, "
         "mensajes.to_host, mensajes.from_user, mensajes.from_host "},
    {Page::Users, Direction::Received, true, false, false,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) INNER JOIN usuarios ON mensajes.to_user = "
         "usuarios.usuario) ) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) ORDER BY mensajes.to_user, mensajes.to_host, "
         "mensajes.from_user, mensajes.from_host "},
    {Page::Users, Direction::Received, true, false, true,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) INNER JOIN usuarios ON mensajes.to_user = "
         "usuarios.usuario) ) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) AND (mensajes.size > 10000) ORDER BY mensajes.to_user, "
         "mensajes.to_host, mensajes.from_user, mensajes.from_host "},
    {Page::Users, Direction::Received, true, true, false,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) INNER JOIN usuarios ON mensajes.to_user = "
         "usuarios.usuario) INNER JOIN dominios ON mensajes.from_host = "
         "dominios.dominio) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) ORDER BY mensajes.to_user, mensajes.to_host, "
         "mensajes.from_user, mensajes.from_host "},
    {Page::Users, Direction::Received, true, true, true,
         "SELECT * FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) INNER JOIN usuarios ON mensajes.to_user = "
         "usuarios.usuario) INNER JOIN dominios ON mensajes.from_host = "
         "dominios.dominio) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) AND (mensajes.size > 10000) ORDER BY mensajes.to_user, "
         "mensajes.to_host, mensajes.from_user, mensajes.from_host "},
    {Page::UserDomains, Direction::Sent, false, false, false,
         "SELECT mensajes.from_user, mensajes.from_host, mensajes.to_host, "
         "COUNT(mensajes.to_host) AS cuenta_to_host, SUM(mensajes.size) AS suma_size "
         "FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE '*' + "
         "localdomains.localdomain) ) ) WHERE ((mensajes.date) BETWEEN #03/07/2006 "
         "14:05:09# AND #04/01/2006 08:00:00#) GROUP BY mensajes.from_user, "
         "mensajes.from_host, mensajes.to_host ORDER BY mensajes.from_user, "
         "mensajes.from_host, mensajes.to_host "},
    {Page::UserDomains, Direction::Sent, false, true, false,
         "SELECT mensajes.from_user, mensajes.from_host, mensajes.to_host, "
         "COUNT(mensajes.to_host) AS cuenta_to_host, SUM(mensajes.size) AS suma_size "
         "FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE '*' + "
         "localdomains.localdomain) ) INNER JOIN dominios ON mensajes.to_host = "
         "dominios.dominio) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) GROUP BY mensajes.from_user, mensajes.from_host, "
         "mensajes.to_host ORDER BY mensajes.from_user, mensajes.from_host, "
         "mensajes.to_host "},
    {Page::UserDomains, Direction::Sent, true, false, false,
         "SELECT mensajes.from_user, mensajes.from_host, mensajes.to_host, "
         "COUNT(mensajes.to_host) AS cuenta_to_host, SUM(mensajes.size) AS suma_size "
         "FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE '*' + "
         "localdomains.localdomain) INNER JOIN usuarios ON mensajes.from_user = "
         "usuarios.usuario) ) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) GROUP BY mensajes.from_user, mensajes.from_host, "
         "mensajes.to_host ORDER BY mensajes.from_user, mensajes.from_host, "
         "mensajes.to_host "},
    {Page::UserDomains, Direction::Sent, true, true, false,
         "SELECT mensajes.from_user, mensajes.from_host, mensajes.to_host, "
         "COUNT(mensajes.to_host) AS cuenta_to_host, SUM(mensajes.size) AS suma_size "
         "FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE '*' + "
         "localdomains.localdomain) INNER JOIN usuarios ON mensajes.from_user = "
         "usuarios.usuario) INNER JOIN dominios ON mensajes.to_host = dominios.dominio) "
         "WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND #04/01/2006 "
         "08:00:00#) GROUP BY mensajes.from_user, mensajes.from_host, mensajes.to_host "
         "ORDER BY mensajes.from_user, mensajes.from_host, mensajes.to_host "},
    {Page::UserDomains, Direction::Received, false, false, false,
         "SELECT mensajes.to_user, mensajes.to_host, mensajes.from_host, "
         "COUNT(mensajes.from_host) AS cuenta_from_host, SUM(mensajes.size) AS "
         "suma_size FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) ) ) WHERE ((mensajes.date) BETWEEN "
         "#03/07/2006 14:05:09# AND #04/01/2006 08:00:00#) GROUP BY mensajes.to_user, "
         "mensajes.to_host, mensajes.from_host ORDER BY mensajes.to_user, "
         "mensajes.to_host, mensajes.from_host "},
    {Page::UserDomains, Direction::Received, false, true, false,
         "SELECT mensajes.to_user, mensajes.to_host, mensajes.from_host, "
         "COUNT(mensajes.from_host) AS cuenta_from_host, SUM(mensajes.size) AS "
         "suma_size FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) ) INNER JOIN dominios ON mensajes.from_host = "
         "dominios.dominio) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) GROUP BY mensajes.to_user, mensajes.to_host, "
         "mensajes.from_host ORDER BY mensajes.to_user, mensajes.to_host, "
         "mensajes.from_host "},
    {Page::UserDomains, Direction::Received, true, false, false,
         "SELECT mensajes.to_user, mensajes.to_host, mensajes.from_host, "
         "COUNT(mensajes.from_host) AS cuenta_from_host, SUM(mensajes.size) AS "
         "suma_size FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) INNER JOIN usuarios ON mensajes.to_user = "
         "usuarios.usuario) ) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) GROUP BY mensajes.to_user, mensajes.to_host, "
         "mensajes.from_host ORDER BY mensajes.to_user, mensajes.to_host, "
         "mensajes.from_host "},
    {Page::UserDomains, Direction::Received, true, true, false,
         "SELECT mensajes.to_user, mensajes.to_host, mensajes.from_host, "
         "COUNT(mensajes.from_host) AS cuenta_from_host, SUM(mensajes.size) AS "
         "suma_size FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) INNER JOIN usuarios ON mensajes.to_user = "
         "usuarios.usuario) INNER JOIN dominios ON mensajes.from_host = "
         "dominios.dominio) WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) GROUP BY mensajes.to_user, mensajes.to_host, "
         "mensajes.from_host ORDER BY mensajes.to_user, mensajes.to_host, "
         "mensajes.from_host "},
    {Page::UserCountries, Direction::Sent, false, false, false,
         "SELECT mensajes.from_user, mensajes.from_host,domains.name, "
         "COUNT(mensajes.to_domain) AS cuenta_to_domain, SUM(mensajes.size) AS "
         "suma_size FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE "
         "'*' + localdomains.localdomain) ) ) INNER JOIN domains ON mensajes.to_domain "
         "= domains.domain WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) GROUP BY mensajes.from_user, mensajes.from_host, "
         "domains.name ORDER BY mensajes.from_user, mensajes.from_host, domains.name"},
    {Page::UserCountries, Direction::Sent, false, true, false,
         "SELECT mensajes.from_user, mensajes.from_host,domains.name, "
         "COUNT(mensajes.to_domain) AS cuenta_to_domain, SUM(mensajes.size) AS "
         "suma_size FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE "
         "'*' + localdomains.localdomain) ) INNER JOIN dominios ON mensajes.to_domain = "
         "dominios.dominio) INNER JOIN domains ON mensajes.to_domain = domains.domain "
         "WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND #04/01/2006 "
         "08:00:00#) GROUP BY mensajes.from_user, mensajes.from_host, domains.name "
         "ORDER BY mensajes.from_user, mensajes.from_host, domains.name"},
    {Page::UserCountries, Direction::Sent, true, false, false,
         "SELECT mensajes.from_user, mensajes.from_host,domains.name, "
         "COUNT(mensajes.to_domain) AS cuenta_to_domain, SUM(mensajes.size) AS "
         "suma_size FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE "
         "'*' + localdomains.localdomain) INNER JOIN usuarios ON mensajes.from_user = "
         "usuarios.usuario) ) INNER JOIN domains ON mensajes.to_domain = domains.domain "
         "WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND #04/01/2006 "
         "08:00:00#) GROUP BY mensajes.from_user, mensajes.from_host, domains.name "
         "ORDER BY mensajes.from_user, mensajes.from_host, domains.name"},
    {Page::UserCountries, Direction::Sent, true, true, false,
         "SELECT mensajes.from_user, mensajes.from_host,domains.name, "
         "COUNT(mensajes.to_domain) AS cuenta_to_domain, SUM(mensajes.size) AS "
         "suma_size FROM (((mensajes INNER JOIN localdomains ON mensajes.from_host LIKE "
         "'*' + localdomains.localdomain) INNER JOIN usuarios ON mensajes.from_user = "
         "usuarios.usuario) INNER JOIN dominios ON mensajes.to_domain = "
         "dominios.dominio) INNER JOIN domains ON mensajes.to_domain = domains.domain "
         "WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND #04/01/2006 "
         "08:00:00#) GROUP BY mensajes.from_user, mensajes.from_host, domains.name "
         "ORDER BY mensajes.from_user, mensajes.from_host, domains.name"},
    {Page::UserCountries, Direction::Received, false, false, false,
         "SELECT mensajes.to_user, mensajes.to_host,domains.name, "
         "COUNT(mensajes.from_domain) AS cuenta_from_domain, SUM(mensajes.size) AS "
         "suma_size FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) ) ) INNER JOIN domains ON "
         "mensajes.from_domain = domains.domain WHERE ((mensajes.date) BETWEEN "
         "#03/07/2006 14:05:09# AND #04/01/2006 08:00:00#) GROUP BY mensajes.to_user, "
         "mensajes.to_host, domains.name ORDER BY mensajes.to_user, mensajes.to_host, "
         "domains.name "},
    {Page::UserCountries, Direction::Received, false, true, false,
         "SELECT mensajes.to_user, mensajes.to_host,domains.name, "
         "COUNT(mensajes.from_domain) AS cuenta_from_domain, SUM(mensajes.size) AS "
         "suma_size FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) ) INNER JOIN dominios ON mensajes.from_domain "
         "= dominios.dominio) INNER JOIN domains ON mensajes.from_domain = "
         "domains.domain WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) GROUP BY mensajes.to_user, mensajes.to_host, "
         "domains.name ORDER BY mensajes.to_user, mensajes.to_host, domains.name "},
    {Page::UserCountries, Direction::Received, true, false, false,
         "SELECT mensajes.to_user, mensajes.to_host,domains.name, "
         "COUNT(mensajes.from_domain) AS cuenta_from_domain, SUM(mensajes.size) AS "
         "suma_size FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) INNER JOIN usuarios ON mensajes.to_user = "
         "usuarios.usuario) ) INNER JOIN domains ON mensajes.from_domain = "
         "domains.domain WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND "
         "#04/01/2006 08:00:00#) GROUP BY mensajes.to_user, mensajes.to_host, "
         "domains.name ORDER BY mensajes.to_user, mensajes.to_host, domains.name "},
    {Page::UserCountries, Direction::Received, true, true, false,
         "SELECT mensajes.to_user, mensajes.to_host,domains.name, "
         "COUNT(mensajes.from_domain) AS cuenta_from_domain, SUM(mensajes.size) AS "
         "suma_size FROM (((mensajes INNER JOIN localdomains ON mensajes.to_host LIKE "
         "'*' + localdomains.localdomain) INNER JOIN usuarios ON mensajes.to_user = "
         "usuarios.usuario) INNER JOIN dominios ON mensajes.from_domain = "
         "dominios.dominio) INNER JOIN domains ON mensajes.from_domain = domains.domain "
         "WHERE ((mensajes.date) BETWEEN #03/07/2006 14:05:09# AND #04/01/2006 "
         "08:00:00#) GROUP BY mensajes.to_user, mensajes.to_host, domains.name ORDER BY "
         "mensajes.to_user, mensajes.to_host, domains.name "},
};
// clang-format on

std::unique_ptr<ReportRequest> MakeRequest(Page page, ReportLauncher& launcher,
                                           UserPrompts& prompts) {
    // Builds the request class of the page, each on the shared DatabaseConnection and on the
    // case's own launcher and prompts. The switch names every Page value.
    switch (page) {
        case Page::Domains:
            return std::make_unique<DomainReportRequest>(DatabaseConnection, launcher, prompts);
        case Page::Countries:
            return std::make_unique<CountryReportRequest>(DatabaseConnection, launcher, prompts);
        case Page::Users:
            return std::make_unique<UserReportRequest>(DatabaseConnection, launcher, prompts);
        case Page::UserDomains:
            return std::make_unique<UserDomainReportRequest>(DatabaseConnection, launcher, prompts);
        case Page::UserCountries:
            return std::make_unique<UserCountryReportRequest>(DatabaseConnection, launcher,
                                                              prompts);
    }
    // Reached only if the switch receives a value outside the enum's named ones, which an enum
    // class can hold after a cast.
    return nullptr;
}

// Sets the page's controls as a user would for the case.
void Choose(ReportRequest& request, const StatementCase& c) {
    // Sent is the direction after Initialize, so only Received needs a click. The click must come
    // before any user is unchecked, because it rebuilds the user list and checks every user again.
    if (c.direction == Direction::Received) {
        request.ClickDirection(Direction::Received);
    }
    // The range is 2006-03-07 14:05:09 to 2006-04-01 08:00:00, which every statement quotes as
    // #03/07/2006 14:05:09# AND #04/01/2006 08:00:00#. It is set after the click, so the direction
    // switch cannot touch it.
    DateRange range;
    range.initial = test::At(2006, 3, 7, 14, 5, 9);
    range.final = test::At(2006, 4, 1, 8, 0, 0);
    request.range = range;
    // Only pages with a user list can hold the users restriction. Two users are needed so that
    // unchecking the first still leaves one checked, since a request with no user checked is
    // refused. The ASSERT ends Choose early if there are fewer.
    if (auto* withUsers = dynamic_cast<UserListRequest*>(&request); withUsers && c.users) {
        ASSERT_GE(withUsers->users.items.size(), 2u);
        withUsers->users.items.front().checked = false;
    }
    // Which list carries the target restriction depends on the page: domain and users pages use a
    // typed host list, country pages a checklist. At most one of the two pointers is set.
    DomainTargetList* domains = nullptr;
    CheckList* countries = nullptr;
    // Each branch matches one page class and points at its target list. Only the users page also
    // receives the size threshold.
    if (auto* p = dynamic_cast<DomainReportRequest*>(&request)) {
        domains = &p->domains;
    } else if (auto* u = dynamic_cast<UserReportRequest*>(&request)) {
        domains = &u->domains;
        // Position 1, " 10 KBytes", gives the threshold "10000" and so the size > 10000 condition.
        // Position 0 gives none.
        u->sizeThresholdPosition = c.size ? 1 : 0;
    } else if (auto* ud = dynamic_cast<UserDomainReportRequest*>(&request)) {
        domains = &ud->domains;
    } else if (auto* cp = dynamic_cast<CountryReportRequest*>(&request)) {
        countries = &cp->countries;
    } else if (auto* uc = dynamic_cast<UserCountryReportRequest*>(&request)) {
        countries = &uc->countries;
    }
    // Unchecking "Cualquiera" and typing gmail.com creates a host restriction. With "Cualquiera"
    // left checked, typed hosts would not count, and with nothing typed the request would be
    // refused.
    if (domains != nullptr && c.targets) {
        domains->anyDomain = false;
        domains->list.EndEdit(domains->list.Add(), true, "gmail.com");
    }
    // Unchecking only the first country restricts the report without emptying the selection, which
    // would be refused. The ASSERT ends Choose if the domains table gave no items.
    if (countries != nullptr && c.targets) {
        ASSERT_FALSE(countries->items.empty());
        countries->items.front().checked = false;
    }
}

// One database with the sample traffic serves every case. Each case gets its own request, prompts
// and launcher, so a prompt from one case cannot be blamed on the next.
TEST(StatementTable, EveryPageDirectionAndRestriction) {
    test::ScratchDatabase database;
    test::StoreSampleTraffic();
    for (const StatementCase& c : kCases) {
        // Puts the expected statement into every failure message, identifying the row that failed.
        SCOPED_TRACE(c.sql);
        RecordingPrompts prompts;
        test::RecordingLauncher launcher;
        std::unique_ptr<ReportRequest> request = MakeRequest(c.page, launcher, prompts);
        // Initialize fills the user and country lists that Choose unchecks from, and proposes a
        // range that Choose then replaces.
        request->Initialize();
        Choose(*request, c);
        // ASSERT stops the whole loop at the first refused request, because the later checks would
        // compare against a query that was not stored.
        ASSERT_TRUE(request->RequestReport());
        EXPECT_TRUE(prompts.prompts.empty());
        // The query name is taken for the case's direction. Each page uses one name for both
        // directions, so every case overwrites the statement of the one before it.
        const std::string queryName(request->TargetFor(c.direction).queryName);
        // The text must match character for character, including spacing, parentheses and any
        // trailing blank.
        EXPECT_EQ(db::GetQuerySql(DatabaseConnection, queryName), c.sql);
        // The report reads the query: it must run on the engine.
        EXPECT_NO_THROW((void)test::NamedQueryRows(queryName));
    }
}

}  // namespace
}  // namespace morvax
