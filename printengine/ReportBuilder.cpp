// SPDX-License-Identifier: MIT
// From a definition and its connections to a laid-out report, on read-only connections of the
// engine's own (one per distinct database).
#include "printengine/ReportBuilder.h"

#include <algorithm>
#include <future>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "db/Database.h"
#include "db/DbError.h"
#include "db/server/ServerLocation.h"
#include "printengine/Layout.h"
#include "printengine/ReportData.h"

namespace morvax::printengine {

namespace {

// Caches the databases opened during one BuildReport call, keyed by path and password, so sections
// pointing at the same database share one read-only connection that lives until the call returns.
class Connections {
  public:
    db::Database& For(const DataConnection& connection) {
        auto key = std::make_pair(connection.databasePath, connection.password);
        auto it = open_.find(key);
        if (it != open_.end()) {
            return it->second;
        }
        // An empty path is never stored in open_, so reaching it with an empty path always throws
        // here.
        if (connection.databasePath.empty()) {
            throw ReportError("el reporte no tiene base de datos");
        }
        db::Database database;
        try {
            db::OpenOptions options;
            options.readOnly = true;
            // The password travels as a ";PWD=" connect suffix, the same form RenderToFile's
            // request describes.
            database.Open(connection.databasePath, ";PWD=" + connection.password, options);
            // The report plan reads each table once, so a page cache helps only SQLite's
            // plans for the views; 32 MB serves them (a larger one made them slower and the
            // process a quarter of a gigabyte bigger). Grouping sorts in memory.
            if (!database.IsServer()) {
                database.ExecuteNative("PRAGMA cache_size = -32768; PRAGMA temp_store = MEMORY;");
            }
        } catch (const db::DbError& e) {
            throw ReportError("no se puede abrir la base de datos " +
                              db::MaskedLocation(connection.databasePath) + ": " + e.description());
        }
        // References returned earlier stay valid, because inserting into a std::map does not move
        // existing nodes.
        return open_.emplace(key, std::move(database)).first->second;
    }

  private:
    std::map<std::pair<std::string, std::string>, db::Database> open_;
};

}  // namespace

std::shared_ptr<const RenderedReport> BuildReport(
    const ReportDefinition& definition, const DataConnection& connection,
    const std::vector<std::optional<DataConnection>>& subreportConnections,
    const std::string& title, const DateTime& printedAt, const std::atomic<bool>* stop,
    BuildScope scope) {
    // Called between steps, so a set flag is noticed only at the next check, never during a fetch
    // or table build.
    auto checkStop = [stop] {
        if (stop != nullptr && stop->load()) {
            throw ReportStopped();
        }
    };
    checkStop();
    Connections connections;
    auto report = std::make_shared<RenderedReport>();
    report->title = title;
    report->definition = definition;

    // Sections that read the same source of the same database share one read of it.
    std::vector<const ReportDefinition*> sections{&definition};
    std::vector<const DataConnection*> sources{&connection};
    const std::size_t subreportCount =
        scope == BuildScope::TableOnly ? 0 : definition.subreports.size();
    for (std::size_t i = 0; i < subreportCount; ++i) {
        sections.push_back(&definition.subreports[i]);
        // A sub-report without an entry, or with an empty optional, reads through the main
        // connection: with two sub-reports and a one-element vector holding a value, sub-report 0
        // uses its own connection and sub-report 1 the main one.
        sources.push_back(i < subreportConnections.size() && subreportConnections[i]
                              ? &*subreportConnections[i]
                              : &connection);
    }
    using ReadKey = std::tuple<std::string, std::string, std::string, std::vector<std::string>>;
    auto keyOf = [&](std::size_t s) {
        return ReadKey{sources[s]->databasePath, sources[s]->password, sections[s]->source.object,
                       sections[s]->source.orderBy};
    };
    // This pass must finish before any fetch, because one read serves every section with its key.
    // For example, main fields [a,b] and a sub-report's [b,c] on the same key fetch [a,b,c] once.
    std::map<ReadKey, std::vector<std::string>> fields;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        std::vector<std::string>& all = fields[keyOf(s)];
        for (const std::string& field : sections[s]->FieldsUsed()) {
            if (std::find(all.begin(), all.end(), field) == all.end()) {
                all.push_back(field);
            }
        }
    }
    std::map<ReadKey, std::shared_ptr<const RowSet>> reads;
    std::vector<std::shared_ptr<const RowSet>> rowsOf;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        ReadKey key = keyOf(s);
        auto it = reads.find(key);
        if (it == reads.end()) {
            // FetchSharedRows runs once per distinct key, with a stop check after each read.
            it = reads
                     .emplace(key, FetchSharedRows(connections.For(*sources[s]),
                                                   sections[s]->source, fields[key]))
                     .first;
            checkStop();
        }
        rowsOf.push_back(it->second);
    }
    report->rowsRead = std::chrono::steady_clock::now();
    // The tables only read their rows: the subreports' are built beside the main one's.
    std::vector<std::future<ReportTable>> subreportBuilds;
    for (std::size_t s = 1; s < sections.size(); ++s) {
        // The lambdas capture sections and rowsOf by reference; each future is waited on by get
        // below, while both vectors still exist.
        subreportBuilds.push_back(std::async(std::launch::async, [&sections, &rowsOf, s] {
            return BuildTable(*sections[s], rowsOf[s]);
        }));
    }
    report->table = BuildTable(*sections[0], rowsOf[0]);
    for (std::future<ReportTable>& build : subreportBuilds) {
        // Calling get in order keeps subreportTables in the definition's order, and an exception
        // from a sub-report build is rethrown here.
        report->subreportTables.push_back(build.get());
    }
    checkStop();
    if (scope == BuildScope::TableOnly) {
        return report;
    }
    std::vector<ReportTable>& subTables = report->subreportTables;
    db::Database& main = connections.For(connection);

    LayoutInput input;
    input.printedAt = printedAt;
    if (definition.period) {
        // The period is always read from the main database, whatever the sub-reports' connections
        // are.
        input.period = ReadPeriod(main);
    }
    input.heading = &report->definition;
    // Sub-reports placed before come first, then the main table, then the rest: sub-reports [A
    // before, B after, C before] give A, C, main, B.
    for (bool before : {true, false}) {
        if (!before) {
            input.sections.push_back({&report->definition, &report->table, true});
        }
        for (std::size_t i = 0; i < definition.subreports.size(); ++i) {
            // The layout outlives the caller's definition: it points into the report's copy.
            const ReportDefinition& sub = report->definition.subreports[i];
            if (sub.placeBefore == before) {
                input.sections.push_back({&sub, &subTables[i], false});
            }
        }
    }
    checkStop();
    // The layout is built last, from sections that point into report's own definition and tables.
    report->layout = std::make_unique<ReportLayout>(std::move(input));
    return report;
}

}  // namespace morvax::printengine
