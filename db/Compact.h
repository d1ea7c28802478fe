// SPDX-License-Identifier: MIT
// Compaction: a compacted copy of a database file, written to a new file with the same key,
// and the compaction of a file in place under its write lock.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace morvax::db {

class Database;

// The locale text the program passes: English (United States) collation, code page 1252.
inline constexpr std::string_view CompactLocale = ";LANGID=0x0409;CP=1252;COUNTRY=0";

// Writes a compacted copy of `source` to `target`, keyed with the password of `connect`:
// every table, index, view and row, the AUTOINCREMENT counters and the schema's user_version.
// The copy has the owner (where the process may give it) and the mode of `source` and is
// synced before it takes the name `target`. `source` is only read. Throws DbError
// kDatabaseExists when `target` exists, and the open's errors for a bad source; on any
// failure no file is left at `target`. `locale` is accepted as given: the engine has one
// collation (text compares case-insensitively in ASCII).
void CompactDatabase(const std::filesystem::path& source, const std::filesystem::path& target,
                     std::string_view locale, std::string_view connect);

// The points CompactInPlace passes, in this order.
enum class CompactionStep {
    Locked,       // the write lock on the file is held; nothing written yet
    CopyStarted,  // the copy exists, empty, under its building name (BuildingPath of `copy`)
    CopyWritten,  // every row is in the copy, still under its building name
    CopyNamed,    // the complete copy is at `copy`, with the file's owner and mode
    Replaced,     // the copy has been renamed over the file and the folder synced; the lock
                  // is still held
};
// Test seam: called at each step as it is reached (a test kills the process there).
using CompactionObserver = std::function<void(CompactionStep)>;

// Compacts the database file at `path` in place. Takes the file's write lock first (waiting
// the engine's busy timeout for a writer of another connection or process), and holds it while
// the compacted copy is written to `copy` and renamed over `path` and the folder is synced.
// So a batch committed before the lock is in the copy, and a writer that waited for the lock
// finds the new file (Database::Begin); readers go on reading the old file meanwhile. A
// leftover at `copy` from an interrupted compaction is removed under the lock. Throws DbError:
// SQLITE_BUSY when the lock is not granted in time, the open's or CompactDatabase's errors;
// `path` is then as it was and no copy is left.
void CompactInPlace(const std::filesystem::path& path, const std::filesystem::path& copy,
                    std::string_view locale, std::string_view connect,
                    const CompactionObserver& observer = {});

// Removes what an interrupted compaction of `live`'s file may have left (`copy` and its file
// being built) and an interrupted build of that file itself. Only while the write lock can be
// had without waiting and `live` holds the file at its path: when a writer or a compaction is
// at work, nothing is removed (the next open tries again). Errors are ignored; `live` is left
// open without a transaction.
void ClearCompactionLeftovers(Database& live, const std::filesystem::path& copy) noexcept;

}  // namespace morvax::db
