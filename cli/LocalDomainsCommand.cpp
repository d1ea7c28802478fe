// SPDX-License-Identifier: MIT
// morvax-cli local-domains [--set DOMAIN... | --clear]: lists the local domains, or replaces
// them as "Aceptar" on the page "Definir dominios locales ..." does.
#include <cstdio>

#include "cli/Commands.h"
#include "platform/UserPrompts.h"
#include "store/DatabaseLocation.h"
#include "store/LocalDomains.h"

namespace morvax::cli {

namespace {
constexpr const char* kLocalDomainsUsage =
    "Uso: morvax-cli [--db FICHERO] local-domains [--set DOMINIO... | --clear]\n"
    "Sin opciones lista los dominios locales, uno por línea; --set los sustituye por los dados\n"
    "y --clear deja la lista vacía.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "Error: %s\n%s", message.c_str(), kLocalDomainsUsage);
    return kExitUsage;
}
}  // namespace

int RunLocalDomainsCommand(const GlobalOptions& global, const std::vector<std::string>& args) {
    bool set = false;
    bool clear = false;
    std::vector<std::string> domains;
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(kLocalDomainsUsage, stdout);
            return kExitOk;
        }
        if (!set && !clear && a == "--set") {
            set = true;
            continue;
        }
        if (!set && !clear && a == "--clear") {
            clear = true;
            continue;
        }
        if (!set) {
            return UsageError("argumento inesperado \"" + a + "\"");
        }
        // An empty domain would make every host local (each report matches a host by the
        // domain's suffix), and none begins with '-': that is an option in the wrong place.
        if (a.empty() || a.front() == '-') {
            return UsageError("dominio no válido \"" + a + "\"");
        }
        domains.push_back(a);
    }
    if (set && domains.empty()) {
        // A script whose list of domains came out empty must not wipe the table; emptying it
        // is asked for by name.
        return UsageError("--set necesita al menos un dominio; para vaciar la lista use --clear");
    }
    if (!OpenDatabaseFor(global)) {
        return kExitDatabase;
    }
    StderrPrompts prompts;
    LocalDomainsModel model(DatabaseConnection, prompts);
    int status = kExitOk;
    if (set || clear) {
        model.List().Clear();
        for (std::string& domain : domains) {
            model.List().Append(std::move(domain));
        }
        if (!model.SaveLocalDomains()) {
            status = kExitFailed;
        }
    } else {
        model.LoadLocalDomains();
        for (const std::string& domain : model.List().Entries()) {
            std::printf("%s\n", domain.c_str());
        }
    }
    DatabaseConnection.Close();
    return status;
}

}  // namespace morvax::cli
