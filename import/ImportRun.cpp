// SPDX-License-Identifier: MIT
// The per-file loop of an import run and its totals.
#include "import/ImportRun.h"

#include "import/ImportProgress.h"
#include "import/MessageStoreWriter.h"
#include "import/ShortenPath.h"
#include "resources/Texts.h"

namespace morvax {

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
    }
    progress.OnRunFinished();
    return totals;
}

}  // namespace morvax
