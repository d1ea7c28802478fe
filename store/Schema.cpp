// SPDX-License-Identifier: MIT
// Definition of the message database and the builder of the supplied file.
#include "store/Schema.h"

#include <system_error>
#include <vector>

#include "db/Database.h"
#include "db/DbError.h"
#include "db/FileOps.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/jet/QueryDefs.h"
#include "resources/Placeholders.h"
#include "store/DomainNames.h"
#include "store/ReportStatements.h"
#include "store/ServerSchema.h"

namespace morvax::store {

using db::Database;
using db::DbError;
using db::kDatabaseExists;
using db::Statement;
using db::Transaction;
namespace detail = db::detail;

namespace {

// Text compares case-insensitively, as in Jet: the unique indexes refuse "A.com" next to
// "a.com", and joins such as dominios.dominio = mensajes.to_host ignore case. Date-times are
// REAL day numbers; the declared type DATETIME tells the engine to hand them out as dates.
constexpr std::string_view kTables = R"sql(
CREATE TABLE emails (
    email_id INTEGER PRIMARY KEY AUTOINCREMENT,
    checksum TEXT COLLATE NOCASE,
    from_user TEXT COLLATE NOCASE,
    from_host TEXT COLLATE NOCASE,
    from_domain TEXT COLLATE NOCASE,
    size INTEGER,
    date DATETIME REAL
);
CREATE UNIQUE INDEX emails_checksum ON emails (checksum);
CREATE INDEX emails_date ON emails (date);

CREATE TABLE rcpts (
    email_id INTEGER,
    to_user TEXT COLLATE NOCASE,
    to_host TEXT COLLATE NOCASE,
    to_domain TEXT COLLATE NOCASE,
    delay TEXT
);
CREATE INDEX rcpts_email_id ON rcpts (email_id);

-- A message's recipients go with it, so that deleting messages and compacting shrinks the file.
CREATE TRIGGER emails_delete_rcpts AFTER DELETE ON emails BEGIN
    DELETE FROM rcpts WHERE email_id = OLD.email_id;
END;

CREATE TABLE localdomains (localdomain TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX localdomains_localdomain ON localdomains (localdomain);

CREATE TABLE domains (domain TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE);

CREATE TABLE dominios (dominio TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX dominios_dominio ON dominios (dominio);

CREATE TABLE usuarios (usuario TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX usuarios_usuario ON usuarios (usuario);

CREATE TABLE reportdates (start DATETIME REAL, "end" DATETIME REAL);

CREATE TABLE querydefs (name TEXT COLLATE NOCASE PRIMARY KEY, sql TEXT NOT NULL);

CREATE VIEW mensajes AS
SELECT emails.date AS date, emails.size AS size, emails.from_user AS from_user,
       emails.from_host AS from_host, emails.from_domain AS from_domain,
       rcpts.to_user AS to_user, rcpts.to_host AS to_host, rcpts.to_domain AS to_domain
FROM rcpts INNER JOIN emails ON emails.email_id = rcpts.email_id;
)sql";

// The statement each page writes for sent messages over every date the engine knows, with no
// restriction of users, hosts, countries or sizes.
StatementChoice InitialChoice() {
    // The defaults leave users and targets unrestricted and sizeThreshold empty, so no size
    // condition is written.
    StatementChoice choice;
    choice.direction = Direction::Sent;
    choice.range.initial = DateTime::FromParts(100, 1, 1, 0, 0, 0);
    choice.range.final = DateTime::FromParts(9999, 12, 31, 23, 59, 59);
    return choice;
}

}  // namespace

std::span<const NamedQueryText> InitialReportQueries() {
    // Built once on the first call. The static vector keeps the strings alive, so the returned
    // span stays valid for the rest of the program.
    static const std::vector<NamedQueryText> queries = [] {
        const StatementChoice choice = InitialChoice();
        // CreateSchema stores the queries in this order.
        return std::vector<NamedQueryText>{
            {kUsersQuery, UserReportStatement(choice)},
            {kUserDomainsQuery, UserDomainReportStatement(choice)},
            {kUserCountriesQuery, UserCountryReportStatement(choice)},
            {kDomainsQuery, DomainReportStatement(choice)},
            {kCountriesQuery, CountryReportStatement(choice)},
        };
    }();
    return queries;
}

void CreateSchema(Database& db) {
    // Nothing below is committed until Commit at the end, so the tables, rows and queries are
    // written as one unit.
    Transaction transaction(db);
    // A server gets its own statements, and the file gets kTables.
    db.ExecuteNative(db.IsServer() ? ServerTablesSql() : kTables);

    // Prepared once and rebound for each country row.
    Statement domain(db, "INSERT INTO domains (domain, name) VALUES (?1, ?2)");
    for (const DomainName& entry : DomainNames()) {
        domain.BindText(1, entry.domain).BindText(2, entry.name).Execute();
    }
    Statement local(db, "INSERT INTO localdomains (localdomain) VALUES (?1)");
    // A single local domain is stored, the placeholder, until the user replaces it.
    local.BindText(1, LocalHostPlaceholder).Execute();
    // The one row of reportdates; every report request overwrites it before use.
    Statement dates(db, "INSERT INTO reportdates (start, \"end\") VALUES (?1, ?1)");
    // The one parameter fills both columns with day zero.
    dates.BindDate(1, DateTime::FromDateValue(0.0)).Execute();

    // Each page's initial statement is stored under that page's query name.
    for (const NamedQueryText& query : InitialReportQueries()) {
        CreateQueryDef(db, query.name, query.sql);
    }
    if (!db.IsServer()) {
        db.ExecuteNative("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    }
    transaction.Commit();
}

void CreateDatabaseFile(const std::filesystem::path& target, std::string_view connect) {
    std::error_code ec;
    // When existence cannot be determined, ec is set and the target is treated as existing, so an
    // unreadable location is never overwritten.
    if (std::filesystem::exists(target, ec) || ec) {
        throw DbError(kDatabaseExists, "the file already exists: " + target.string());
    }
    // The database is built at a side path so that the target only appears complete. Files left
    // there by an earlier interrupted build are removed first.
    std::filesystem::path building = detail::BuildingPath(target);
    detail::RemoveDatabaseFiles(building);
    try {
        Database db = Database::Create(building, connect);
        CreateSchema(db);
        // Closed before the move so that the built file is no longer held open.
        db.Close();
        detail::MoveIntoPlace(building, target);
    } catch (...) {
        detail::RemoveDatabaseFiles(building);
        throw;
    }
}

}  // namespace morvax::store
