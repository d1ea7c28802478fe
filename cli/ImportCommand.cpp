// SPDX-License-Identifier: MIT
// morvax-cli import FILE...: the import run of the import page, on the terminal.
#include <unistd.h>

#include <cstdio>

#include "cli/CliProgress.h"
#include "cli/Commands.h"
#include "db/DatabaseLocation.h"
#include "db/DbError.h"
#include "import/ImportRun.h"
#include "platform/ProgramInfo.h"
#include "platform/UserPrompts.h"

namespace morvax::cli {

int RunImportCommand(const GlobalOptions& global, const std::vector<std::string>& args) {
    std::vector<std::string> files;
    for (const std::string& a : args) {
        if (a == "--help") {
            std::puts("Uso: morvax-cli [--db FICHERO] import FICHERO...");
            return kExitOk;
        }
        files.push_back(a);
    }
    if (files.empty()) {
        std::fputs(
            "Error: indique al menos una bitácora a importar\n"
            "Uso: morvax-cli [--db FICHERO] import FICHERO...\n",
            stderr);
        return kExitUsage;
    }
    if (!OpenDatabaseFor(global)) {
        return kExitDatabase;
    }
    CliProgress progress(::isatty(STDERR_FILENO) != 0);
    StderrPrompts prompts;
    try {
        const ImportTotals totals =
            RunImport(files, DatabaseConnection, progress, prompts, ApplicationName());
        DatabaseConnection.Close();
        return totals.filesFailed == 0 && totals.failed == 0 ? kExitOk : kExitFailed;
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "Error, Accediendo a la Base de Datos: %s\n", e.description().c_str());
        DatabaseConnection.Close();
        return kExitFailed;
    }
}

}  // namespace morvax::cli
