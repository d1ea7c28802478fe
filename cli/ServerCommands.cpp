// SPDX-License-Identifier: MIT
// morvax-cli --db URI init: makes the message tables in an empty database (a server's, or a
// new file). morvax-cli --db URI copy-from FILE: moves a desktop file's messages up to a
// shared database.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "cli/Commands.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/server/ServerLocation.h"
#include "import/DatabaseCopy.h"
#include "store/ConnectString.h"
#include "store/DatabaseLocation.h"
#include "store/Schema.h"
#include "store/ServerSchema.h"

namespace morvax::cli {

namespace {

constexpr const char* kInitUsage =
    "Uso: morvax-cli --db FICHERO|URI init\n"
    "Crea las tablas, los índices, los países y las consultas de MORVAX en una base de datos\n"
    "vacía de un servidor PostgreSQL (postgresql://usuario@servidor/base), o un fichero nuevo.\n"
    "Una base de datos que ya las tiene no se cambia.\n";

constexpr const char* kCopyUsage =
    "Uso: morvax-cli --db URI copy-from FICHERO.mdb\n"
    "Copia los mensajes, sus destinatarios y los dominios locales de un fichero de MORVAX a la\n"
    "base de datos compartida del servidor. Los mensajes que ya estén en ella no se copian otra\n"
    "vez, así que la orden puede repetirse.\n";

// Every argument is scanned, so a help flag anywhere wins over every other check. For example,
// "init extra -h" prints the usage text and exits with kExitOk.
bool WantsHelp(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            return true;
        }
    }
    return false;
}

// This text names the database in messages: the --db value passed through db::MaskedLocation, or
// an empty string when no --db was given.
std::string DatabaseText(const GlobalOptions& global) {
    return global.databaseFile ? db::MaskedLocation(*global.databaseFile) : std::string();
}

}  // namespace

int RunInitCommand(const GlobalOptions& global, const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        std::fputs(kInitUsage, stdout);
        return kExitOk;
    }
    // When both checks fail, an argument is present, so "argumento inesperado" is reported rather
    // than the missing --db.
    if (!args.empty() || !global.databaseFile) {
        std::fprintf(stderr, "Error: %s\n%s",
                     args.empty() ? "init necesita --db" : "argumento inesperado", kInitUsage);
        return kExitUsage;
    }
    const std::string& location = *global.databaseFile;
    try {
        // A location that is not a server location is treated as a file path. If anything already
        // exists there, it is left as it is and the exit status is still kExitOk, so running init
        // again is harmless. If the existence check itself errors, std::filesystem::exists returns
        // false and creation goes ahead.
        if (!db::IsServerLocation(location)) {
            std::error_code ec;
            if (std::filesystem::exists(location, ec)) {
                std::fprintf(stderr, "El fichero \"%s\" ya existe; no se cambió nada.\n",
                             location.c_str());
                return kExitOk;
            }
            store::CreateDatabaseFile(location, ConnectString);
            std::printf("Base de datos creada: %s\n", location.c_str());
            return kExitOk;
        }
        db::Database server;
        server.Open(location, ConnectString);
        // Finding the tables already present makes init a no-op that still exits with kExitOk, so
        // CreateSchema only runs on a database without them.
        if (store::HasServerSchema(server)) {
            std::fprintf(stderr,
                         "La base de datos %s ya tiene las tablas de MORVAX; no se cambió nada.\n",
                         DatabaseText(global).c_str());
            return kExitOk;
        }
        store::CreateSchema(server);
        std::printf("Tablas de MORVAX creadas en %s\n", DatabaseText(global).c_str());
        return kExitOk;
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "Error, creando la base de datos %s: %s\n",
                     DatabaseText(global).c_str(), e.description().c_str());
        // SQLITE_CANTOPEN maps to kExitDatabase and every other DbError maps to kExitFailed.
        // Exceptions of other types are not caught here.
        return e.code() == SQLITE_CANTOPEN ? kExitDatabase : kExitFailed;
    }
}

int RunCopyFromCommand(const GlobalOptions& global, const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        std::fputs(kCopyUsage, stdout);
        return kExitOk;
    }
    // copy-from needs exactly one source file and a --db that is a server location. A wrong
    // argument count is reported before a missing or non-server --db.
    if (args.size() != 1 || !global.databaseFile || !db::IsServerLocation(*global.databaseFile)) {
        std::fprintf(stderr, "Error: %s\n%s",
                     args.size() != 1 ? "copy-from necesita un fichero"
                                      : "copy-from copia a un servidor: --db postgresql://...",
                     kCopyUsage);
        return kExitUsage;
    }
    // The source file is opened read-only before the server. A bad file is therefore reported
    // under its own name with kExitDatabase, before OpenDatabaseFor is reached.
    db::Database file;
    try {
        db::OpenOptions options;
        options.readOnly = true;
        file.Open(args[0], ConnectString, options);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "Error, Abriendo Base de Datos \"%s\": %s\n", args[0].c_str(),
                     e.description().c_str());
        return kExitDatabase;
    }
    // On failure this returns kExitDatabase without printing anything here.
    if (!OpenDatabaseFor(global)) {
        return kExitDatabase;
    }
    // Progress is drawn only on a terminal. Each "\r" rewrites the same line, and the newline
    // after the copy ends it, so redirected stderr gets no progress lines.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    try {
        CopyTotals totals = CopyMessages(file, DatabaseConnection, [terminal](long long read) {
            if (terminal) {
                std::fprintf(stderr, "\rMensajes leídos: %lld", read);
            }
        });
        if (terminal) {
            std::fputc('\n', stderr);
        }
        std::printf(
            "Mensajes copiados: %lld\nMensajes repetidos: %lld\n"
            "Dominios locales añadidos: %lld\n",
            totals.copied, totals.repeated, totals.localDomainsAdded);
        return kExitOk;
    } catch (const db::DbError& e) {
        // The leading newline ends a progress line left open by the callback. The exit status is
        // kExitFailed, separate from a usage or open error.
        std::fprintf(stderr,
                     "\nError, copiando a %s: %s\nLo copiado queda guardado; la orden "
                     "puede repetirse para copiar el resto.\n",
                     DatabaseText(global).c_str(), e.description().c_str());
        return kExitFailed;
    }
}

}  // namespace morvax::cli
