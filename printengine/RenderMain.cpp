// SPDX-License-Identifier: MIT
// morvax-render --db FILE [--title TEXT] REPORT OUTPUT — renders one report file against a
// database as it stands (its named queries as the last request left them) to PDF, PNG or CSV.
// For sample pages, benchmarks and scripts; the program's users go through morvax-cli.
#include <cstdio>
#include <string>
#include <string_view>

#include "db/Database.h"
#include "printengine/RenderToFile.h"
#include "printengine/ReportDefinition.h"
#include "store/ConnectString.h"

int main(int argc, char** argv) {
    morvax::printengine::FileReportRequest request;
    request.password = morvax::db::PasswordFromConnect(morvax::ConnectString);
    std::string positional[2];
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if ((arg == "--db" || arg == "--title" || arg == "--dpi") && i + 1 < argc) {
            std::string value = argv[++i];
            if (arg == "--db") {
                request.databasePath = value;
            } else if (arg == "--title") {
                request.title = value;
            } else {
                request.pngDpi = std::stod(value);
            }
        } else if (count < 2 && !arg.starts_with("--")) {
            positional[count++] = std::string(arg);
        } else {
            count = 3;
            break;
        }
    }
    if (count != 2 || request.databasePath.empty()) {
        std::fprintf(stderr,
                     "Uso: morvax-render --db ARCHIVO [--title TEXTO] [--dpi N] REPORTE SALIDA\n"
                     "SALIDA: .pdf, .png (una por página) o .csv\n");
        return 2;
    }
    request.reportFile = positional[0];
    request.output = positional[1];
    try {
        for (const auto& file : morvax::printengine::RenderReportToFile(request)) {
            std::printf("%s\n", file.string().c_str());
        }
    } catch (const morvax::printengine::ReportError& e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
        return 1;
    }
    return 0;
}
