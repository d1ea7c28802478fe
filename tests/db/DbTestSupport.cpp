// SPDX-License-Identifier: MIT
// Helpers of the database tests.
#include "tests/db/DbTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "db/ConnectString.h"
#include "db/Schema.h"
#include "db/Statement.h"

namespace morvax::db::test {

namespace fs = std::filesystem;

// Writes a new database file, then opens it with a fresh connection and returns it open.
Database CreateAndOpen(const fs::path& path) {
    CreateDatabaseFile(path, ConnectString);
    Database db;
    db.Open(path, ConnectString);
    return db;
}

// Reads the whole file in binary mode, for byte-for-byte comparisons.
std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

namespace {

struct Address {
    std::string_view user, host, domain;
};

Address Split(std::string_view address) {
    std::size_t at = address.find('@');
    std::string_view host = address.substr(at + 1);
    std::size_t dot = host.rfind('.');
    return {address.substr(0, at), host,
            dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1)};
}

}  // namespace

// Inserts one emails row and one rcpts row per recipient, each with delay '00:00:01'; the
// recipient statement is reused with all four parameters bound again each time.
std::int64_t AddMessage(Database& db, std::string_view checksum, std::string_view from, long size,
                        const DateTime& date, std::initializer_list<std::string_view> recipients) {
    Address sender = Split(from);
    Statement email(db,
                    "INSERT INTO emails (checksum, from_user, from_host, from_domain, size, date) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    email.BindText(1, checksum)
        .BindText(2, sender.user)
        .BindText(3, sender.host)
        .BindText(4, sender.domain)
        .BindInt(5, size)
        .BindDate(6, date);
    email.Execute();
    // Read right after the emails insert, before the rcpts inserts change the last row id.
    std::int64_t id = db.LastInsertRowId();
    Statement rcpt(db,
                   "INSERT INTO rcpts (email_id, to_user, to_host, to_domain, delay) "
                   "VALUES (?1, ?2, ?3, ?4, '00:00:01')");
    for (std::string_view to : recipients) {
        Address recipient = Split(to);
        rcpt.BindInt(1, id).BindText(2, recipient.user).BindText(3, recipient.host);
        rcpt.BindText(4, recipient.domain).Execute();
    }
    return id;
}

// Returns the first column of the first row as text, or an empty string when there is no row, so
// no row and empty text look the same.
std::string QueryValue(Database& db, std::string_view sql) {
    Statement statement(db, sql);
    if (!statement.Step()) {
        return {};
    }
    return std::string(statement.ColumnText(0));
}

}  // namespace morvax::db::test
