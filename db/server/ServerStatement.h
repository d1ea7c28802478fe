// SPDX-License-Identifier: MIT
// Internal: a statement on a PostgreSQL connection behind db::Statement. It takes the SQL the
// program writes for the file engine (parameters "?1", "?", ":name") and numbers the
// parameters the server's way ($1, $2, ...). The whole result is fetched when it runs; Step
// walks it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/Variant.h"
#include "db/server/ServerConnection.h"

namespace morvax::db::detail {

// `sql` with every parameter written as $N, and the names of the parameters in that order
// ("?3" is named "?3", a bare "?" takes the next free number). Quoted texts and names, and
// comments, are left alone.
[[nodiscard]] std::string ToServerParameters(std::string_view sql, std::vector<std::string>& names);

// A result value as the program's Variant: integers (Int32, or a double past its range),
// doubles and numerics, timestamps as date-times, booleans as 0 or -1 as Jet gave them,
// anything else as text.
[[nodiscard]] Variant ServerValue(const PGresult* result, int row, int column);

class ServerStatement {
  public:
    ServerStatement(std::shared_ptr<ServerConnection> server, std::string_view sql);

    // Parameters are numbered from 1.
    void Bind(int index, std::optional<std::string> text);
    [[nodiscard]] int ParameterIndex(std::string_view name) const;
    void ClearBindings();

    bool Step();
    int Execute();
    void Reset() noexcept;

    [[nodiscard]] int ColumnCount();
    [[nodiscard]] std::string_view ColumnName(int column);
    [[nodiscard]] bool ColumnIsNull(int column) const;
    [[nodiscard]] std::string_view ColumnText(int column) const;
    [[nodiscard]] Variant ColumnValue(int column) const;
    [[nodiscard]] bool IsReadOnly() const noexcept { return readOnly_; }
    [[nodiscard]] const std::string& Sql() const noexcept { return sql_; }

  private:
    void Run();
    void RequireRow(int column) const;

    std::shared_ptr<ServerConnection> server_;
    std::vector<std::string> names_;  // filled while sql_ is made
    std::string sql_;
    PgParams params_;
    bool readOnly_ = true;
    int runs_ = 0;
    PgResult result_;
    int row_ = -1;
    bool fresh_ = false;  // run for its columns; the next Step reads its first row
};

}  // namespace morvax::db::detail
