// SPDX-License-Identifier: MIT
// morvax-cli: the program's core without a window, for scripts and cron. Global options stand
// before the command, as in git:  morvax-cli [--db FILE] COMMAND ...
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Commands.h"

namespace {

// This text goes to stdout for --help, and to stderr when no command is given or the command is
// unknown.
constexpr const char* kUsage =
    "Uso: morvax-cli [--db FICHERO|URI] ORDEN [ARGUMENTOS]\n"
    "\n"
    "Analiza bitácoras de Sendmail y guarda los mensajes en la base de datos de MORVAX.\n"
    "\n"
    "Opciones globales:\n"
    "  --db FICHERO    base de datos a usar (por omisión, la registrada por el programa)\n"
    "  --db URI        base de datos compartida de un servidor PostgreSQL\n"
    "                  (postgresql://usuario@servidor:puerto/base; la contraseña, mejor en\n"
    "                  ~/.pgpass o PGPASSWORD)\n"
    "  --help          muestra esta ayuda\n"
    "  --version       muestra la versión\n"
    "\n"
    "Órdenes:\n"
    "  import FICHERO...   importa bitácoras de Sendmail, en el orden dado («-»: la\n"
    "                      entrada estándar)\n"
    "  import --journal [DIRECTORIO] [--since FECHA] [--until FECHA]\n"
    "                      importa las entradas de Sendmail del diario de systemd\n"
    "                      (morvax-cli import --help)\n"
    "  local-domains [--set DOMINIO... | --clear]\n"
    "                      lista los dominios locales, los sustituye o vacía la lista\n"
    "  report TIPO [OPCIONES]\n"
    "                      prepara un reporte como su página y escribe sus filas en CSV\n"
    "                      (morvax-cli report --help)\n"
    "  delete --from FECHA --to FECHA [--yes]\n"
    "                      elimina los mensajes del rango y compacta la base de datos\n"
    "  init                crea las tablas de MORVAX en una base de datos vacía del\n"
    "                      servidor (o un fichero nuevo)\n"
    "  copy-from FICHERO   copia los mensajes y dominios locales de un fichero a la base\n"
    "                      de datos del servidor\n"
    "\n"
    "Estado de salida: 0 si todo se hizo; 1 si algún fichero o mensaje no se pudo importar\n"
    "o la orden no se completó; 2 si los argumentos no son válidos; 3 si no se puede abrir\n"
    "la base de datos.\n";

}  // namespace

int main(int argc, char** argv) {
    // The program name is dropped, so args holds only the user's words.
    std::vector<std::string> args(argv + 1, argv + argc);
    morvax::cli::GlobalOptions global;
    std::size_t i = 0;
    // Global options are read only up to the first other word, which becomes the command.
    // Everything after the command is passed on untouched, even --db or --help. For example,
    // "morvax-cli report --help" reaches RunReportCommand with rest {"--help"}. A repeated --db
    // keeps the last value.
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A help flag before the command exits with status 0 at once, even if later words are
        // invalid.
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            // Adjacent string literals are joined, so MORVAX_VERSION must be defined as a string
            // literal at build time.
            std::puts("morvax-cli (MORVAX - Bitácoras SENDMAIL) versión " MORVAX_VERSION);
            return 0;
        }
        if (a == "--db") {
            // A trailing --db with no value is a usage error, status 2.
            if (i + 1 >= args.size()) {
                std::fputs("Error: falta el fichero de base de datos tras --db\n", stderr);
                return morvax::cli::kExitUsage;
            }
            // The pre-increment consumes the value, which is taken verbatim even if it starts with
            // "--".
            global.databaseFile = args[++i];
            continue;
        }
        // rfind at position 0 is a prefix test. "--db=x.mdb" yields "x.mdb", and "--db=" sets an
        // empty string rather than leaving databaseFile unset.
        if (a.rfind("--db=", 0) == 0) {
            global.databaseFile = a.substr(5);
            continue;
        }
        // Any other word, including an unknown option such as "--foo", ends the scan and is then
        // rejected below as an unknown command.
        break;
    }
    if (i >= args.size()) {
        std::fputs(kUsage, stderr);
        return morvax::cli::kExitUsage;
    }
    const std::string command = args[i];
    // For args {"--db", "x", "import", "a.log"}, the loop stops at i = 2, so command is "import"
    // and rest is {"a.log"}.
    const std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
    if (command == "import") {
        return morvax::cli::RunImportCommand(global, rest);
    }
    if (command == "local-domains") {
        return morvax::cli::RunLocalDomainsCommand(global, rest);
    }
    if (command == "report") {
        return morvax::cli::RunReportCommand(global, rest);
    }
    if (command == "delete") {
        return morvax::cli::RunDeleteCommand(global, rest);
    }
    if (command == "init") {
        return morvax::cli::RunInitCommand(global, rest);
    }
    if (command == "copy-from") {
        return morvax::cli::RunCopyFromCommand(global, rest);
    }
    // The unknown word is echoed, followed by the full usage text, and the exit status is 2.
    std::fprintf(stderr, "Error: orden desconocida \"%s\"\n\n%s", command.c_str(), kUsage);
    return morvax::cli::kExitUsage;
}
