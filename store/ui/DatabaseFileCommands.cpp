// SPDX-License-Identifier: MIT
// Change of database file and copy of the current one, around the process-wide connection.
#include "store/ui/DatabaseFileCommands.h"

#include <filesystem>
#include <system_error>

#include "db/DbError.h"
#include "db/FileOps.h"
#include "db/server/ServerLocation.h"
#include "platform/UserPrompts.h"
#include "resources/Texts.h"
#include "store/ConnectString.h"
#include "store/DatabaseLocation.h"

namespace morvax {

namespace {

// Opens `path` on the connection; true when it is open afterwards.
bool TryOpen(const std::string& path) {
    try {
        DatabaseConnection.Open(path, ConnectString);
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

void TellError(UserPrompts& prompts, std::string_view text) {
    prompts.Show(text, texts::kMorvax, PromptIcon::Error);
}

}  // namespace

bool ChangeDatabaseLocation(const std::string& newPath, UserPrompts& prompts,
                            RegistryStore& registry, std::string_view title) {
    if (DatabaseConnection.IsOpen()) {
        DatabaseConnection.Close();
    }
    if (TryOpen(newPath)) {
        databasePath = newPath;
        WriteDatabasePath(title, registry);
        return true;
    }
    TellError(prompts, texts::kNewDatabaseOpenError);
    if (!TryOpen(databasePath)) {
        TellError(prompts, texts::kReopenCurrentError);
    }
    return false;
}

bool MakeDatabaseCopy(const std::string& target, UserPrompts& prompts) {
    if (db::IsServerLocation(databasePath)) {
        TellError(prompts, texts::kServerCopyRefused);
        return false;
    }
    if (DatabaseConnection.IsOpen()) {
        DatabaseConnection.Close();
    }
    std::error_code ec;
    bool copied = std::filesystem::copy_file(databasePath, target,
                                             std::filesystem::copy_options::overwrite_existing, ec);
    if (copied && !ec) {
        // The copy is as private as the file (owner and mode), and on disk before it is
        // reported made.
        try {
            db::detail::CopyOwnerAndMode(databasePath, target);
        } catch (const db::DbError&) {
            copied = false;
        }
    }
    if (!copied || ec) {
        TellError(prompts, texts::kCopyError);
    }
    if (!TryOpen(databasePath)) {
        TellError(prompts, texts::kReopenAfterCopyError);
    }
    return copied && !ec;
}

}  // namespace morvax
