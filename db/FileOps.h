// SPDX-License-Identifier: MIT
// Internal: building a database file beside its final name and moving it there only when it
// is complete, so a failure never leaves a half-written file under that name; giving a copy
// its original's owner and mode; making renames durable.
#pragma once

#include <filesystem>

namespace morvax::db::detail {

// A temporary name next to `target` for the file being built.
[[nodiscard]] std::filesystem::path BuildingPath(const std::filesystem::path& target);

// Gives `from` the name `to`, never replacing a file there: throws DbError kDatabaseExists
// when `to` exists, SQLITE_IOERR when the move fails.
void MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives `from` the name `to` in one rename, replacing the file there, and syncs the folder so
// the new name survives a power cut. Throws DbError SQLITE_IOERR when the rename fails (`to`
// is then untouched) or the folder cannot be synced (the rename is then done).
void ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives `copy` the owner, group and permission bits of `original` and syncs it. The owner is
// given where the process may: a user who is not root cannot give a file away, and the copy
// then stays theirs (and the group where they may not set it either). Throws DbError
// SQLITE_IOERR when `original` cannot be read, the mode cannot be set or the sync fails.
void CopyOwnerAndMode(const std::filesystem::path& original, const std::filesystem::path& copy);

// Removes a database file and its rollback journal; errors are ignored.
void RemoveDatabaseFiles(const std::filesystem::path& path) noexcept;

}  // namespace morvax::db::detail
