// SPDX-License-Identifier: MIT
// Test helpers: the supplied database, built by the same code as tools/mkdb, and its rows.
#include "tests/support/TestDatabase.h"

#include <fstream>
#include <sstream>

#include "db/Statement.h"
#include "resources/Placeholders.h"
#include "store/ConnectString.h"
#include "store/Schema.h"

namespace morvax::test {

namespace fs = std::filesystem;

void CreateTestDatabase(const fs::path& path) {
    store::CreateDatabaseFile(path, ConnectString);
}

db::Database CreateAndOpen(const fs::path& path) {
    CreateTestDatabase(path);
    db::Database db;
    db.Open(path, ConnectString);
    return db;
}

namespace {

struct Address {
    std::string user, host, domain;
};

Address Split(std::string_view address) {
    Address split;
    const std::size_t at = address.find('@');
    if (at == std::string_view::npos) {
        // Without '@' the whole text is the user and the domain stays empty.
        split.user = address;
        split.host = LocalHostPlaceholder;
        return split;
    }
    split.user = address.substr(0, at);
    split.host = address.substr(at + 1);
    const std::size_t dot = split.host.rfind('.');
    if (dot != std::string::npos) {
        split.domain = split.host.substr(dot + 1);
    }
    return split;
}

}  // namespace

std::int64_t AddMessage(db::Database& db, std::string_view checksum, std::string_view from,
                        long size, const DateTime& date,
                        std::initializer_list<std::string_view> recipients) {
    const Address sender = Split(from);
    db::Statement email(db,
                        "INSERT INTO emails (checksum, from_user, from_host, from_domain, size, "
                        "date) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    email.BindText(1, checksum)
        .BindText(2, sender.user)
        .BindText(3, sender.host)
        .BindText(4, sender.domain)
        .BindInt(5, size)
        .BindDate(6, date);
    email.Execute();
    // Read right after the emails insert and before any rcpts insert, which would otherwise make
    // it return a rcpts rowid.
    const std::int64_t id = db.LastInsertRowId();
    db::Statement rcpt(db,
                       "INSERT INTO rcpts (email_id, to_user, to_host, to_domain, delay) VALUES "
                       "(?1, ?2, ?3, ?4, '00:00:01')");
    for (std::string_view recipient : recipients) {
        const Address to = Split(recipient);
        rcpt.BindInt(1, id).BindText(2, to.user).BindText(3, to.host).BindText(4, to.domain);
        rcpt.Execute();
    }
    return id;
}

std::string QueryValue(db::Database& db, std::string_view sql) {
    db::Statement statement(db, sql);
    // Only the first column of the first row is read; any further rows are ignored.
    if (!statement.Step()) {
        return {};
    }
    return std::string(statement.ColumnText(0));
}

std::string FileBytes(const fs::path& path) {
    // Binary mode keeps line endings as stored; a file that cannot be opened yields an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace morvax::test
