// SPDX-License-Identifier: MIT
// Row sets: a live SQLite cursor plus a copy of the current row, and writes by rowid.
#include "db/Recordset.h"

#include <algorithm>
#include <utility>

#include "db/Connection.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/ValueConversion.h"
#include "db/jet/JetDialect.h"

namespace morvax::db {

namespace {

// Name under which OpenQuery selects the rowid as a hidden first column. StepCursor reads that
// column back by position 0, not by this name.
constexpr std::string_view kRowidAlias = "__morvax_rowid";

// One throw shared by every read, move or write that finds no row under the cursor, whether past
// the end or on an empty set. [[noreturn]] lets callers use it in place of a return.
[[noreturn]] void NoCurrentRecord() {
    throw DbError(kNoCurrentRecord, "No current record.");
}

}  // namespace

// Close is noexcept, so destroying a set never throws, even with an AddNew or Edit still pending.
Recordset::~Recordset() {
    Close();
}

// Starts from a default-constructed set and delegates to move assignment, so both paths transfer
// the same fields.
Recordset::Recordset(Recordset&& other) noexcept {
    *this = std::move(other);
}

Recordset& Recordset::operator=(Recordset&& other) noexcept {
    if (this != &other) {
        // Closing first releases this set's own cursor and pending edit before it takes over the
        // other's.
        Close();
        core_ = std::move(other.core_);
        cursor_ = std::move(other.cursor_);
        // The source is left closed, with no edit mode and no reserved number. Its cursor, table
        // and layout are moved away, so a later Close or destructor on it releases nothing twice.
        open_ = std::exchange(other.open_, false);
        tableMode_ = other.tableMode_;
        table_ = std::move(other.table_);
        layout_ = std::move(other.layout_);
        // Plain flags and counters are copied as they stand. The source keeps them, but every
        // public read on it meets open_ false or a null layout first.
        started_ = other.started_;
        cursorDone_ = other.cursorDone_;
        eof_ = other.eof_;
        deleted_ = other.deleted_;
        current_ = std::move(other.current_);
        currentRowid_ = other.currentRowid_;
        reached_ = other.reached_;
        maxReached_ = other.maxReached_;
        deletedCount_ = other.deletedCount_;
        mode_ = std::exchange(other.mode_, EditMode::None);
        pending_ = std::move(other.pending_);
        reservedId_ = std::exchange(other.reservedId_, std::nullopt);
    }
    return *this;
}

namespace {

// The fields of a set on a server database: the result's columns, none of them writable.
std::shared_ptr<detail::FieldLayout> ServerLayout(Statement& cursor) {
    // Each result column becomes one field at the same cursor position.
    auto layout = std::make_shared<detail::FieldLayout>();
    for (int column = 0; column < cursor.ColumnCount(); ++column) {
        layout->names.emplace_back(cursor.ColumnName(column));
        layout->cursorColumns.push_back(column);
        layout->isDate.push_back(false);  // the server types its dates itself
        // A table column of -1 makes TableColumnOf refuse every SetField on a server set.
        layout->tableColumns.push_back(-1);
    }
    return layout;
}

}  // namespace

Recordset Recordset::OpenTable(Database& db, std::string_view table) {
    // A server table gets a plain SELECT * and no TableInfo, so RequireUpdatable refuses writes to
    // it.
    if (db.IsServer()) {
        // Read-only on a server: the program writes there through statements.
        Statement cursor(db, "SELECT * FROM " + detail::QuoteIdentifier(table));
        auto layout = ServerLayout(cursor);
        return Start(db, std::move(cursor), false, nullptr, std::move(layout));
    }
    const auto& core = db.Core();
    std::shared_ptr<const detail::TableInfo> info = core->Table(table);
    // On a file, the table's stored select text and layout are reused through the connection's
    // statement cache.
    Statement cursor = Statement::Cached(core, info->selectSql);
    auto layout = info->tableLayout;
    // A view keeps table mode, so RecordCount counts its rows, but it gets no TableInfo, which
    // makes it read-only.
    return Start(db, std::move(cursor), true, info->isView ? nullptr : std::move(info),
                 std::move(layout));
}

Recordset Recordset::OpenQuery(Database& db, std::string_view jetSql) {
    if (db.IsServer()) {
        Statement cursor(db, TranslateJet(jetSql, SqlTarget::Server));
        auto layout = ServerLayout(cursor);
        return Start(db, std::move(cursor), false, nullptr, std::move(layout));
    }
    const auto& core = db.Core();
    // The translation here uses the default target of TranslateJet, which the file path relies on.
    std::string sql = TranslateJet(jetSql);
    std::shared_ptr<const detail::TableInfo> info;
    // Only a statement reading a single table that is not a view gets a TableInfo. Every other
    // query stays read-only.
    if (std::optional<std::string> table = SingleTableOf(jetSql)) {
        info = core->Table(*table);
        if (info->isView) {
            info.reset();
        }
    }
    if (info) {
        // The rowid rides along as a hidden first column, so rows can be changed and deleted.
        std::size_t select = sql.find_first_not_of(" \t\r\n") + 6;
        sql.insert(select, " rowid AS " + detail::QuoteIdentifier(kRowidAlias) + ",");
    }
    Statement cursor(db, sql);
    auto layout = std::make_shared<detail::FieldLayout>();
    // Starting at column 1 skips the hidden rowid, so field indexes match the caller's columns
    // while cursorColumns keeps the real positions.
    for (int column = info ? 1 : 0; column < cursor.ColumnCount(); ++column) {
        const char* declType = sqlite3_column_decltype(cursor.Handle(), column);
        layout->names.emplace_back(cursor.ColumnName(column));
        layout->cursorColumns.push_back(column);
        // Dates are recognised from the declared type of a source column. An expression has no
        // declared type, so it never reads as a date.
        layout->isDate.push_back(declType != nullptr && IsDateDeclType(declType));
        // Fields map to base-table columns by name. A negative result from Find makes the field
        // read-only through TableColumnOf.
        layout->tableColumns.push_back(info ? info->Find(layout->names.back()) : -1);
    }
    return Start(db, std::move(cursor), false, std::move(info), std::move(layout));
}

Recordset Recordset::Start(Database& db, Statement cursor, bool tableMode,
                           std::shared_ptr<const detail::TableInfo> table,
                           std::shared_ptr<const detail::FieldLayout> layout) {
    // The set comes back open but unstarted: no row is read until something calls EnsureStarted.
    Recordset set;
    if (!db.IsServer()) {
        // Only file databases keep the Connection. Server sets never receive a TableInfo, so no
        // write path needs core_ for them.
        set.core_ = db.Core();
    }
    set.cursor_ = std::move(cursor);
    set.tableMode_ = tableMode;
    set.table_ = std::move(table);
    set.layout_ = std::move(layout);
    set.open_ = true;
    return set;
}

int Recordset::FieldCount() const noexcept {
    // layout_ is null on a default-constructed or closed set, which gives 0 rather than a throw.
    return layout_ ? static_cast<int>(layout_->names.size()) : 0;
}

const std::string& Recordset::FieldName(int index) const {
    if (!layout_) {
        throw std::out_of_range("the row set is closed");
    }
    return layout_->names.at(static_cast<std::size_t>(index));
}

void Recordset::Close() noexcept {
    // The cursor is released first, either finalized or returned to the cache, and core_ is
    // dropped last. This keeps the connection alive while its statement goes.
    cursor_ = Statement();
    open_ = false;
    mode_ = EditMode::None;
    pending_.clear();
    reservedId_.reset();
    current_.clear();
    table_.reset();
    layout_.reset();
    core_.reset();
}

// The set stands on its first row from the start; the first step waits until something looks
// at it, so a table-mode set opened only to add rows never reads one.
void Recordset::EnsureStarted() {
    if (!open_) {
        throw DbError(SQLITE_MISUSE, "the row set is closed");
    }
    // Runs only once per set, so later checks cost nothing.
    if (!started_) {
        started_ = true;
        StepCursor();
    }
}

void Recordset::StepCursor() {
    // A cursor that has run out is never stepped again. Instead, eof_ and an empty current_ mark
    // the set as past its end.
    if (cursorDone_ || !cursor_.Step()) {
        cursorDone_ = true;
        eof_ = true;
        current_.clear();
        return;
    }
    current_.clear();
    // Every field of the row is copied into current_, so the row stays readable after the cursor
    // moves on. MoveLast relies on this.
    for (std::size_t field = 0; field < layout_->cursorColumns.size(); ++field) {
        if (cursor_.Handle() == nullptr) {  // a server's cursor types its values itself
            current_.push_back(cursor_.ColumnValue(layout_->cursorColumns[field]));
            continue;
        }
        current_.push_back(
            detail::ToVariant(detail::ReadColumn(cursor_.Handle(), layout_->cursorColumns[field]),
                              layout_->isDate[field]));
    }
    // With a TableInfo, column 0 holds the rowid, either from the table's select or from the
    // injected alias. Read-only sets keep 0.
    currentRowid_ = table_ ? cursor_.ColumnInt(0) : 0;
    eof_ = false;
    deleted_ = false;
    ++reached_;
    // reached_ counts rows in this pass, while maxReached_ keeps the highest count over all
    // passes. For example, walking 5 rows and then calling MoveFirst leaves reached_ at 1 and
    // maxReached_ at 5.
    maxReached_ = std::max(maxReached_, reached_);
}

long Recordset::RecordCount() {
    EnsureStarted();
    if (!tableMode_) {
        // A dynamic set counts rows seen, not rows stored. Right after opening it gives 1, or 0
        // when empty. With 3 rows reached and 1 deleted it gives 2, and the max keeps the result
        // at 0 or above.
        return std::max(0L, maxReached_ - deletedCount_);
    }
    if (table_) {
        // A base table is counted by its own count statement, whatever the cursor position.
        Statement count = Statement::Cached(core_, table_->countSql);
        count.Step();
        return static_cast<long>(count.ColumnInt(0));
    }
    // A view opened in table mode: count the rows of a second run of its statement.
    Statement copy = Statement::Cached(core_, sqlite3_sql(cursor_.Handle()));
    long rows = 0;
    while (copy.Step()) {
        ++rows;
    }
    return rows;
}

bool Recordset::IsEOF() {
    // Starting first means an empty set reports true at once, without any move.
    EnsureStarted();
    return eof_;
}

void Recordset::MoveFirst() {
    EnsureStarted();
    // Any AddNew or Edit in progress is abandoned. Its pending values stay until the next AddNew
    // or Edit reassigns them.
    mode_ = EditMode::None;
    cursor_.Reset();
    // Clearing cursorDone_ lets StepCursor step the reset cursor again, and the pass count
    // restarts.
    cursorDone_ = false;
    reached_ = 0;
    StepCursor();
    // On an empty set this throws with eof_ still true.
    if (eof_) {
        NoCurrentRecord();
    }
}

void Recordset::MoveNext() {
    EnsureStarted();
    // Moving from EOF throws, but moving onto EOF does not. A walking loop therefore tests IsEOF
    // after each step.
    if (eof_) {
        NoCurrentRecord();
    }
    mode_ = EditMode::None;
    StepCursor();
}

void Recordset::MoveLast() {
    EnsureStarted();
    mode_ = EditMode::None;
    if (eof_) {
        // From EOF the walk restarts at the first row. An empty set throws there.
        MoveFirst();  // throws on an empty set
    }
    // SQLite cursors run forward only: walk on, keeping the newest row as the current one.
    while (true) {
        // The row is saved before each step, because a step past the end clears current_ and the
        // rowid.
        std::vector<Variant> row = current_;
        std::int64_t rowid = currentRowid_;
        bool deleted = deleted_;
        StepCursor();
        if (eof_) {
            current_ = std::move(row);
            currentRowid_ = rowid;
            deleted_ = deleted;
            // The saved last row becomes current again. cursorDone_ stays true, so a following
            // MoveNext goes straight to EOF without stepping.
            eof_ = false;
            return;
        }
    }
}

int Recordset::FieldIndex(std::string_view name) const {
    // A linear, case-insensitive search over the field names. When two fields share a name, the
    // first one wins.
    const auto& names = layout_->names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (detail::EqualsNoCase(names[i], name)) {
            return static_cast<int>(i);
        }
    }
    throw DbError(kItemNotFound, "Item not found in this collection: " + std::string(name));
}

int Recordset::TableColumnOf(int field) const {
    // Maps a field to its base-table column, refusing fields with no column, such as computed or
    // server fields.
    int column = layout_->tableColumns[static_cast<std::size_t>(field)];
    if (column < 0) {
        throw DbError(kNotUpdatable, "Field cannot be updated: " + FieldName(field));
    }
    return column;
}

Variant Recordset::GetField(std::string_view name) {
    if (!open_) {
        throw DbError(SQLITE_MISUSE, "the row set is closed");
    }
    int field = FieldIndex(name);
    // During AddNew or Edit, values given to SetField are read back before the stored row.
    if (mode_ != EditMode::None) {
        int column = layout_->tableColumns[static_cast<std::size_t>(field)];
        // The rowid alias of a new row reports the number AddNew reserved. A set in an edit mode
        // always has a table_, because AddNew and Edit require one.
        if (mode_ == EditMode::AddNew && column >= 0 && column == table_->rowidAlias &&
            reservedId_) {
            return IntegerVariant(*reservedId_);
        }
        // pending_ is indexed by base-table column, not by field.
        if (column >= 0 && pending_[static_cast<std::size_t>(column)]) {
            return *pending_[static_cast<std::size_t>(column)];
        }
        if (mode_ == EditMode::AddNew) {
            // A new row has no stored values, so a field that was not set reads as empty instead
            // of coming from the cursor's row.
            return std::monostate{};
        }
    }
    EnsureStarted();
    if (eof_) {
        NoCurrentRecord();
    }
    if (deleted_) {
        throw DbError(kRecordDeleted, "Record is deleted.");
    }
    return current_[static_cast<std::size_t>(field)];
}

void Recordset::RequireUpdatable() const {
    if (!open_) {
        throw DbError(SQLITE_MISUSE, "the row set is closed");
    }
    // table_ is set only for a single base table on a file database, so this refuses server sets,
    // views and every other query.
    if (!table_) {
        throw DbError(kNotUpdatable, "Cannot update. Database or object is read-only.");
    }
}

void Recordset::AddNew() {
    RequireUpdatable();
    std::optional<std::int64_t> reserved;
    // Only a table with a rowid alias column reserves a number now. The table's name is bound when
    // the table uses AUTOINCREMENT.
    if (table_->rowidAlias >= 0) {
        Statement next = Statement::Cached(core_, table_->nextIdSql);
        if (table_->autoincrement) {
            next.BindText(1, table_->name);
        }
        next.Step();
        reserved = next.ColumnInt(0);
    }
    mode_ = EditMode::AddNew;
    // The cursor row is left unchanged. pending_ gets one empty slot per base-table column.
    pending_.assign(table_->columns.size(), std::nullopt);
    reservedId_ = reserved;
}

void Recordset::Edit() {
    RequireUpdatable();
    EnsureStarted();
    if (eof_) {
        NoCurrentRecord();
    }
    if (deleted_) {
        throw DbError(kRecordDeleted, "Record is deleted.");
    }
    mode_ = EditMode::Edit;
    pending_.assign(table_->columns.size(), std::nullopt);
    // An edit never carries a reserved number, so a stale one from an earlier AddNew is dropped
    // here.
    reservedId_.reset();
}

void Recordset::SetField(std::string_view name, const Variant& value) {
    if (!open_) {
        throw DbError(SQLITE_MISUSE, "the row set is closed");
    }
    int field = FieldIndex(name);
    // The name is checked before the mode, so an unknown name throws kItemNotFound even outside an
    // edit.
    if (mode_ == EditMode::None) {
        throw DbError(kUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.");
    }
    int column = TableColumnOf(field);
    // The number reserved for a new row cannot be overwritten.
    if (mode_ == EditMode::AddNew && column == table_->rowidAlias) {
        throw DbError(kNotUpdatable, "Field cannot be updated: " + FieldName(field));
    }
    const detail::ColumnInfo& info = table_->columns[static_cast<std::size_t>(column)];
    // The value is converted to the column's type now, so a conversion error throws from SetField
    // rather than from Update. It is stored in the form GetField returns.
    pending_[static_cast<std::size_t>(column)] =
        detail::ToVariant(detail::ForColumn(info, value), info.isDate);
}

void Recordset::Update() {
    if (!open_ || mode_ == EditMode::None) {
        throw DbError(kUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.");
    }
    const auto& columns = table_->columns;
    std::string table = detail::QuoteIdentifier(table_->name);
    std::vector<std::size_t> changed;
    // Columns with pending values are collected in table-column order, which is the order used
    // both to build and to bind the SQL.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (pending_[c]) {
            changed.push_back(c);
        }
    }
    std::string sql;
    if (mode_ == EditMode::AddNew) {
        std::vector<bool> given(columns.size(), false);
        for (std::size_t c : changed) {
            given[c] = true;
        }
        // A reserved rowid is always named in the INSERT, even though SetField never sets that
        // column.
        if (reservedId_) {
            given[static_cast<std::size_t>(table_->rowidAlias)] = true;
        }
        sql = table_->InsertSql(given);
    } else {
        // An Edit with no changes ends without running any statement.
        if (changed.empty()) {
            mode_ = EditMode::None;
            return;
        }
        std::string assignments;
        int parameter = 1;
        for (std::size_t c : changed) {
            // For example, changes to columns a and b give SET a = ?1, b = ?2 WHERE rowid = ?3,
            // with the names quoted.
            assignments += (parameter > 1 ? ", " : "") + detail::QuoteIdentifier(columns[c].name) +
                           " = ?" + std::to_string(parameter);
            ++parameter;
        }
        sql = "UPDATE " + table + " SET " + assignments + " WHERE rowid = ?" +
              std::to_string(parameter);
    }

    // Parameters follow column order; the reserved auto-number takes the rowid alias's place.
    Statement write = Statement::Cached(core_, sql);
    int parameter = 1;
    // Binding walks the columns in the same order the SQL was built, so the n-th bound value lands
    // on the n-th named column.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (mode_ == EditMode::AddNew && reservedId_ &&
            c == static_cast<std::size_t>(table_->rowidAlias)) {
            write.BindInt(parameter++, *reservedId_);
        } else if (pending_[c]) {
            Check(core_->Handle(),
                  detail::BindSqlValue(write.Handle(), parameter++,
                                       detail::ForColumn(columns[c], *pending_[c])));
        }
    }
    if (mode_ == EditMode::Edit) {
        // The rowid takes the last parameter number, which matches the final placeholder of the
        // UPDATE.
        write.BindInt(parameter, currentRowid_);
    }
    // If this throws, the mode, pending values and reserved number are untouched, so the caller
    // can fix the values and retry, or call CancelUpdate.
    write.Execute();

    if (mode_ == EditMode::Edit) {
        // After an Edit the written values are copied into current_, so reads match the stored row
        // without re-reading it. An added row never enters the cursor.
        for (std::size_t field = 0; field < layout_->tableColumns.size(); ++field) {
            int column = layout_->tableColumns[field];
            if (column >= 0 && pending_[static_cast<std::size_t>(column)]) {
                current_[field] = *pending_[static_cast<std::size_t>(column)];
            }
        }
    }
    mode_ = EditMode::None;
    pending_.clear();
    reservedId_.reset();
}

void Recordset::CancelUpdate() noexcept {
    // The cursor and current row are untouched. A reserved number is simply dropped, never stored.
    mode_ = EditMode::None;
    pending_.clear();
    reservedId_.reset();
}

void Recordset::Delete() {
    RequireUpdatable();
    EnsureStarted();
    if (eof_) {
        NoCurrentRecord();
    }
    if (deleted_) {
        throw DbError(kRecordDeleted, "Record is deleted.");
    }
    // Any AddNew or Edit in progress is dropped before the row goes.
    CancelUpdate();
    Statement remove = Statement::Cached(core_, table_->deleteSql);
    remove.BindInt(1, currentRowid_);
    remove.Execute();
    // The row stays current but marked deleted, so reads and edits throw kRecordDeleted until a
    // move. deletedCount_ lowers the RecordCount of a dynamic set.
    deleted_ = true;
    ++deletedCount_;
}

}  // namespace morvax::db
