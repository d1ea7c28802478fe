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
    for (const std::string& path : paths) {
        progress.OnFileStarted(std::string(texts::kImportingCaption) + ShortenPath(path));
        CSendmailImporter importer(path, progress, prompts, writer, applicationName, clock);
        const FileImportResult result = importer.ImportFile();
        totals.stored += result.stored;
        totals.repeated += result.repeated;
        totals.failed += result.failed;
        ++(result.imported ? totals.filesImported : totals.filesFailed);
        totals.files.push_back(result);
        progress.OnFileFinished(totals.stored, totals.repeated);
    }
    progress.OnRunFinished();
    return totals;
}

}  // namespace morvax
