// SPDX-License-Identifier: MIT
// Compaction through sqlcipher_export into a new keyed file, and its replacing of the live
// file under that file's write lock.
#include "db/Compact.h"

#include <system_error>

#include "db/Database.h"
#include "db/DbError.h"
#include "db/FileOps.h"
#include "db/Statement.h"
#include "db/Transaction.h"

namespace morvax::db {

namespace fs = std::filesystem;

namespace {

void Notify(const CompactionObserver& observer, CompactionStep step) {
    if (observer) {
        observer(step);
    }
}

void WriteCompactedCopy(const fs::path& source, const fs::path& target, std::string_view connect,
                        const CompactionObserver& observer) {
    std::error_code ec;
    if (fs::exists(target, ec) || ec) {
        throw DbError(kDatabaseExists, "the file already exists: " + target.string());
    }
    Database db;
    db.Open(source, connect);
    fs::path building = detail::BuildingPath(target);
    detail::RemoveDatabaseFiles(building);
    try {
        std::int64_t userVersion = 0;
        {
            Statement version(db, "PRAGMA user_version");
            version.Step();
            userVersion = version.ColumnInt(0);
        }
        // Created empty first: ATTACH takes the source connection's open flags, which never
        // include creating a file.
        Database::Create(building, connect).Close();
        Notify(observer, CompactionStep::CopyStarted);
        {
            Statement attach(db, "ATTACH DATABASE ?1 AS compacted KEY ?2");
            attach.BindText(1, building.string()).BindText(2, PasswordFromConnect(connect));
            attach.Execute();
        }
        // Rebuilds every object and copies every row, sqlite_sequence included, into fresh
        // pages; the user_version header field is not part of the export.
        db.ExecuteNative("SELECT sqlcipher_export('compacted')");
        db.ExecuteNative("PRAGMA compacted.user_version = " + std::to_string(userVersion));
        db.ExecuteNative("DETACH DATABASE compacted");
        db.Close();
        Notify(observer, CompactionStep::CopyWritten);
        // The copy is made by whoever deletes messages (root, from cron) but replaces a file
        // that may belong to someone else and be readable by its owner only.
        detail::CopyOwnerAndMode(source, building);
        detail::MoveIntoPlace(building, target);
    } catch (...) {
        db.Close();
        detail::RemoveDatabaseFiles(building);
        throw;
    }
}

}  // namespace

void CompactDatabase(const fs::path& source, const fs::path& target,
                     [[maybe_unused]] std::string_view locale, std::string_view connect) {
    WriteCompactedCopy(source, target, connect, {});
}

void CompactInPlace(const fs::path& path, const fs::path& copy,
                    [[maybe_unused]] std::string_view locale, std::string_view connect,
                    const CompactionObserver& observer) {
    Database live;
    live.Open(path, connect);
    // The write lock (RESERVED): other writers wait, readers do not, and the copy is read
    // through a second connection of this process, which the lock lets in. Begin also moves to
    // the file of a compaction that finished while this one waited for the lock. The lock is
    // only released when `locked` goes, after the rename; nothing is written through it.
    Transaction locked(live);
    // No other compaction of this file can be running now: whatever is at `copy` was left by
    // one that was interrupted.
    detail::RemoveDatabaseFiles(copy);
    detail::RemoveDatabaseFiles(detail::BuildingPath(copy));
    Notify(observer, CompactionStep::Locked);
    WriteCompactedCopy(path, copy, connect, observer);
    Notify(observer, CompactionStep::CopyNamed);
    try {
        detail::ReplaceFile(copy, path);
    } catch (...) {
        std::error_code ec;
        if (fs::exists(path, ec)) {
            detail::RemoveDatabaseFiles(copy);
        }
        throw;
    }
    Notify(observer, CompactionStep::Replaced);
}

void ClearCompactionLeftovers(Database& live, const fs::path& copy) noexcept {
    try {
        if (!live.IsOpen() || !live.TryBegin()) {
            return;
        }
        // The lock is on the file now at the path (TryBegin followed it there), and no
        // compaction of it can be running.
        detail::RemoveDatabaseFiles(copy);
        detail::RemoveDatabaseFiles(detail::BuildingPath(copy));
        detail::RemoveDatabaseFiles(detail::BuildingPath(live.Path()));
        live.Rollback();
    } catch (...) {
        live.Rollback();  // a tidy-up only: the next open tries again
    }
}

}  // namespace morvax::db
