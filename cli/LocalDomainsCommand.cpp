// SPDX-License-Identifier: MIT
// morvax-cli local-domains [--set DOMAIN...]: lists the local domains, or replaces them as
// "Aceptar" on the page "Definir dominios locales ..." does.
#include <cstdio>

#include "cli/Commands.h"
#include "db/DatabaseLocation.h"
#include "db/LocalDomains.h"
#include "platform/UserPrompts.h"

namespace morvax::cli {

namespace {
constexpr const char* kLocalDomainsUsage =
    "Uso: morvax-cli [--db FICHERO] local-domains [--set DOMINIO...]\n"
    "Sin opciones lista los dominios locales, uno por línea; --set los sustituye por los dados\n"
    "(sin ninguno, la lista queda vacía).\n";
}

int RunLocalDomainsCommand(const GlobalOptions& global, const std::vector<std::string>& args) {
    bool set = false;
    std::vector<std::string> domains;
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(kLocalDomainsUsage, stdout);
            return kExitOk;
        }
        if (!set && a == "--set") {
            set = true;
            continue;
        }
        if (!set) {
            std::fprintf(stderr, "Error: argumento inesperado \"%s\"\n%s", a.c_str(),
                         kLocalDomainsUsage);
            return kExitUsage;
        }
        domains.push_back(a);
    }
    if (!OpenDatabaseFor(global)) {
        return kExitDatabase;
    }
    StderrPrompts prompts;
    LocalDomainsModel model(prompts);
    int status = kExitOk;
    if (set) {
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
