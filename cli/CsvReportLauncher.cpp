// SPDX-License-Identifier: MIT
// Reports as CSV on the command line.
#include "cli/CsvReportLauncher.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "db/DatabaseLocation.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/VariantToText.h"
#include "printengine/CsvExport.h"

namespace morvax::cli {

namespace {

struct ReportSource {
    std::string_view reportFile;
    std::string_view source;
};

// What each report definition reads: the named query its page rewrites, or, for the list of
// international domains, the table itself.
constexpr ReportSource kSources[] = {
    {"dominios.rpt", "domains"},
    {"Mensajes Enviados por Dominio.rpt", "MensajesPorDominios"},
    {"Mensajes Recibidos por Dominio.rpt", "MensajesPorDominios"},
    {"Mensajes Enviados por Paises.rpt", "MensajesPorPaises"},
    {"Mensajes Recibidos por Paises.rpt", "MensajesPorPaises"},
    {"Mensajes Enviados por Usuarios.rpt", "MensajesPorUsuarios"},
    {"Mensajes Recibidos por Usuarios.rpt", "MensajesPorUsuarios"},
    {"Mensajes Enviados por Usuarios a Dominios.rpt", "MensajesDeUsuariosPorDominios"},
    {"Mensajes Recibidos por Usuarios de Dominios.rpt", "MensajesDeUsuariosPorDominios"},
    {"Mensajes Enviados por Usuarios a Paises.rpt", "MensajesDeUsuariosPorPaises"},
    {"Mensajes Recibidos por Usuarios de Paises.rpt", "MensajesDeUsuariosPorPaises"},
};

void WriteRow(std::ostream& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out << ',';
        }
        out << CsvField(fields[i]);
    }
    out << '\n';
}

}  // namespace

std::optional<std::string_view> ReportDataSource(std::string_view reportFile) {
    for (const ReportSource& entry : kSources) {
        if (entry.reportFile == reportFile) {
            return entry.source;
        }
    }
    return std::nullopt;
}

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void CsvReportLauncher::ShowReport(std::string_view reportFile, std::string_view, int) {
    succeeded_ = false;
    rows_ = 0;
    const auto source = ReportDataSource(reportFile);
    if (!source) {
        std::fprintf(stderr, "Error abriendo reporte \"%.*s\"\n",
                     static_cast<int>(reportFile.size()), reportFile.data());
        return;
    }
    std::ofstream file;
    if (!outputFile_.empty()) {
        file.open(outputFile_, std::ios::binary | std::ios::trunc);
        if (!file) {
            std::fprintf(stderr, "Error: no se puede escribir el fichero \"%s\"\n",
                         outputFile_.c_str());
            return;
        }
    }
    std::ostream& out = outputFile_.empty() ? std::cout : file;
    try {
        db::Recordset rows = db::Recordset::OpenTable(DatabaseConnection, *source);
        std::vector<std::string> fields;
        for (int i = 0; i < rows.FieldCount(); ++i) {
            fields.push_back(printengine::SpreadsheetText(rows.FieldName(i)));
        }
        WriteRow(out, fields);
        while (!rows.IsEOF()) {
            for (int i = 0; i < rows.FieldCount(); ++i) {
                const db::Variant value = rows.GetField(rows.FieldName(i));
                fields[static_cast<std::size_t>(i)] =
                    std::holds_alternative<std::string>(value)
                        ? printengine::SpreadsheetText(std::get<std::string>(value))
                        : VariantToText(value);
            }
            WriteRow(out, fields);
            ++rows_;
            rows.MoveNext();
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "Error mostrando reporte: %s\n", e.description().c_str());
        return;
    }
    out.flush();
    if (!out) {
        std::fprintf(stderr, "Error: no se pudo escribir el reporte completo\n");
        return;
    }
    succeeded_ = true;
}

}  // namespace morvax::cli
