// SPDX-License-Identifier: MIT
// An import run over a list of log files, in order, with running totals: what the import page
// does when "Importar" is pressed, without the window.
#pragma once

#include <string>
#include <vector>

#include "db/Database.h"
#include "import/CSendmailImporter.h"

namespace morvax {

class ImportProgress;
class UserPrompts;

struct ImportTotals {
    long long stored = 0;
    long long repeated = 0;
    long long failed = 0;   // complete messages the database did not take
    int filesImported = 0;  // files read to the end
    int filesFailed = 0;    // files that could not be opened, read or were not Sendmail logs
    long long undated = 0;  // new messages without a date
    long long unreadableLines = 0;  // Sendmail lines whose header matched no known layout
    int filesUnread = 0;            // files with Sendmail lines of which not one could be read
    bool stopped = false;           // a persistent database failure ended the run early
    std::vector<FileImportResult> files;
};

// Imports every file into `db`. Problems are told to the user through `prompts` (caption
// `applicationName`) and the run goes on with the next file, except a database failure that
// every later message would meet too (locked past the busy wait, read-only, full, I/O error):
// it is told once (StoppedText) and ends the run. Throws db::DbError only when the database
// cannot take messages at all (its tables are missing).
// The message of a run stopped by the database: the engine's reason, the database file, the
// log being imported and the messages of it not stored.
[[nodiscard]] std::string StoppedText(const std::string& database, const std::string& log,
                                      const FileImportResult& result);

[[nodiscard]] ImportTotals RunImport(const std::vector<std::string>& paths, db::Database& db,
                                     ImportProgress& progress, UserPrompts& prompts,
                                     const std::string& applicationName,
                                     LocalClock clock = SystemClock());

}  // namespace morvax
