// SPDX-License-Identifier: MIT
// Prepared statements: binding, stepping with the fault seam, reading columns.
#include "db/Statement.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <utility>

#include "db/Connection.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/ValueConversion.h"
#include "db/server/ServerStatement.h"

namespace morvax::db {

Statement::Statement() = default;

// On a server, the SQL goes to a ServerStatement, which decides whether it is read-only. On a
// file, only the first statement of the text is prepared.
Statement::Statement(Database& db, std::string_view sql) {
    if (db.IsServer()) {
        server_ = std::make_unique<detail::ServerStatement>(db.Server(), sql);
        readOnly_ = server_->IsReadOnly();
        return;
    }
    std::string_view rest = sql;
    *this = PrepareFirst(db.Core(), rest);
    // Text holding only blanks prepares nothing and is refused.
    if (statement_ == nullptr) {
        throw DbError(SQLITE_MISUSE, "empty statement");
    }
    if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
        // A throwing constructor does not run the destructor, so the statement already adopted is
        // released here.
        Free();
        throw DbError(SQLITE_MISUSE, "more than one statement: " + std::string(sql));
    }
}

Statement Statement::PrepareFirst(const std::shared_ptr<detail::Connection>& core,
                                  std::string_view& sql) {
    core->EnsureOpen();
    Statement result;
    // sqlite3_prepare_v2 yields a null statement for a stretch holding only blanks or comments.
    // The loop skips such stretches until it finds a real statement or reaches the end of the
    // text.
    while (!sql.empty() && result.statement_ == nullptr) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(core->Handle(), sql.data(), static_cast<int>(sql.size()),
                                    &statement, &tail);
        if (rc != SQLITE_OK) {
            // sqlite3_finalize accepts a null pointer, so this is correct whether or not a
            // statement was produced.
            sqlite3_finalize(statement);
            throw DbError::FromSqlite(core->Handle(), rc);
        }
        // tail points into the same buffer, so the pointer difference is the number of bytes
        // consumed.
        sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
        if (statement != nullptr) {
            result.Adopt(core, statement);
        } else if (tail == nullptr) {
            break;
        }
    }
    return result;
}

Statement Statement::Cached(const std::shared_ptr<detail::Connection>& core,
                            const std::string& sql) {
    Statement result;
    // The statement comes from the connection's cache, keyed by its SQL text. The key is kept so
    // that Free hands it back instead of finalizing it.
    result.Adopt(core, core->Acquire(sql));
    result.cached_ = true;
    result.cacheKey_ = sql;
    return result;
}

namespace {

// BEGIN IMMEDIATE takes the write lock, so SQLite does not call it read-only; for the fault
// seam no transaction statement is a write of data.
bool IsTransactionControl(const char* sql) {
    std::string_view text = sql != nullptr ? sql : "";
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        return false;
    }
    text.remove_prefix(start);
    for (std::string_view keyword :
         {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"}) {
        // A keyword matches case-insensitively only when followed by the end of the text or a
        // non-alphanumeric character: "END;" matches, "ENDING" does not.
        if (text.size() >= keyword.size() &&
            detail::EqualsNoCase(text.substr(0, keyword.size()), keyword) &&
            (text.size() == keyword.size() ||
             !std::isalnum(static_cast<unsigned char>(text[keyword.size()])))) {
            return true;
        }
    }
    return false;
}

}  // namespace

void Statement::Adopt(const std::shared_ptr<detail::Connection>& core, sqlite3_stmt* statement) {
    core_ = core;
    statement_ = statement;
    // readOnly_ decides whether Step calls BeforeWrite. Statements SQLite reports as read-only
    // skip it, and so does transaction control.
    readOnly_ =
        sqlite3_stmt_readonly(statement) != 0 || IsTransactionControl(sqlite3_sql(statement));
}

Statement::~Statement() {
    Free();
}

// The exchange leaves the source with a null statement, so its destructor releases nothing.
Statement::Statement(Statement&& other) noexcept
    : core_(std::move(other.core_)),
      statement_(std::exchange(other.statement_, nullptr)),
      server_(std::move(other.server_)),
      cacheKey_(std::move(other.cacheKey_)),
      cached_(other.cached_),
      readOnly_(other.readOnly_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement this object already owns is released before the other's is taken.
        Free();
        core_ = std::move(other.core_);
        statement_ = std::exchange(other.statement_, nullptr);
        server_ = std::move(other.server_);
        cacheKey_ = std::move(other.cacheKey_);
        cached_ = other.cached_;
        readOnly_ = other.readOnly_;
    }
    return *this;
}

void Statement::Free() noexcept {
    // The server statement goes first. A SQLite statement returns to the cache when it came from
    // Cached and is finalized otherwise. core_ is dropped last because Release needs it.
    server_.reset();
    if (statement_ == nullptr) {
        return;
    }
    if (cached_) {
        core_->Release(cacheKey_, statement_);
    } else {
        sqlite3_finalize(statement_);
    }
    statement_ = nullptr;
    core_.reset();
}

void Statement::CheckBind(int rc) {
    if (rc != SQLITE_OK) {
        // The error is built from the connection's handle, so it carries that connection's
        // message.
        throw DbError::FromSqlite(core_->Handle(), rc);
    }
}

Statement& Statement::BindText(int index, std::string_view text) {
    if (server_) {
        server_->Bind(index, std::string(text));
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away after the
    // call.
    CheckBind(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::BindTextInPlace(int index, std::string_view text) {
    if (server_) {
        return BindText(index, text);
    }
    // SQLITE_STATIC does not copy. The caller must keep the text alive until it is rebound or the
    // statement is reset or finalized. The server path always copies.
    CheckBind(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_STATIC));
    return *this;
}

Statement& Statement::BindInt(int index, std::int64_t value) {
    if (server_) {
        // Server parameters travel as text, so integers are bound in decimal.
        server_->Bind(index, std::to_string(value));
        return *this;
    }
    CheckBind(sqlite3_bind_int64(statement_, index, value));
    return *this;
}

Statement& Statement::BindDouble(int index, double value) {
    if (server_) {
        // The shortest text that reads back as the same double ("-1.5", "1e+300").
        char buffer[32];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        // If to_chars fails, the bound text is empty.
        server_->Bind(index, std::string(buffer, ec == std::errc() ? end : buffer));
        return *this;
    }
    CheckBind(sqlite3_bind_double(statement_, index, value));
    return *this;
}

Statement& Statement::BindNull(int index) {
    if (server_) {
        server_->Bind(index, std::nullopt);
        return *this;
    }
    CheckBind(sqlite3_bind_null(statement_, index));
    return *this;
}

Statement& Statement::BindOptionalText(int index, std::optional<std::string_view> text) {
    return text ? BindText(index, *text) : BindNull(index);
}

Statement& Statement::BindDate(int index, const DateTime& value) {
    if (server_) {
        server_->Bind(
            index, value.IsValid() ? std::optional<std::string>(value.FormatIso()) : std::nullopt);
        return *this;
    }
    // An invalid date binds NULL on both paths. A file gets the date's numeric value, and the
    // server gets ISO text.
    return value.IsValid() ? BindDouble(index, value.ToDateValue()) : BindNull(index);
}

Statement& Statement::BindNumber(int index, std::string_view text) {
    if (server_) {
        // NumberFromText chooses the value's kind, and BindServerValue then binds it as an
        // integer, real, text or NULL.
        return BindServerValue(index, detail::NumberFromText(text));
    }
    CheckBind(detail::BindSqlValue(statement_, index, detail::NumberFromText(text)));
    return *this;
}

Statement& Statement::BindVariant(int index, const Variant& value) {
    if (server_) {
        // Dates bypass ForColumn on a server so that they arrive as ISO text through BindDate.
        if (const auto* date = std::get_if<DateTime>(&value)) {
            return BindDate(index, *date);
        }
        detail::ColumnInfo untyped;
        return BindServerValue(index, detail::ForColumn(untyped, value));
    }
    detail::ColumnInfo untyped;  // blob affinity: values are bound as they are
    CheckBind(detail::BindSqlValue(statement_, index, detail::ForColumn(untyped, value)));
    return *this;
}

Statement& Statement::BindServerValue(int index, const detail::SqlValue& value) {
    // Dispatches on the SqlValue alternative. Anything that is not an integer, real or text is
    // bound as NULL.
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return BindInt(index, *integer);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return BindDouble(index, *real);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return BindText(index, *text);
    }
    return BindNull(index);
}

int Statement::ParameterIndex(std::string_view name) const {
    if (server_) {
        return server_->ParameterIndex(name);
    }
    // SQLite returns 0 for an unknown name. The name must include its prefix character, as SQLite
    // expects, for example ":id".
    int index = sqlite3_bind_parameter_index(statement_, std::string(name).c_str());
    if (index == 0) {
        throw DbError(kItemNotFound, "no parameter named " + std::string(name));
    }
    return index;
}

bool Statement::Step() {
    if (server_) {
        return server_->Step();
    }
    core_->EnsureOpen();
    // sqlite3_stmt_busy is false until the first step, so BeforeWrite runs once per execution of a
    // write, not once per row.
    if (!readOnly_ && !sqlite3_stmt_busy(statement_)) {
        core_->BeforeWrite();
    }
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // The error is read from the connection first. The statement is then reset so it can be
    // stepped again after the throw.
    DbError error = DbError::FromSqlite(core_->Handle(), rc);
    sqlite3_reset(statement_);
    throw error;
}

int Statement::Execute() {
    if (server_) {
        return server_->Execute();
    }
    // Rows are stepped through and discarded until SQLite reports the statement is done.
    while (Step()) {
    }
    // The count covers the most recent INSERT, UPDATE or DELETE on the connection. The reset keeps
    // the bindings for reuse.
    int changes = sqlite3_changes(core_->Handle());
    sqlite3_reset(statement_);
    return changes;
}

bool Statement::ExecuteUnlessDuplicate() {
    try {
        Execute();
        return true;
    } catch (const DbError& e) {
        // Only a duplicate-key failure becomes false. Every other error propagates unchanged.
        if (!e.IsDuplicate()) {
            throw;
        }
        return false;
    }
}

void Statement::Reset() noexcept {
    if (server_) {
        server_->Reset();
    }
    if (statement_ != nullptr) {
        sqlite3_reset(statement_);
    }
}

void Statement::ClearBindings() noexcept {
    if (server_) {
        server_->ClearBindings();
    }
    if (statement_ != nullptr) {
        sqlite3_clear_bindings(statement_);
    }
}

int Statement::ColumnCount() const {
    if (server_) {
        return server_->ColumnCount();
    }
    return statement_ != nullptr ? sqlite3_column_count(statement_) : 0;
}

std::string_view Statement::ColumnName(int column) const {
    if (server_) {
        return server_->ColumnName(column);
    }
    const char* name = sqlite3_column_name(statement_, column);
    return name != nullptr ? name : "";
}

bool Statement::ColumnIsNull(int column) const {
    if (server_) {
        return server_->ColumnIsNull(column);
    }
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::ColumnInt(int column) const {
    if (server_) {
        const std::string_view text = server_->ColumnText(column);
        std::int64_t value = 0;
        // NULL or non-numeric text leaves the value at its initial 0, because from_chars does not
        // write on failure.
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    return sqlite3_column_int64(statement_, column);
}

double Statement::ColumnDouble(int column) const {
    if (server_) {
        // strtod returns 0.0 for text it cannot read, NULL included.
        return std::strtod(std::string(server_->ColumnText(column)).c_str(), nullptr);
    }
    return sqlite3_column_double(statement_, column);
}

std::string_view Statement::ColumnText(int column) const {
    if (server_) {
        return server_->ColumnText(column);
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // SQLite gives a null pointer for NULL, which becomes an empty view. The view stays valid only
    // until the next step, reset or finalize.
    if (text == nullptr) {
        return {};
    }
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

Variant Statement::ColumnValue(int column) const {
    if (server_) {
        return server_->ColumnValue(column);
    }
    const char* declType = sqlite3_column_decltype(statement_, column);
    // Date recognition uses the column's declared type, the same test OpenQuery applies when it
    // builds a layout.
    bool isDate = declType != nullptr && IsDateDeclType(declType);
    return detail::ToVariant(detail::ReadColumn(statement_, column), isDate);
}

}  // namespace morvax::db
