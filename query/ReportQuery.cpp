// SPDX-License-Identifier: MIT
// The report plan from a named query to its rows: the statement's shape, the scans, the
// matches of each distinct text, the join and grouping, the order; and how the plan is used
// and counted.
#include "query/ReportQuery.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <mutex>
#include <new>

#include "db/DbError.h"
#include "db/Statement.h"
#include "db/jet/JetLike.h"
#include "db/jet/QueryDefs.h"
#include "query/GroupNames.h"
#include "query/Grouping.h"
#include "query/Matching.h"
#include "query/NoCase.h"
#include "query/Order.h"
#include "query/Scan.h"

namespace morvax::query {

using db::Database;
using db::DbError;
using db::GetQuerySql;
using db::JetLikeSuffixMatch;
using db::kItemNotFound;
using db::Statement;

namespace {

FieldSet NeededFields(const ReportShape& plan, const std::vector<OutColumn>& columns) {
    FieldSet needed{};
    auto use = [&needed](const ColumnRef& ref) {
        if (ref.join < 0) {
            needed[static_cast<int>(ref.field)] = true;
        }
    };
    for (const OutColumn& column : columns) {
        use(column.ref);
    }
    for (const Join& join : plan.joins) {
        needed[static_cast<int>(join.field)] = true;
    }
    for (const ColumnRef& ref : plan.groupBy) {
        use(ref);
    }
    for (const OrderKey& key : plan.orderBy) {
        use(key.ref);
    }
    return needed;
}

std::shared_ptr<ReportRows::Data> Run(Database& db, std::string_view name, std::string_view jetSql,
                                      const ReportShape& plan,
                                      const std::vector<std::string>& orderBy) {
    if (plan.groupBy.size() > kMaxGroupColumns) {
        throw NotCovered{};
    }
    const SqlitePlan sqlite = plan.Grouped() ? ReadSqlitePlan(db, jetSql) : SqlitePlan{};
    auto data = std::make_shared<ReportRows::Data>();
    data->columns = ResultColumns(db, name, plan, data->names);
    std::vector<SortKey> keys;
    for (const std::string& field : orderBy) {
        auto found =
            std::find_if(data->names.begin(), data->names.end(),
                         [&](const std::string& n) { return db::detail::EqualsNoCase(n, field); });
        if (found == data->names.end()) {
            throw NotCovered{};  // SQLite names the missing column
        }
        const OutColumn& out = data->columns[found - data->names.begin()];
        SortKey key;
        if (out.kind == ItemKind::Column) {
            key.ref = out.ref;
        } else {
            key.column = static_cast<int>(found - data->names.begin());
        }
        keys.push_back(key);
    }
    for (const OrderKey& order : plan.orderBy) {
        keys.push_back(SortKey{-1, order.ref, order.descending});
    }
    FieldSet needed = NeededFields(plan, data->columns);
    if (plan.Grouped() && sqlite.order == ScanOrder::MessagesByDate) {
        needed[static_cast<int>(MessageField::Date)] = true;
    }
    for (const Join& join : plan.joins) {
        data->lookups.push_back(ReadLookup(db, join.table));
    }
    FieldSet ranked{};
    for (const ColumnRef& ref : plan.groupBy) {
        if (ref.join < 0) {
            ranked[static_cast<int>(ref.field)] = true;
        }
    }
    for (const SortKey& key : keys) {
        if (key.column < 0 && key.ref.join < 0 && IsTextField(key.ref.field)) {
            ranked[static_cast<int>(key.ref.field)] = true;
        }
    }
    {
        // Each page is read once: a small cache serves the scan, and the memory goes to its
        // rows. The caller's cache comes back for SQLite's own plans.
        const std::optional<double> cacheSize = NumberOfQuery(db, "PRAGMA cache_size");
        struct RestoreCache {
            Database& db;
            std::optional<double> size;
            ~RestoreCache() {
                if (size) {
                    try {
                        db.ExecuteNative("PRAGMA cache_size = " +
                                         std::to_string(static_cast<long long>(*size)));
                    } catch (const DbError&) {  // a smaller cache is slower, not wrong
                    }
                }
            }
        } restore{db, cacheSize};
        db.ExecuteNative("PRAGMA cache_size = -2000");
        ScanBothTables(db, plan, needed, ranked, data->messages, data->recipients);
    }
    // Each table was read once: the pages in the connection's cache serve no one now, and the
    // join and the sort need the memory.
    db.ExecuteNative("PRAGMA shrink_memory");
    ReturnFreedMemory();
    std::vector<MatchLists> matches;
    for (std::size_t j = 0; j < plan.joins.size(); ++j) {
        matches.push_back(
            MatchJoin(plan.joins[j], data->PoolOf(plan.joins[j].field), data->lookups[j]));
    }
    if (plan.Grouped()) {
        OrderMatchesAsSqlite(plan, sqlite, matches, data->lookups);
    }
    JoinAndGroup(plan, matches, sqlite.order, *data);
    assert(data->counts.size() == (plan.Grouped() ? data->rows.size() * data->countItems : 0));
    OrderRows(*data, keys);
    assert(data->order.size() == data->rows.size());
    ReturnFreedMemory();
    return data;
}

bool PlanEnabled() {
    return ReportPlanMode() != PlanMode::Off;
}

std::mutex countsMutex;
PlanCounts counts;

void CountRead() {
    const std::lock_guard lock(countsMutex);
    ++counts.read;
}

// The statement `name` goes to SQLite for `reason`: counted, and an error in mode Strict.
void LeaveToSqlite(std::string_view name, const std::string& reason) {
    {
        const std::lock_guard lock(countsMutex);
        ++counts.leftToSqlite;
        counts.lastReason = std::string(name) + ": " + reason;
    }
    if (ReportPlanMode() == PlanMode::Strict) {
        throw DbError(SQLITE_ERROR, "el plan propio de los reportes no leyó \"" +
                                        std::string(name) + "\" (" + reason + ")");
    }
}

// What `read` gives for the statement `name`, counted as read by the plan; nullopt, counted as
// left to SQLite, when it throws what the plan does not cover, a failure or a lack of memory
// (SQLite then reports the failure when it reads the view).
template <typename Read>
auto ReadThroughPlan(std::string_view name, Read read) -> decltype(read()) {
    std::string reason;
    try {
        auto result = read();
        if (result) {
            CountRead();
        }
        return result;
    } catch (const NotCovered& e) {
        reason = e.why;
    } catch (const DbError& e) {
        reason = e.description();
    } catch (const std::bad_alloc&) {
        reason = kNoMemory;
    }
    LeaveToSqlite(name, reason);
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<Variant>> ReadLocalUsers(Database& db, std::string_view jetSql) {
    // A server runs the views itself.
    if (!PlanEnabled() || !db.IsOpen() || db.IsServer()) {
        return std::nullopt;
    }
    return ReadThroughPlan(jetSql, [&]() -> std::optional<std::vector<Variant>> {
        std::optional<LocalUsersShape> plan = ParseLocalUsersShape(jetSql);
        if (!plan) {
            throw NotCovered{kOtherShape};
        }
        const LookupRows locals = ReadLookup(db, LookupTable::LocalDomains);
        // SQLite walks the table in rowid order and each row's local domains; DISTINCT keeps
        // the first value of each NOCASE class, NULL included.
        Statement scan(db,
                       "SELECT " + plan->column + ", " + plan->hostColumn + " FROM " + plan->table);
        sqlite3_stmt* s = scan.Handle();
        TextPool hosts;
        std::vector<std::int8_t> hostIsLocal(1, 0);  // by host id: -1 not worked out yet
        TextPool users;                              // every value met in a local row
        TextPool seen;                               // folded values listed so far
        std::string folded;
        bool nullListed = false;
        std::vector<Variant> values;
        while (scan.Step()) {
            const std::uint32_t host = InternColumn(s, 1, hosts);
            if (host >= hostIsLocal.size()) {
                hostIsLocal.resize(host + 1, -1);
            }
            if (hostIsLocal[host] < 0) {
                const bool local =
                    std::any_of(locals.columns[0].begin(), locals.columns[0].end(),
                                [&](const std::optional<std::string>& domain) {
                                    return domain && JetLikeSuffixMatch(*domain, hosts.Text(host));
                                });
                hostIsLocal[host] = local ? 1 : 0;
            }
            if (hostIsLocal[host] == 0) {
                continue;
            }
            switch (sqlite3_column_type(s, 0)) {
                case SQLITE_NULL:
                    if (!nullListed) {
                        values.emplace_back();
                        nullListed = true;
                    }
                    break;
                case SQLITE_TEXT: {
                    const std::string_view text = TextOfColumn(s, 0);
                    const std::size_t known = users.Size();
                    if (users.Intern(text) < known) {
                        break;  // this very text was met before
                    }
                    FoldInto(folded, text);
                    const std::size_t before = seen.Size();
                    if (seen.Intern(folded) == before) {
                        values.emplace_back(std::string(text));
                    }
                    break;
                }
                default:
                    throw NotCovered{};
            }
        }
        return values;
    });
}

PlanMode ReportPlanMode() {
    const char* setting = std::getenv("MORVAX_DIRECT_QUERIES");
    if (setting == nullptr) {
        return PlanMode::On;
    }
    const std::string_view value(setting);
    return value == "0" ? PlanMode::Off : value == "strict" ? PlanMode::Strict : PlanMode::On;
}

PlanCounts ReportPlanStatistics() {
    const std::lock_guard lock(countsMutex);
    return counts;
}

std::optional<ReportRows> ReadReportQuery(Database& db, std::string_view name,
                                          const std::vector<std::string>& orderBy) {
    // A server runs the views itself.
    if (!PlanEnabled() || !db.IsOpen() || db.IsServer()) {
        return std::nullopt;
    }
    return ReadThroughPlan(name, [&]() -> std::optional<ReportRows> {
        std::string jetSql;
        try {
            jetSql = GetQuerySql(db, name);
        } catch (const DbError& e) {
            if (e.code() == kItemNotFound) {
                return std::nullopt;  // a table, not a named query: SQLite reads it
            }
            throw;
        }
        std::optional<ReportShape> plan = ParseReportShape(jetSql);
        if (!plan) {
            throw NotCovered{kOtherShape};
        }
        return ReportRows(Run(db, name, jetSql, *plan, orderBy));
    });
}

}  // namespace morvax::query
