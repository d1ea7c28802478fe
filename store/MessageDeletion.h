// SPDX-License-Identifier: MIT
// Removing every message of a date range and compacting the database file afterwards, as the
// page "Eliminar mensajes..." does; the window only binds its pickers to DeleteMessagesModel.
#pragma once

#include <string>
#include <string_view>

#include "platform/ProgramInfo.h"
#include "store/DateRange.h"

namespace morvax {

class UserPrompts;

enum class DeletionOutcome {
    Refused,         // the final date-time is earlier than the initial one
    Cancelled,       // the user answered No
    NothingInRange,  // no message in the range: nothing deleted, no compaction
    Compacted,       // messages deleted, file compacted and open again
    DeleteFailed,    // the deletion failed; nothing deleted, no compaction
    CompactFailed,   // messages deleted, but the compaction or the reopen failed
};

// The range the page proposes: earliest to latest stored message (the current time on both ends
// without messages or after a database error, which is told with `applicationName` as caption).
[[nodiscard]] DateRange InitDeletionRange(db::Database& db, UserPrompts& prompts,
                                          std::string_view applicationName);

// The condition that selects the messages of `range`, both ends included:
// "WHERE ((emails.date) BETWEEN #initial# AND #final#)".
[[nodiscard]] std::string DeletionCondition(const DateRange& range);

// Deletes the `emails` rows of `range` from `db` and, when there were any, compacts the file
// (CompactAndReopen). A database error is told ("Error, Accediendo a la Base de Datos",
// caption "MORVAX"); the deletion is all or nothing.
DeletionOutcome DeleteMessagesInRange(db::Database& db, const DateRange& range,
                                      UserPrompts& prompts);

// Closes `db`, compacts its file in place (db::CompactInPlace: under the file's write lock, a
// compacted copy written to the file's path + "$$$" is renamed over it; a "$$$" left by an
// interrupted compaction is replaced) and opens it again with the same connect text. When the
// compaction fails (a full disk, the write lock held by another program past the busy
// timeout) the file is untouched and the connection stays closed. A failure of the compaction
// or of the reopen, or a connection that was not open, is told ("Error, Abriendo la Base de
// Datos\nDespués de eliminar mensajes", caption "MORVAX") and gives false. A server database
// is vacuumed instead.
bool CompactAndReopen(db::Database& db, UserPrompts& prompts);

// The state of the page "Eliminar mensajes...".
class DeleteMessagesModel {
  public:
    DeleteMessagesModel(db::Database& db, UserPrompts& prompts,
                        std::string applicationName = ApplicationName());

    // What the four pickers show and the user changes.
    DateRange range;

    // Page initialisation: proposes the range of the stored messages.
    void Initialize();
    // "Eliminar": refuses a reversed range, asks "Está seguro que desea proceder a eliminar los
    // mensajes" (Yes/No), then deletes and compacts. The page stays on Refused and Cancelled
    // and is hidden otherwise.
    DeletionOutcome RequestDeletion();

  private:
    db::Database& db_;
    UserPrompts& prompts_;
    std::string applicationName_;
};

}  // namespace morvax
