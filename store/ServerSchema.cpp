// SPDX-License-Identifier: MIT
// Definition of the message database on a PostgreSQL server.
#include "store/ServerSchema.h"

#include "db/Database.h"
#include "db/Statement.h"

namespace morvax::store {

using db::Database;
using db::Statement;

namespace {

// Texts compare as the file's NOCASE does: ASCII letters in either case are equal, and
// everything else byte by byte. The messages' texts are plain text in the "C" collation: the
// importer stores them in lower case, so sorting and grouping a million of them compare bytes.
// The small tables the user fills (local domains, selections, countries, named queries) are
// citext in that collation, which folds ASCII only, and an equality between the two kinds
// folds both sides. A message's recipients go with it (ON DELETE CASCADE, the file's trigger).
constexpr std::string_view kServerTables = R"sql(
CREATE EXTENSION IF NOT EXISTS citext;

CREATE TABLE emails (
    email_id bigserial PRIMARY KEY,
    checksum text COLLATE "C",
    from_user text COLLATE "C",
    from_host text COLLATE "C",
    from_domain text COLLATE "C",
    size bigint,
    date timestamp(0) without time zone
);
CREATE UNIQUE INDEX emails_checksum ON emails (checksum);
CREATE INDEX emails_date ON emails (date);

CREATE TABLE rcpts (
    email_id bigint REFERENCES emails (email_id) ON DELETE CASCADE,
    to_user text COLLATE "C",
    to_host text COLLATE "C",
    to_domain text COLLATE "C",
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

-- A message's text against one the user gave (dominios.dominio = mensajes.to_host): without
-- these the server would compare them as plain texts, case and all. Plain SQL, so the planner
-- sees an equality of two folded texts, which it can hash.
CREATE FUNCTION text_eq_citext(a text, b citext) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$ SELECT lower(a COLLATE "C") = lower(b::text COLLATE "C") $$;
CREATE FUNCTION citext_eq_text(a citext, b text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$ SELECT lower(a::text COLLATE "C") = lower(b COLLATE "C") $$;
CREATE OPERATOR = (LEFTARG = text, RIGHTARG = citext, FUNCTION = text_eq_citext,
                   COMMUTATOR = =);
CREATE OPERATOR = (LEFTARG = citext, RIGHTARG = text, FUNCTION = citext_eq_text,
                   COMMUTATOR = =);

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
AS $$ SELECT length(s) <= length(t)
             AND lower(right(t, length(s)) COLLATE "C") = lower(s COLLATE "C") $$;
)sql";

}  // namespace

std::string_view ServerTablesSql() {
    return kServerTables;
}

bool HasServerSchema(Database& db) {
    Statement probe(db, "SELECT to_regclass('emails') IS NOT NULL");
    return probe.Step() && probe.ColumnText(0) == "t";
}

}  // namespace morvax::store
