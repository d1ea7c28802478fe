// SPDX-License-Identifier: MIT
// Opening the database for a command, as the program does at start.
#include <cstdio>

#include "cli/Commands.h"
#include "db/DbError.h"
#include "db/server/ServerLocation.h"
#include "platform/ProgramInfo.h"
#include "platform/RegistryStore.h"
#include "store/ConnectString.h"
#include "store/DatabaseLocation.h"

namespace morvax::cli {

bool OpenDatabaseFor(const GlobalOptions& global) {
    if (global.databaseFile) {
        // --db overrides the registry, and its text is used exactly as given.
        databasePath = *global.databaseFile;
    } else {
        RegistryStore registry = RegistryStore::FromEnvironment();
        // Otherwise databasePath is filled from the registry store, with the program folder passed
        // along.
        ReadDatabasePath("MORVAX - Bitácoras SENDMAIL", registry, ProgramFolder());
    }
    if (OpenDatabase()) {
        return true;
    }
    // Open once more only to tell why.
    std::string reason;
    try {
        // A separate probe opens the same path and ConnectString only to capture the DbError's
        // description. If the probe opens after all, reason stays empty and no ": " is printed.
        db::Database probe;
        probe.Open(databasePath, ConnectString);
    } catch (const db::DbError& e) {
        reason = e.description();
    }
    std::fprintf(stderr,
                 "Error, Abriendo Base de Datos \"%s\".\nRevise si la base de datos se encuentra "
                 "en la ubicación especificada o si tiene los permisos necesarios para acceder a "
                 "ella%s%s\n",
                 db::MaskedLocation(databasePath).c_str(), reason.empty() ? "" : ": ",
                 reason.c_str());
    return false;
}

}  // namespace morvax::cli
