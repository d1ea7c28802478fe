// SPDX-License-Identifier: MIT
// Internal: building a database file beside its final name and moving it there only when it
// is complete, so a failure never leaves a half-written file under that name.
#pragma once

#include <filesystem>

namespace morvax::db::detail {

// A temporary name next to `target` for the file being built.
[[nodiscard]] std::filesystem::path BuildingPath(const std::filesystem::path& target);

// Gives `from` the name `to`, never replacing a file there: throws DbError kDatabaseExists
// when `to` exists, SQLITE_IOERR when the move fails.
void MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a database file and its rollback journal; errors are ignored.
void RemoveDatabaseFiles(const std::filesystem::path& path) noexcept;

}  // namespace morvax::db::detail
