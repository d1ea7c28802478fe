// SPDX-License-Identifier: MIT
// Statement cache, table layouts and the write-fault seam of one connection.
#include "db/Connection.h"

#include <cctype>
#include <thread>

#include "db/DbError.h"
#include "db/Variant.h"

namespace morvax::db::detail {

namespace {

// How often a connection waiting for a lock tries again. The engine's own wait backs off to
// tries 100 ms apart, which nearly never meets the moment between an import's commit and its
// next batch: a deletion waiting for the write lock would time out behind any long import.
constexpr std::chrono::milliseconds kLockPoll{1};

// Idle statements kept per connection; beyond this a released statement is finalized. The
// row sets need a handful (one select, insert and update per table and column set).
constexpr std::size_t kMaxIdleStatements = 64;

// Casting to unsigned char first keeps bytes above 127 from reaching std::tolower as negative
// values, which it does not accept.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Both sides are lowered, then searched as a substring, so an empty needle always matches. For
// example, "VarChar(20)" contains "CHAR".
bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
    return Lower(haystack).find(Lower(needle)) != std::string::npos;
}

}  // namespace

// Given columns are packed into a 64-bit key, where bit c means column c is given. For example,
// given {true, false, true} gives key 5 and "INSERT INTO "t" ("a", "c") VALUES (?1, ?2)".
// Parameters count given columns, not column indexes. Past 64 columns the shift would overflow, so
// that SQL is built every time.
std::string TableInfo::InsertSql(const std::vector<bool>& given) const {
    std::uint64_t key = 0;
    bool cacheable = given.size() <= 64;
    if (cacheable) {
        for (std::size_t c = 0; c < given.size(); ++c) {
            key |= given[c] ? std::uint64_t{1} << c : 0;
        }
        if (auto it = insertSql_.find(key); it != insertSql_.end()) {
            return it->second;
        }
    }
    std::string names, values;
    int parameter = 0;
    for (std::size_t c = 0; c < given.size(); ++c) {
        if (given[c]) {
            if (parameter++ > 0) {
                names += ", ";
                values += ", ";
            }
            names += QuoteIdentifier(columns[c].name);
            values += "?" + std::to_string(parameter);
        }
    }
    // With no given column there is no column list to write, so every column takes its default.
    std::string sql = parameter == 0 ? "INSERT INTO " + QuoteIdentifier(name) + " DEFAULT VALUES"
                                     : "INSERT INTO " + QuoteIdentifier(name) + " (" + names +
                                           ") VALUES (" + values + ")";
    if (cacheable) {
        insertSql_.emplace(key, sql);
    }
    return sql;
}

// Scans in column order and returns the first name that matches under ASCII folding.
int TableInfo::Find(std::string_view columnName) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (EqualsNoCase(columns[i].name, columnName)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// SQLite's own affinity rules, in their order of precedence.
Affinity AffinityOf(std::string_view declType) {
    // Order decides overlaps. "BIGINT" is Integer, and "CHARINT" too because INT is tested first.
    // "VARCHAR" is Text, "" is Blob, "DOUBLE" is Real and "DECIMAL" is Numeric.
    if (ContainsNoCase(declType, "INT")) {
        return Affinity::Integer;
    }
    if (ContainsNoCase(declType, "CHAR") || ContainsNoCase(declType, "CLOB") ||
        ContainsNoCase(declType, "TEXT")) {
        return Affinity::Text;
    }
    if (declType.empty() || ContainsNoCase(declType, "BLOB")) {
        return Affinity::Blob;
    }
    if (ContainsNoCase(declType, "REAL") || ContainsNoCase(declType, "FLOA") ||
        ContainsNoCase(declType, "DOUB")) {
        return Affinity::Real;
    }
    return Affinity::Numeric;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Different lengths can never fold to equal strings, so the byte loop is skipped.
    if (a.size() != b.size()) {
        return false;
    }
    // ASCII only, as SQLite compares names; no locale lookup per character.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// An embedded double quote is doubled, so a"b becomes "a""b" and cannot end the identifier early.
std::string QuoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
    return out;
}

Connection::~Connection() {
    // Idle statements are finalized first. sqlite3_close_v2 defers the real close while statements
    // still held by row sets remain unfinalized.
    MarkClosed();
    sqlite3_close_v2(handle_);
}

void Connection::MarkClosed() noexcept {
    // Once closed_ is set, EnsureOpen throws and Release finalizes returned statements instead of
    // caching them. Statements in use elsewhere are not in idle_ and stay valid.
    closed_ = true;
    for (auto& [sql, statement] : idle_) {
        sqlite3_finalize(statement);
    }
    idle_.clear();
    tables_.clear();
}

void Connection::EnsureOpen() const {
    if (closed_) {
        throw DbError(SQLITE_MISUSE, "the database is closed");
    }
}

sqlite3_stmt* Connection::Acquire(const std::string& sql) {
    EnsureOpen();
    // Erasing the cached entry hands the statement to a single user. The multimap can hold several
    // idle statements for the same SQL when they were in use at the same time.
    if (auto it = idle_.find(sql); it != idle_.end()) {
        sqlite3_stmt* statement = it->second;
        idle_.erase(it);
        return statement;
    }
    sqlite3_stmt* statement = nullptr;
    // The length includes the terminating NUL, which lets SQLite use the buffer without copying
    // it.
    int rc = sqlite3_prepare_v2(handle_, sql.c_str(), static_cast<int>(sql.size() + 1), &statement,
                                nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw DbError::FromSqlite(handle_, rc);
    }
    // SQL with only whitespace or comments prepares without error but gives no statement.
    if (statement == nullptr) {
        throw DbError(SQLITE_MISUSE, "empty statement");
    }
    return statement;
}

void Connection::Release(const std::string& sql, sqlite3_stmt* statement) noexcept {
    if (statement == nullptr) {
        return;
    }
    // Resetting and clearing bindings here means the next Acquire gets a statement with no
    // leftover row position or values.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (closed_ || idle_.size() >= kMaxIdleStatements) {
        sqlite3_finalize(statement);
        return;
    }
    // emplace can throw on allocation. Finalizing in the catch keeps the method noexcept without
    // leaking the statement.
    try {
        idle_.emplace(sql, statement);
    } catch (...) {
        sqlite3_finalize(statement);
    }
}

int Connection::SchemaVersion() {
    sqlite3_stmt* statement = Acquire("PRAGMA schema_version");
    int rc = sqlite3_step(statement);
    int version = rc == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    // The error is taken from the handle before Release resets the statement.
    if (rc != SQLITE_ROW) {
        DbError error = DbError::FromSqlite(handle_, rc);
        Release("PRAGMA schema_version", statement);
        throw error;
    }
    Release("PRAGMA schema_version", statement);
    return version;
}

std::shared_ptr<const TableInfo> Connection::Table(std::string_view name) {
    // Any schema change bumps schema_version, so a changed version drops every cached layout. A
    // table that was altered is then read again.
    int version = SchemaVersion();
    if (version != tablesSchemaVersion_) {
        tables_.clear();
        tablesSchemaVersion_ = version;
    }
    std::string key = Lower(name);
    if (auto it = tables_.find(key); it != tables_.end()) {
        return it->second;
    }

    TableInfo info;
    {
        const std::string sql =
            "SELECT name, type, sql FROM sqlite_master WHERE type IN ('table','view') AND "
            "name = ?1 COLLATE NOCASE";
        sqlite3_stmt* statement = Acquire(sql);
        // SQLITE_TRANSIENT makes SQLite copy the text, since a string_view need not be
        // NUL-terminated.
        sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()),
                          SQLITE_TRANSIENT);
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            info.name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            info.isView = std::string_view(reinterpret_cast<const char*>(
                              sqlite3_column_text(statement, 1))) == "view";
            const unsigned char* ddl = sqlite3_column_text(statement, 2);
            // AUTOINCREMENT is detected by a substring search of the stored CREATE text.
            info.autoincrement =
                ddl != nullptr &&
                ContainsNoCase(reinterpret_cast<const char*>(ddl), "AUTOINCREMENT");
        }
        std::optional<DbError> error;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            error = DbError::FromSqlite(handle_, rc);
        }
        Release(sql, statement);
        if (error) {
            throw *error;
        }
        // No matching row in sqlite_master means the object is missing, not that the lookup
        // failed.
        if (rc == SQLITE_DONE) {
            throw DbError(SQLITE_ERROR, "no such table: " + std::string(name));
        }
    }

    const std::string pragma = "PRAGMA table_info(" + QuoteIdentifier(info.name) + ")";
    sqlite3_stmt* statement = Acquire(pragma);
    int primaryKeyColumns = 0;
    int primaryKeyIndex = -1;
    int rc;
    // In table_info, column 1 is the name, column 2 the declared type (NULL when none is declared)
    // and column 5 the column's position in the primary key, or 0.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        ColumnInfo column;
        column.name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        const unsigned char* type = sqlite3_column_text(statement, 2);
        column.declType = type != nullptr ? reinterpret_cast<const char*>(type) : "";
        column.affinity = AffinityOf(column.declType);
        column.isDate = IsDateDeclType(column.declType);
        if (sqlite3_column_int(statement, 5) > 0) {
            ++primaryKeyColumns;
            primaryKeyIndex = static_cast<int>(info.columns.size());
        }
        info.columns.push_back(std::move(column));
    }
    std::optional<DbError> error;
    if (rc != SQLITE_DONE) {
        error = DbError::FromSqlite(handle_, rc);
    }
    Release(pragma, statement);
    if (error) {
        throw *error;
    }
    // Only a lone primary key declared exactly INTEGER is an alias of the rowid.
    if (!info.isView && primaryKeyColumns == 1 &&
        EqualsNoCase(info.columns[primaryKeyIndex].declType, "INTEGER")) {
        info.rowidAlias = primaryKeyIndex;
    }

    const std::string quoted = QuoteIdentifier(info.name);
    // Tables put rowid first, so field c is cursor column c + 1. Views have no rowid, so field c
    // is cursor column c and has no table column (-1).
    info.selectSql = (info.isView ? "SELECT * FROM " : "SELECT rowid, * FROM ") + quoted;
    info.countSql = "SELECT count(*) FROM " + quoted;
    info.deleteSql = "DELETE FROM " + quoted + " WHERE rowid = ?1";
    if (info.rowidAlias >= 0) {
        // Past the largest number ever handed out (sqlite_sequence) and the largest stored.
        info.nextIdSql = info.autoincrement
                             ? "SELECT max(ifnull((SELECT seq FROM sqlite_sequence WHERE name = "
                               "?1), 0), ifnull((SELECT max(rowid) FROM " +
                                   quoted + "), 0)) + 1"
                             : "SELECT ifnull(max(rowid), 0) + 1 FROM " + quoted;
    }
    auto layout = std::make_shared<FieldLayout>();
    for (std::size_t c = 0; c < info.columns.size(); ++c) {
        layout->names.push_back(info.columns[c].name);
        layout->cursorColumns.push_back(static_cast<int>(info.isView ? c : c + 1));
        layout->isDate.push_back(info.columns[c].isDate);
        layout->tableColumns.push_back(info.isView ? -1 : static_cast<int>(c));
    }
    info.tableLayout = std::move(layout);
    auto shared = std::make_shared<const TableInfo>(std::move(info));
    tables_.emplace(std::move(key), shared);
    return shared;
}

// A custom handler polls every kLockPoll instead of waiting with sqlite3_busy_timeout. Zero
// removes the handler, so a lock conflict returns SQLITE_BUSY at once.
void Connection::SetBusyTimeout(std::chrono::milliseconds timeout) {
    busyTimeout_ = timeout;
    const int rc = timeout.count() > 0 ? sqlite3_busy_handler(handle_, &WaitForLock, this)
                                       : sqlite3_busy_handler(handle_, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        throw DbError::FromSqlite(handle_, rc);
    }
}

// Attempt 0 starts the clock for this wait. Returning 0 makes SQLite give up with SQLITE_BUSY.
// With a 5000 ms timeout, it retries about every millisecond until 5 s have passed since the first
// attempt.
int Connection::WaitForLock(void* connection, int attempts) noexcept {
    auto* self = static_cast<Connection*>(connection);
    const auto now = std::chrono::steady_clock::now();
    if (attempts == 0) {
        self->busySince_ = now;
    }
    if (now - self->busySince_ >= self->busyTimeout_) {
        return 0;
    }
    std::this_thread::sleep_for(kLockPoll);
    return 1;
}

void Connection::BeforeWrite() {
    // Writes are counted only while a plan is set, so WritesSeen stays 0 without one.
    if (!fault_) {
        return;
    }
    ++writesSeen_;
    // With failAt 3, a one-time plan fails only the third write. A persistent plan fails the third
    // and every later write.
    bool fail = fault_->persistent ? writesSeen_ >= fault_->failAt : writesSeen_ == fault_->failAt;
    if (fail) {
        faultTripped_ = true;
        throw DbError::FromCode(fault_->code);
    }
}

void Connection::BeforeCommit() {
    // After a persistent fault has tripped, COMMIT also fails, so the transaction cannot be
    // committed past it.
    if (fault_ && fault_->persistent && faultTripped_) {
        throw DbError::FromCode(fault_->code);
    }
}

void Connection::SetWriteFault(std::optional<WriteFault> plan) noexcept {
    fault_ = plan;
    // Counters restart so failAt counts from the moment the plan is set.
    writesSeen_ = 0;
    faultTripped_ = false;
}

}  // namespace morvax::db::detail
