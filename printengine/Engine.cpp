// SPDX-License-Identifier: MIT
// The engine behind the ordinals: a table of open jobs (reports and the sub-reports opened
// from them) with their tables' locations and log-ons and their window settings. Every export
// catches all failures and answers 0, keeping the reason for LastError.
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "printengine/Engine.h"
#include "printengine/EngineApi.h"
#include "printengine/ReportBuilder.h"
#include "printengine/ReportDefinition.h"

namespace morvax::printengine {

namespace {

// Implements the engine's C exports over one process-wide state: a map of open jobs keyed by
// 16-bit number, whether the engine is open, the installed window presenter and the text of the
// last failure. OpenJob loads a definition into a new job; OpenSubreport adds a child job that
// points into its parent's definition; the table settings and window calls only store values on a
// job. StartJob then resolves the database for the job and each opened child, builds the report
// through the presenter and records the window it got. Every failure goes through Fail, which
// stores the reason and yields 0, and Guarded turns thrown exceptions into that same result.
struct TableSettings {
    std::optional<std::string> location;
    std::optional<std::string> logOnDatabase;
    std::optional<std::string> password;
    bool propagate = false;
};

struct Job {
    // Number of the job this one was opened from; 0 marks a top-level report job.
    std::int16_t parent = 0;
    // Numbers of the sub-report jobs opened from this one; CloseJobTree closes them with it.
    std::vector<std::int16_t> children;
    // The report's definition; for a sub-report job, its own part of the parent's.
    std::shared_ptr<const ReportDefinition> definition;
    // Position of this job's part in the parent's sub-report list, or -1 for a top-level job;
    // StartJob uses it to file the child's connection.
    int subreportIndex = -1;
    TableSettings table;
    MpeWindowOptions options = DefaultWindowOptions();
    // Empty until OutputToWindow; StartJob then falls back to a default request titled with the
    // report's title.
    std::optional<WindowRequest> window;
    // Presenter id of the job's window, 0 until StartJob has shown one; ShowWindow needs it
    // non-zero.
    std::uint64_t shownWindow = 0;
};

struct EngineState {
    bool open = false;
    std::map<std::int16_t, Job> jobs;
    std::int16_t nextNumber = 1;
    WindowPresenter* presenter = nullptr;
    std::string lastError;
};

// Function-local static, built on first use, shared by every export.
EngineState& State() {
    static EngineState state;
    return state;
}

// Yields 0 so each export can return it directly, and keeps `why` for LastError until the next
// failure.
std::int16_t Fail(std::string why) {
    State().lastError = std::move(why);
    return 0;
}

Job* FindJob(std::int16_t number) {
    auto it = State().jobs.find(number);
    return it == State().jobs.end() ? nullptr : &it->second;
}

// The text of a fixed-width field: up to its first NUL, which must lie inside the field.
std::optional<std::string> FieldText(const char* field, std::size_t width) {
    // A field with no NUL in its `width` bytes counts as unterminated and yields nullopt, so no
    // read goes past the field.
    const void* end = std::memchr(field, '\0', width);
    if (end == nullptr) {
        return std::nullopt;
    }
    return std::string(field, static_cast<const char*>(end));
}

std::int16_t NewJob(Job job) {
    EngineState& state = State();
    // Numbers run 1 to 32767 and wrap back to 1, so 0 is never handed out; ones in use are
    // skipped. From nextNumber 32767, that number is tried and nextNumber becomes 1. After 32767
    // misses every number is taken.
    for (int tries = 0; tries < 32767; ++tries) {
        std::int16_t number = state.nextNumber;
        state.nextNumber = static_cast<std::int16_t>(number == 32767 ? 1 : number + 1);
        if (state.jobs.find(number) == state.jobs.end()) {
            state.jobs.emplace(number, std::move(job));
            return number;
        }
    }
    return Fail("demasiados trabajos abiertos");
}

void CloseJobTree(std::int16_t number) {
    Job* job = FindJob(number);
    if (job == nullptr) {
        return;
    }
    // Copied because each recursive call erases its number from this job's children.
    std::vector<std::int16_t> children = job->children;
    for (std::int16_t child : children) {
        CloseJobTree(child);
    }
    // Looked up again after the children are closed, before this job unlinks itself from its
    // parent and is erased.
    job = FindJob(number);
    if (job->parent != 0) {
        if (Job* parent = FindJob(job->parent)) {
            std::erase(parent->children, number);
        }
    }
    State().jobs.erase(number);
}

// The database a job reads: its own table settings, completed by its parent's.
std::optional<DataConnection> ConnectionOf(const Job& job, const Job* parent) {
    // The location set through SetTableLocation wins over the log-on's database name.
    std::optional<std::string> path = job.table.location;
    if (!path) {
        path = job.table.logOnDatabase;
    }
    std::optional<std::string> password = job.table.password;
    if (parent != nullptr) {
        if (!path) {
            // A job with no path of its own reads its parent's database, again location before
            // log-on name.
            path = parent->table.location ? parent->table.location : parent->table.logOnDatabase;
        }
        // The parent's password is inherited when its log-on was set to propagate, or when both
        // read the same location. Example: a child with no settings whose parent has location
        // "x.db" and password "p" gets x.db with p. A password set on the job itself, even an
        // empty one, is kept.
        if (!password && parent->table.propagate) {
            password = parent->table.password;
        }
        if (!password && path && parent->table.location == path) {
            password = parent->table.password;
        }
    }
    // Without a non-empty path there is no connection, and StartJob fails.
    if (!path || path->empty()) {
        return std::nullopt;
    }
    return DataConnection{*path, password.value_or(std::string())};
}

template <typename F>
std::int16_t Guarded(F&& body) {
    // Each exception becomes a 0 result with its message kept for LastError; none leaves the
    // export.
    try {
        return body();
    } catch (const std::exception& e) {
        return Fail(e.what());
    } catch (...) {
        return Fail("error interno del motor de reportes");
    }
}

// --- the exports -----------------------------------------------------------------------------

std::int16_t OpenEngine() {
    State().open = true;
    return 1;
}

// Only the jobs and the open flag are reset: windows already shown, the last error and the
// job-number counter stay.
void CloseEngine() {
    EngineState& state = State();
    state.jobs.clear();
    state.open = false;
}

std::int16_t OpenJob(const char* reportPath) {
    return Guarded([&]() -> std::int16_t {
        if (!State().open) {
            return Fail("el motor de reportes no está abierto");
        }
        if (reportPath == nullptr) {
            return Fail("falta el archivo del reporte");
        }
        Job job;
        job.definition = std::make_shared<const ReportDefinition>(LoadDefinition(reportPath));
        return NewJob(std::move(job));
    });
}

std::int16_t CloseJob(std::int16_t number) {
    // Any open job is accepted here, sub-report jobs included; CloseSubreport only accepts those.
    if (FindJob(number) == nullptr) {
        return Fail("trabajo desconocido");
    }
    CloseJobTree(number);
    return 1;
}

std::int16_t CloseSubreport(std::int16_t number) {
    Job* job = FindJob(number);
    if (job == nullptr || job->parent == 0) {
        return Fail("no es un subinforme abierto");
    }
    CloseJobTree(number);
    return 1;
}

std::int16_t SetTableLocation(std::int16_t number, std::int16_t table,
                              const MpeTableLocation* location) {
    Job* job = FindJob(number);
    // Only table 0 is accepted, and the block's size field must match exactly.
    if (job == nullptr || table != 0 || location == nullptr ||
        location->structSize != MPE_TABLE_LOCATION_SIZE) {
        return Fail("ubicación de tabla no válida");
    }
    std::optional<std::string> path = FieldText(location->location, sizeof location->location);
    if (!path) {
        return Fail("ubicación de tabla sin terminar");
    }
    job->table.location = std::move(path);
    return 1;
}

std::int16_t SetTableLogOn(std::int16_t number, std::int16_t table, const MpeTableLogOn* logOn,
                           std::int16_t propagate) {
    Job* job = FindJob(number);
    if (job == nullptr || table != 0 || logOn == nullptr ||
        logOn->structSize != MPE_TABLE_LOGON_SIZE) {
        return Fail("datos de conexión no válidos");
    }
    std::optional<std::string> database = FieldText(logOn->database, sizeof logOn->database);
    std::optional<std::string> password = FieldText(logOn->password, sizeof logOn->password);
    // Server and user are not used, but an unterminated one still rejects the whole block.
    if (!database || !password || !FieldText(logOn->server, sizeof logOn->server) ||
        !FieldText(logOn->user, sizeof logOn->user)) {
        return Fail("datos de conexión sin terminar");
    }
    // An empty database name keeps the one set by an earlier call, while the password and
    // propagate flag are always replaced.
    if (!database->empty()) {
        job->table.logOnDatabase = std::move(database);
    }
    job->table.password = std::move(password);
    job->table.propagate = propagate != 0;
    return 1;
}

std::int16_t CountSubreports(std::int16_t number, std::int16_t scope) {
    Job* job = FindJob(number);
    if (job == nullptr) {
        Fail("trabajo desconocido");
        // Unknown jobs give -1 rather than 0, since 0 is a valid count.
        return -1;
    }
    // Any scope but MPE_SCOPE_REPORT counts no sub-reports.
    if (scope != MPE_SCOPE_REPORT) {
        return 0;
    }
    return static_cast<std::int16_t>(job->definition->subreports.size());
}

std::int32_t SubreportHandle(std::int16_t number, std::int16_t scope, std::int16_t index) {
    Job* job = FindJob(number);
    if (job == nullptr || scope != MPE_SCOPE_REPORT || index < 0 ||
        static_cast<std::size_t>(index) >= job->definition->subreports.size()) {
        return Fail("subinforme desconocido");
    }
    // The job number goes in the high 16 bits and index + 1 in the low ones, so no valid handle is
    // 0. Job 3, index 0 gives 0x00030001.
    return (static_cast<std::int32_t>(number) << 16) | (index + 1);
}

std::int16_t DescribeSubreport(std::int16_t number, std::int32_t handle, MpeSubreportInfo* info) {
    Job* job = FindJob(number);
    // Decoding the handle: the low 16 bits minus 1 are the index, and the high bits must name this
    // same job.
    int index = (handle & 0xFFFF) - 1;
    if (job == nullptr || info == nullptr || info->structSize != MPE_SUBREPORT_INFO_SIZE ||
        (handle >> 16) != number || index < 0 ||
        static_cast<std::size_t>(index) >= job->definition->subreports.size()) {
        return Fail("subinforme desconocido");
    }
    const ReportDefinition& sub = job->definition->subreports[static_cast<std::size_t>(index)];
    std::memset(info->name, 0, sizeof info->name);
    // The name is cut to 127 bytes so the zeroed last byte always ends it.
    std::memcpy(info->name, sub.name.data(), std::min(sub.name.size(), sizeof info->name - 1));
    info->placement = sub.placeBefore ? 1 : 0;
    // Each sub-report reads one table.
    info->tableCount = 1;
    return 1;
}

std::int16_t OpenSubreport(std::int16_t number, const char* name) {
    return Guarded([&]() -> std::int16_t {
        Job* parent = FindJob(number);
        if (parent == nullptr || name == nullptr) {
            return Fail("trabajo desconocido");
        }
        const auto& subreports = parent->definition->subreports;
        for (std::size_t i = 0; i < subreports.size(); ++i) {
            // The first sub-report with this exact name is opened; opening it again makes another
            // job.
            if (subreports[i].name == name) {
                Job job;
                job.parent = number;
                // Shares the parent's definition, so the sub-report's part outlives neither.
                job.definition =
                    std::shared_ptr<const ReportDefinition>(parent->definition, &subreports[i]);
                job.subreportIndex = static_cast<int>(i);
                std::int16_t child = NewJob(std::move(job));
                if (child != 0) {
                    // The parent is looked up again before the new child's number is added to its
                    // list.
                    FindJob(number)->children.push_back(child);
                }
                return child;
            }
        }
        return Fail(std::string("el reporte no tiene el subinforme ") + name);
    });
}

std::int16_t SetWindowOptions(std::int16_t number, const MpeWindowOptions* options) {
    Job* job = FindJob(number);
    if (job == nullptr || options == nullptr || options->structSize != MPE_WINDOW_OPTIONS_SIZE) {
        return Fail("opciones de ventana no válidas");
    }
    // The whole block is copied, reserved fields included.
    job->options = *options;
    return 1;
}

std::int16_t OutputToWindow(std::int16_t number, const char* title, std::int32_t left,
                            std::int32_t top, std::int32_t width, std::int32_t height,
                            std::uint32_t style, std::uintptr_t parentWindow) {
    return Guarded([&]() -> std::int16_t {
        Job* job = FindJob(number);
        if (job == nullptr) {
            return Fail("trabajo desconocido");
        }
        WindowRequest request;
        // A null title becomes empty. Calling again replaces the previous request, which is used
        // only at StartJob.
        request.title = title != nullptr ? title : "";
        request.left = left;
        request.top = top;
        request.width = width;
        request.height = height;
        request.style = style;
        request.parentWindow = parentWindow;
        job->window = std::move(request);
        return 1;
    });
}

// `wait` is not read; the call always returns once the output is done or has failed.
std::int16_t StartJob(std::int16_t number, std::int16_t /*wait*/) {
    return Guarded([&]() -> std::int16_t {
        Job* job = FindJob(number);
        if (job == nullptr) {
            return Fail("trabajo desconocido");
        }
        const Job* parent = job->parent != 0 ? FindJob(job->parent) : nullptr;
        std::optional<DataConnection> connection = ConnectionOf(*job, parent);
        if (!connection) {
            return Fail("el reporte no tiene base de datos");
        }
        std::vector<std::optional<DataConnection>> subConnections(
            job->definition->subreports.size());
        // Only sub-reports opened as child jobs get a connection; the rest stay nullopt. Two
        // children for the same sub-report: the later one in the list wins.
        for (std::int16_t childNumber : job->children) {
            const Job* child = FindJob(childNumber);
            if (child != nullptr && child->subreportIndex >= 0) {
                subConnections[static_cast<std::size_t>(child->subreportIndex)] =
                    ConnectionOf(*child, job);
            }
        }
        WindowRequest request = job->window.value_or(WindowRequest{});
        if (!job->window) {
            request.title = job->definition->title;
        }
        // The window options are taken at start, so SetWindowOptions afterwards has no effect on
        // this window.
        request.options = job->options;

        WindowPresenter* presenter = State().presenter;
        if (presenter == nullptr) {
            return Fail("este programa no puede mostrar ventanas de reportes");
        }
        // The work captures copies of the definition and the connections, so it does not depend on
        // the job still existing while it runs.
        std::shared_ptr<const RenderedReport> report = presenter->Prepare(
            request.title, [definition = *job->definition, connection = *connection, subConnections,
                            title = request.title](const std::atomic<bool>& stop) {
                return BuildReport(definition, connection, subConnections, title, DateTime::Now(),
                                   &stop);
            });
        if (!report) {
            // Stopped by the user: nothing to show and nothing to tell.
            return 1;
        }
        std::uint64_t window = presenter->Present(std::move(report), request);
        if (window == 0) {
            return Fail("no se pudo abrir la ventana del reporte");
        }
        // The job may have been closed from inside the window's event handling.
        if (Job* still = FindJob(number)) {
            // The id is kept only for a job that is still open.
            still->shownWindow = window;
        }
        return 1;
    });
}

std::int16_t ShowWindow(std::int16_t number, std::int16_t activate) {
    Job* job = FindJob(number);
    // Needs a window from a successful StartJob and a presenter that is still installed.
    if (job == nullptr || job->shownWindow == 0 || State().presenter == nullptr) {
        return Fail("el trabajo no tiene ventana");
    }
    State().presenter->Raise(job->shownWindow, activate != 0);
    return 1;
}

// The export table entry for `function`, which must have the ordinal's signature exactly.
template <typename Signature>
MpeFunction Export(Signature function) {
    // The caller casts the entry back to the signature its ordinal names before calling it.
    return reinterpret_cast<MpeFunction>(function);
}

}  // namespace

MpeWindowOptions DefaultWindowOptions() {
    // Group list, actual size and print-at-once stay 0, and so off.
    MpeWindowOptions options{};
    options.structSize = MPE_WINDOW_OPTIONS_SIZE;
    options.printButton = 1;
    options.exportButtons = 1;
    options.zoomControl = 1;
    options.pageNavigation = 1;
    options.closeButton = 1;
    options.statusBar = 1;
    return options;
}

std::shared_ptr<const RenderedReport> WindowPresenter::Prepare(const std::string&,
                                                               const ReportWork& work) {
    // A stop flag that is never set: the base presenter runs the work on the calling thread, so it
    // cannot be stopped here.
    std::atomic<bool> never{false};
    return work(never);
}

void SetWindowPresenter(WindowPresenter* presenter) {
    // Not owned; the pointer must stay valid until it is replaced or removed with nullptr.
    State().presenter = presenter;
}

std::string LastError() {
    return State().lastError;
}

}  // namespace morvax::printengine

extern "C" const MpeExport* mpe_exports(size_t* count) {
    using namespace morvax::printengine;
    // A function-local static, so the table and the pointer returned both live until the program
    // ends.
    static const MpeExport kExports[] = {
        {MPE_ORD_OPEN_ENGINE, Export<MpeOpenEngineFn>(&OpenEngine)},
        {MPE_ORD_CLOSE_ENGINE, Export<MpeCloseEngineFn>(&CloseEngine)},
        {MPE_ORD_OPEN_JOB, Export<MpeOpenJobFn>(&OpenJob)},
        {MPE_ORD_CLOSE_JOB, Export<MpeCloseJobFn>(&CloseJob)},
        {MPE_ORD_START_JOB, Export<MpeStartJobFn>(&StartJob)},
        {MPE_ORD_OUTPUT_TO_WINDOW, Export<MpeOutputToWindowFn>(&OutputToWindow)},
        {MPE_ORD_SET_TABLE_LOGON, Export<MpeSetTableLogOnFn>(&SetTableLogOn)},
        {MPE_ORD_SET_TABLE_LOCATION, Export<MpeSetTableLocationFn>(&SetTableLocation)},
        {MPE_ORD_SHOW_WINDOW, Export<MpeShowWindowFn>(&ShowWindow)},
        {MPE_ORD_COUNT_SUBREPORTS, Export<MpeCountSubreportsFn>(&CountSubreports)},
        {MPE_ORD_SUBREPORT_HANDLE, Export<MpeSubreportHandleFn>(&SubreportHandle)},
        {MPE_ORD_DESCRIBE_SUBREPORT, Export<MpeDescribeSubreportFn>(&DescribeSubreport)},
        {MPE_ORD_OPEN_SUBREPORT, Export<MpeOpenSubreportFn>(&OpenSubreport)},
        {MPE_ORD_CLOSE_SUBREPORT, Export<MpeCloseSubreportFn>(&CloseSubreport)},
        {MPE_ORD_SET_WINDOW_OPTIONS, Export<MpeSetWindowOptionsFn>(&SetWindowOptions)},
    };
    // A null `count` is allowed; only the table is returned then.
    if (count != nullptr) {
        *count = sizeof kExports / sizeof kExports[0];
    }
    return kExports;
}
