// SPDX-License-Identifier: MIT
// The per-file loop of an import run and its totals.
#include "import/ImportRun.h"

#include "db/server/ServerLocation.h"

#include "import/ImportProgress.h"
#include "import/MessageStoreWriter.h"
#include "import/ShortenPath.h"
#include "platform/UserPrompts.h"
#include "resources/Texts.h"

namespace morvax {

std::string StoppedText(const std::string& database, const std::string& log,
                        const FileImportResult& result) {
    std::string text(texts::kDatabaseAccessError);
    text += "\n";
    text += database;
    text += ": ";
    text += result.stopReason;
    text += "\n";
    text += texts::kImportStoppedAt;
    text += " ";
    text += log;
    text += ". ";
    text += texts::kMessagesNotStored;
    text += " ";
    text += std::to_string(result.failed);
    return text;
}

ImportTotals RunImport(const std::vector<std::string>& paths, db::Database& db,
                       ImportProgress& progress, UserPrompts& prompts,
                       const std::string& applicationName, LocalClock clock) {
    ImportTotals totals;
    MessageStoreWriter writer(db);
    // Files of one run are one log cut by rotation: a message whose lines straddle two files
    // completes in the second and counts there.
    CSendmailImporter::PendingTable pending;
    for (const std::string& path : paths) {
        progress.OnFileStarted(std::string(texts::kImportingCaption) + ShortenPath(path));
        CSendmailImporter importer(path, progress, prompts, writer, applicationName, clock);
        importer.AdoptPending(std::move(pending));
        const FileImportResult result = importer.ImportFile();
        pending = importer.ReleasePending();
        totals.stored += result.stored;
        totals.repeated += result.repeated;
        totals.failed += result.failed;
        totals.undated += result.undated;
        totals.unreadableLines += result.headers.unreadable;
        if (result.headers.unreadable > 0 && result.headers.read == 0) {
            ++totals.filesUnread;
        }
        ++(result.imported ? totals.filesImported : totals.filesFailed);
        totals.files.push_back(result);
        progress.OnFileFinished(totals.stored, totals.repeated);
        if (result.stopped) {
            // Told once, with the engine's reason and the file: the database will take no more.
            totals.stopped = true;
            prompts.Show(StoppedText(db::MaskedLocation(db.Path().string()), path, result),
                         applicationName, PromptIcon::Error);
            break;
        }
    }
    progress.OnRunFinished();
    return totals;
}

}  // namespace morvax
