// SPDX-License-Identifier: MIT
// mkdb OUTPUT — writes the message database as supplied with the program: the complete schema,
// the domain names and the named report queries, keyed with the program's password. It never
// replaces an existing file, which may hold a user's data.
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "db/DbError.h"
#include "store/ConnectString.h"
#include "store/Schema.h"

namespace {
constexpr const char* kUsage =
    "Uso: mkdb ARCHIVO\n"
    "Crea la base de datos de MORVAX tal como se entrega (esquema, nombres de dominio y\n"
    "consultas de los reportes). Nunca sobrescribe un archivo existente.\n";
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string_view argument = argv[1];
    if (argument == "--help" || argument == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // mkdb knows no options; a file whose name begins with "-" is given as ./-x.
    if (argument.empty() || argument.front() == '-') {
        std::fprintf(stderr, "mkdb: argumento no válido \"%s\"\n%s", argv[1], kUsage);
        return 2;
    }
    std::filesystem::path output = argv[1];
    std::error_code ec;
    if (std::filesystem::exists(output, ec) || ec) {
        std::fprintf(stderr, "mkdb: el archivo \"%s\" ya existe; no se sobrescribe.\n",
                     output.string().c_str());
        return 1;
    }
    try {
        morvax::store::CreateDatabaseFile(output, morvax::ConnectString);
    } catch (const morvax::db::DbError& error) {
        std::fprintf(stderr, "mkdb: no se pudo crear la base de datos \"%s\": %s (código %d)\n",
                     output.string().c_str(), error.description().c_str(), error.code());
        return 1;
    }
    std::printf("Base de datos creada: %s\n", output.string().c_str());
    return 0;
}
