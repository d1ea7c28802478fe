// SPDX-License-Identifier: MIT
// From a definition and its connections to a laid-out report, on read-only connections of the
// engine's own (one per distinct database).
#include "printengine/ReportBuilder.h"

#include <map>
#include <utility>

#include "db/Database.h"
#include "db/DbError.h"
#include "printengine/Layout.h"
#include "printengine/ReportData.h"

namespace morvax::printengine {

namespace {

class Connections {
  public:
    db::Database& For(const DataConnection& connection) {
        auto key = std::make_pair(connection.databasePath, connection.password);
        auto it = open_.find(key);
        if (it != open_.end()) {
            return it->second;
        }
        if (connection.databasePath.empty()) {
            throw ReportError("el reporte no tiene base de datos");
        }
        db::Database database;
        try {
            db::OpenOptions options;
            options.readOnly = true;
            database.Open(connection.databasePath, ";PWD=" + connection.password, options);
        } catch (const db::DbError& e) {
            throw ReportError("no se puede abrir la base de datos " + connection.databasePath +
                              ": " + e.description());
        }
        return open_.emplace(key, std::move(database)).first->second;
    }

  private:
    std::map<std::pair<std::string, std::string>, db::Database> open_;
};

}  // namespace

std::shared_ptr<const RenderedReport> BuildReport(
    const ReportDefinition& definition, const DataConnection& connection,
    const std::vector<std::optional<DataConnection>>& subreportConnections,
    const std::string& title, const DateTime& printedAt) {
    Connections connections;
    auto report = std::make_shared<RenderedReport>();
    report->title = title;
    report->definition = definition;

    db::Database& main = connections.For(connection);
    report->table = BuildTable(definition, FetchRows(main, definition));

    std::vector<ReportTable>& subTables = report->subreportTables;
    subTables.reserve(definition.subreports.size());
    for (std::size_t i = 0; i < definition.subreports.size(); ++i) {
        const DataConnection& sub = i < subreportConnections.size() && subreportConnections[i]
                                        ? *subreportConnections[i]
                                        : connection;
        const ReportDefinition& subDefinition = definition.subreports[i];
        subTables.push_back(
            BuildTable(subDefinition, FetchRows(connections.For(sub), subDefinition)));
    }

    LayoutInput input;
    input.printedAt = printedAt;
    if (definition.period) {
        input.period = ReadPeriod(main);
    }
    input.heading = &report->definition;
    for (bool before : {true, false}) {
        if (!before) {
            input.sections.push_back({&report->definition, &report->table, true});
        }
        for (std::size_t i = 0; i < definition.subreports.size(); ++i) {
            if (definition.subreports[i].placeBefore == before) {
                input.sections.push_back({&definition.subreports[i], &subTables[i], false});
            }
        }
    }
    report->document = LayoutReport(input);
    return report;
}

}  // namespace morvax::printengine
