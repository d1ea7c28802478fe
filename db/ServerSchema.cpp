// SPDX-License-Identifier: MIT
// Definition of the message database on a PostgreSQL server.
#include "db/ServerSchema.h"

#include "db/Database.h"
#include "db/Statement.h"

namespace morvax::db {

namespace {

// citext (a trusted extension: the database's owner may create it) in the "C" collation folds
// and orders texts byte by byte after folding ASCII letters, as the file's NOCASE does, so
// groups, joins, unique indexes and ORDER BY give the same rows in the same order. A message's
// recipients go with it (ON DELETE CASCADE, the file's trigger).
constexpr std::string_view kServerTables = R"sql(
CREATE EXTENSION IF NOT EXISTS citext;

CREATE TABLE emails (
    email_id bigserial PRIMARY KEY,
    checksum citext COLLATE "C",
    from_user citext COLLATE "C",
    from_host citext COLLATE "C",
    from_domain citext COLLATE "C",
    size bigint,
    date timestamp(0) without time zone
);
CREATE UNIQUE INDEX emails_checksum ON emails (checksum);
CREATE INDEX emails_date ON emails (date);

CREATE TABLE rcpts (
    email_id bigint REFERENCES emails (email_id) ON DELETE CASCADE,
    to_user citext COLLATE "C",
    to_host citext COLLATE "C",
    to_domain citext COLLATE "C",
    delay text
);
CREATE INDEX rcpts_email_id ON rcpts (email_id);

CREATE TABLE localdomains (localdomain citext COLLATE "C");
CREATE UNIQUE INDEX localdomains_localdomain ON localdomains (localdomain);

CREATE TABLE domains (domain citext COLLATE "C", name citext COLLATE "C");

CREATE TABLE dominios (dominio citext COLLATE "C");
CREATE UNIQUE INDEX dominios_dominio ON dominios (dominio);

CREATE TABLE usuarios (usuario citext COLLATE "C");
CREATE UNIQUE INDEX usuarios_usuario ON usuarios (usuario);

CREATE TABLE reportdates (start timestamp(0) without time zone,
                          "end" timestamp(0) without time zone);

CREATE TABLE querydefs (name citext COLLATE "C" PRIMARY KEY, sql text NOT NULL,
                        position serial);

CREATE VIEW mensajes AS
SELECT emails.date AS date, emails.size AS size, emails.from_user AS from_user,
       emails.from_host AS from_host, emails.from_domain AS from_domain,
       rcpts.to_user AS to_user, rcpts.to_host AS to_host, rcpts.to_domain AS to_domain
FROM rcpts INNER JOIN emails ON emails.email_id = rcpts.email_id;

-- "x LIKE '*' + d" of the report statements: x ends with d, ASCII letters in any case. A
-- plain SQL function, so the planner inlines it.
CREATE FUNCTION jet_like_suffix(t text, s text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$ SELECT length(s) <= length(t) AND lower(right(t, length(s))) = lower(s) $$;
)sql";

}  // namespace

std::string_view ServerTablesSql() {
    return kServerTables;
}

bool HasServerSchema(Database& db) {
    Statement probe(db, "SELECT to_regclass('emails') IS NOT NULL");
    return probe.Step() && probe.ColumnText(0) == "t";
}

}  // namespace morvax::db
