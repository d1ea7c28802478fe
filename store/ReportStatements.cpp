// SPDX-License-Identifier: MIT
// The statement pieces of the report pages, exactly as the named queries hold them (blanks
// included: the missing blank before "domains.name" and the missing trailing blank of one ORDER
// BY are part of the stored texts).
#include "store/ReportStatements.h"

namespace morvax {

namespace {

// A piece for each direction.
struct Pair {
    std::string_view sent;
    std::string_view received;

    // Only Direction::Sent picks `sent`; every other value picks `received`. Both pieces of a pair
    // therefore take the same place in a statement and must keep the same parentheses and blanks.
    [[nodiscard]] std::string_view operator()(Direction direction) const {
        return direction == Direction::Sent ? sent : received;
    }
};

// Closes one parenthesis of the FROM clause when a restriction is off. Every join piece also ends
// with ") ", so each optional step closes exactly one parenthesis whether it joins or not. The
// domain and country selects open two parentheses and the user selects open three, matching their
// two or three steps.
constexpr std::string_view kClose = ") ";

// Keeps only rows whose local side ends with a local domain, since Jet's '*' matches any prefix. A
// localdomain "a.org" accepts the host "mx.a.org" and also "a.org" itself.
constexpr Pair kLocalDomainJoin{
    "INNER JOIN localdomains ON mensajes.from_host LIKE '*' + localdomains.localdomain) ",
    "INNER JOIN localdomains ON mensajes.to_host LIKE '*' + localdomains.localdomain) "};

// Restricts to the users chosen in `usuarios`, on the local side: the sender for Sent, the
// recipient for Received.
constexpr Pair kUserJoin{"INNER JOIN usuarios ON mensajes.from_user = usuarios.usuario) ",
                         "INNER JOIN usuarios ON mensajes.to_user = usuarios.usuario) "};

// Restricts by the remote host, on the side opposite the local one: to_host for Sent, from_host
// for Received.
constexpr Pair kHostJoin{"INNER JOIN dominios ON mensajes.to_host = dominios.dominio) ",
                         "INNER JOIN dominios ON mensajes.from_host = dominios.dominio) "};

// The same restriction as kHostJoin, but on the remote domain column, for the country pages.
constexpr Pair kCountryJoin{"INNER JOIN dominios ON mensajes.to_domain = dominios.dominio) ",
                            "INNER JOIN dominios ON mensajes.from_domain = dominios.dominio) "};

// Carries no parenthesis, so it comes after every parenthesised join. Being an inner join, it
// drops rows whose remote domain has no entry in `domains`.
constexpr Pair kCountryNames{"INNER JOIN domains ON mensajes.to_domain = domains.domain ",
                             "INNER JOIN domains ON mensajes.from_domain = domains.domain "};

// "Mensajes por dominios..."
constexpr Pair kDomainSelect{
    "SELECT mensajes.to_host, COUNT(mensajes.to_host) AS cuenta_to_host, SUM(mensajes.size) AS "
    "suma_size FROM ((mensajes ",
    "SELECT mensajes.from_host, COUNT(mensajes.from_host) AS cuenta_from_host, "
    "SUM(mensajes.size) AS suma_size FROM ((mensajes "};
// Grouping by the remote host makes the select's COUNT and SUM per host.
constexpr Pair kDomainGrouping{"GROUP BY mensajes.to_host ORDER BY mensajes.to_host ",
                               "GROUP BY mensajes.from_host ORDER BY mensajes.from_host "};

// "Mensajes por paises..."
constexpr Pair kCountrySelect{
    "SELECT mensajes.to_domain, COUNT(mensajes.to_domain) AS cuenta_to_domain, "
    "SUM(mensajes.size) AS suma_size, domains.name FROM ((mensajes ",
    "SELECT mensajes.from_domain, COUNT(mensajes.from_domain) AS cuenta_from_domain, "
    "SUM(mensajes.size) AS suma_size, domains.name FROM ((mensajes "};
// domains.name is grouped because the select lists it next to the aggregates.
constexpr Pair kCountryGrouping{
    "GROUP BY mensajes.to_domain, domains.name ORDER BY mensajes.to_domain ",
    "GROUP BY mensajes.from_domain, domains.name ORDER BY mensajes.from_domain "};

// "Mensajes por usuarios..."
constexpr std::string_view kUserSelect = "SELECT * FROM (((mensajes ";
// Closed by kClose after the threshold text. For "1000" this gives "AND (mensajes.size > 1000) ",
// so it is only valid after RangeCondition's WHERE.
constexpr std::string_view kSizeCondition = "AND (mensajes.size > ";
// Sorts by the local side first, then by the remote side.
constexpr Pair kUserOrder{
    "ORDER BY mensajes.from_user, mensajes.from_host, mensajes.to_user, mensajes.to_host ",
    "ORDER BY mensajes.to_user, mensajes.to_host, mensajes.from_user, mensajes.from_host "};

// "Mensajes de usuarios por dominios..."
constexpr Pair kUserDomainSelect{
    "SELECT mensajes.from_user, mensajes.from_host, mensajes.to_host, COUNT(mensajes.to_host) AS "
    "cuenta_to_host, SUM(mensajes.size) AS suma_size FROM (((mensajes ",
    "SELECT mensajes.to_user, mensajes.to_host, mensajes.from_host, COUNT(mensajes.from_host) AS "
    "cuenta_from_host, SUM(mensajes.size) AS suma_size FROM (((mensajes "};
constexpr Pair kUserDomainGrouping{
    "GROUP BY mensajes.from_user, mensajes.from_host, mensajes.to_host ",
    "GROUP BY mensajes.to_user, mensajes.to_host, mensajes.from_host "};
constexpr Pair kUserDomainOrder{
    "ORDER BY mensajes.from_user, mensajes.from_host, mensajes.to_host ",
    "ORDER BY mensajes.to_user, mensajes.to_host, mensajes.from_host "};

// "Mensajes de usuarios por paises..."
constexpr Pair kUserCountrySelect{
    "SELECT mensajes.from_user, mensajes.from_host,domains.name, COUNT(mensajes.to_domain) AS "
    "cuenta_to_domain, SUM(mensajes.size) AS suma_size FROM (((mensajes ",
    "SELECT mensajes.to_user, mensajes.to_host,domains.name, COUNT(mensajes.from_domain) AS "
    "cuenta_from_domain, SUM(mensajes.size) AS suma_size FROM (((mensajes "};
constexpr Pair kUserCountryGrouping{
    "GROUP BY mensajes.from_user, mensajes.from_host, domains.name ",
    "GROUP BY mensajes.to_user, mensajes.to_host, domains.name "};
constexpr Pair kUserCountryOrder{"ORDER BY mensajes.from_user, mensajes.from_host, domains.name",
                                 "ORDER BY mensajes.to_user, mensajes.to_host, domains.name "};

// Reads `emails` or `rcpts` directly rather than the view, with no FROM parentheses and so no
// closing piece.
constexpr Pair kUserList{
    "SELECT DISTINCT from_user FROM emails INNER JOIN localdomains ON emails.from_host LIKE '*' "
    "+ localdomains.localdomain",
    "SELECT DISTINCT to_user FROM rcpts INNER JOIN localdomains ON rcpts.to_host LIKE '*' + "
    "localdomains.localdomain"};
// Matches the DISTINCT column of kUserList for the same direction.
constexpr Pair kUserListColumn{"from_user", "to_user"};

// Appends the joins that every page opens with: the local side, then the optional user join.
void AppendLocalAndUsers(std::string& sql, const StatementChoice& choice) {
    sql += LocalDomainJoin(choice.direction);
    // With usersRestricted off, kClose still closes the parenthesis that the user selects open for
    // this join.
    sql += choice.usersRestricted ? kUserJoin(choice.direction) : kClose;
}

}  // namespace

std::string_view LocalDomainJoin(Direction direction) {
    return kLocalDomainJoin(direction);
}

// BETWEEN includes both ends, so messages at exactly the initial or final moment count. A range
// whose initial comes after its final selects nothing.
std::string RangeCondition(const DateRange& range) {
    return "WHERE ((mensajes.date) BETWEEN " + DateLiteral(range.initial) + " AND " +
           DateLiteral(range.final) + ") ";
}

std::string DomainReportStatement(const StatementChoice& choice) {
    const Direction d = choice.direction;
    // Assembled in clause order: the select with its open parentheses, the joins that close them,
    // WHERE, then GROUP BY. usersRestricted is never read here.
    std::string sql(kDomainSelect(d));
    sql += LocalDomainJoin(d);
    sql += choice.targetsRestricted ? kHostJoin(d) : kClose;
    sql += RangeCondition(choice.range);
    sql += kDomainGrouping(d);
    return sql;
}

std::string CountryReportStatement(const StatementChoice& choice) {
    const Direction d = choice.direction;
    std::string sql(kCountrySelect(d));
    sql += LocalDomainJoin(d);
    sql += choice.targetsRestricted ? kCountryJoin(d) : kClose;
    // Appended after the join that closes the last parenthesis, because this piece has none.
    sql += kCountryNames(d);
    sql += RangeCondition(choice.range);
    sql += kCountryGrouping(d);
    return sql;
}

std::string UserReportStatement(const StatementChoice& choice) {
    const Direction d = choice.direction;
    // The three parentheses are for the local, user and host joins.
    std::string sql(kUserSelect);
    AppendLocalAndUsers(sql, choice);
    sql += choice.targetsRestricted ? kHostJoin(d) : kClose;
    sql += RangeCondition(choice.range);
    // An empty threshold writes no condition, so every size is reported. A non-empty one is
    // inserted verbatim.
    if (!choice.sizeThreshold.empty()) {
        sql += kSizeCondition;
        sql += choice.sizeThreshold;
        sql += kClose;
    }
    sql += kUserOrder(d);
    return sql;
}

std::string UserDomainReportStatement(const StatementChoice& choice) {
    const Direction d = choice.direction;
    std::string sql(kUserDomainSelect(d));
    AppendLocalAndUsers(sql, choice);
    sql += choice.targetsRestricted ? kHostJoin(d) : kClose;
    sql += RangeCondition(choice.range);
    sql += kUserDomainGrouping(d);
    // ORDER BY follows GROUP BY and sorts the grouped rows by the same columns.
    sql += kUserDomainOrder(d);
    return sql;
}

std::string UserCountryReportStatement(const StatementChoice& choice) {
    const Direction d = choice.direction;
    std::string sql(kUserCountrySelect(d));
    AppendLocalAndUsers(sql, choice);
    sql += choice.targetsRestricted ? kCountryJoin(d) : kClose;
    sql += kCountryNames(d);
    sql += RangeCondition(choice.range);
    sql += kUserCountryGrouping(d);
    // Statement text ends here, after the grouping.
    sql += kUserCountryOrder(d);
    return sql;
}

// Returns a view of a constant, so it stays valid for the whole program.
std::string_view UserListStatement(Direction direction) {
    return kUserList(direction);
}
std::string_view UserListColumn(Direction direction) {
    return kUserListColumn(direction);
}

}  // namespace morvax
