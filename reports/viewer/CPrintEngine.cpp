// SPDX-License-Identifier: MIT
// Binding the engine's ordinals and keeping its jobs: registration on open, closing children
// before their parent, each job closed exactly once.
#include "reports/viewer/CPrintEngine.h"

#include <algorithm>
#include <new>

#include "reports/viewer/CPrintJob.h"

namespace morvax {

namespace {

// The scan returns the first entry with the ordinal and a non-null function. An entry with the
// ordinal but a null function is skipped, and a later duplicate can still bind. When nothing
// matches, `target` is left unchanged.
template <typename Signature>
bool BindOne(std::span<const MpeExport> exports, std::uint16_t ordinal, Signature& target) {
    for (const MpeExport& entry : exports) {
        if (entry.ordinal == ordinal && entry.function != nullptr) {
            target = reinterpret_cast<Signature>(entry.function);
            return true;
        }
    }
    return false;
}

}  // namespace

bool BindPrintEngine(std::span<const MpeExport> exports, PrintEngineFunctions& f) {
    PrintEngineFunctions bound;
    // The `&` evaluates every lookup even after one fails. Since everything binds into the local
    // `bound`, `f` receives all fifteen functions or none.
    bool ok = BindOne(exports, MPE_ORD_OPEN_ENGINE, bound.openEngine) &
              BindOne(exports, MPE_ORD_CLOSE_ENGINE, bound.closeEngine) &
              BindOne(exports, MPE_ORD_OPEN_JOB, bound.openJob) &
              BindOne(exports, MPE_ORD_CLOSE_JOB, bound.closeJob) &
              BindOne(exports, MPE_ORD_START_JOB, bound.startJob) &
              BindOne(exports, MPE_ORD_OUTPUT_TO_WINDOW, bound.outputToWindow) &
              BindOne(exports, MPE_ORD_SET_TABLE_LOGON, bound.setTableLogOn) &
              BindOne(exports, MPE_ORD_SET_TABLE_LOCATION, bound.setTableLocation) &
              BindOne(exports, MPE_ORD_SHOW_WINDOW, bound.showWindow) &
              BindOne(exports, MPE_ORD_COUNT_SUBREPORTS, bound.countSubreports) &
              BindOne(exports, MPE_ORD_SUBREPORT_HANDLE, bound.subreportHandle) &
              BindOne(exports, MPE_ORD_DESCRIBE_SUBREPORT, bound.describeSubreport) &
              BindOne(exports, MPE_ORD_OPEN_SUBREPORT, bound.openSubreport) &
              BindOne(exports, MPE_ORD_CLOSE_SUBREPORT, bound.closeSubreport) &
              BindOne(exports, MPE_ORD_SET_WINDOW_OPTIONS, bound.setWindowOptions);
    if (ok) {
        f = bound;
    }
    return ok;
}

std::span<const MpeExport> BuiltInPrintEngine() {
    std::size_t count = 0;
    const MpeExport* exports = mpe_exports(&count);
    return {exports, count};
}

// functions_ is declared before bound_, so it is already constructed when this initialiser writes
// into it.
CPrintEngine::CPrintEngine(std::span<const MpeExport> exports)
    : bound_(BindPrintEngine(exports, functions_)) {}

CPrintEngine::~CPrintEngine() {
    Close();
}

// A second call while open does not call ordinal 6 again, and an unbound engine stays closed.
bool CPrintEngine::Open() {
    if (bound_ && !open_) {
        open_ = functions_.openEngine() != 0;
    }
    return open_;
}

void CPrintEngine::Close() {
    if (!open_) {
        return;
    }
    // CloseJob removes the front job from jobs_, so each pass closes a different job until the
    // list is empty.
    while (!jobs_.empty()) {
        CloseJob(*jobs_.front());
    }
    functions_.closeEngine();
    open_ = false;
}

std::shared_ptr<CPrintJob> CPrintEngine::OpenJob(const std::string& reportPath) {
    if (!bound_) {
        return nullptr;
    }
    // The engine answers 0 for a report it could not open.
    std::int16_t number = functions_.openJob(reportPath.c_str());
    if (number == 0) {
        return nullptr;
    }
    try {
        // Either make_shared or push_back can throw. In both cases the engine's job is closed so
        // that no number stays open without an object.
        auto job = std::make_shared<CPrintJob>(number, nullptr);
        jobs_.push_back(job);
        return job;
    } catch (const std::bad_alloc&) {
        functions_.closeJob(number);
        return nullptr;
    }
}

std::shared_ptr<CPrintJob> CPrintEngine::OpenSubreport(CPrintJob& parent, const std::string& name) {
    std::int16_t number = functions_.openSubreport(parent.Number(), name.c_str());
    if (number == 0) {
        return nullptr;
    }
    try {
        auto job = std::make_shared<CPrintJob>(number, &parent);
        parent.children_.push_back(job);
        return job;
    } catch (const std::bad_alloc&) {
        functions_.closeSubreport(number);
        return nullptr;
    }
}

// Children close depth-first before their parent, each removed from this job's children_ by its
// own call.
void CPrintEngine::CloseJob(CPrintJob& job) {
    while (!job.children_.empty()) {
        CloseJob(*job.children_.front());
    }
    std::int16_t number = job.number_;
    auto& list = job.parent_ != nullptr ? job.parent_->children_ : jobs_;
    // Keeps the object alive until the call below, whoever else let go of it.
    std::shared_ptr<CPrintJob> keep;
    // keep is declared before the search, so it is destroyed only at the end of the function,
    // after ordinal 10 has run.
    auto it = std::find_if(list.begin(), list.end(),
                           [&job](const std::shared_ptr<CPrintJob>& p) { return p.get() == &job; });
    // A job closed a second time is no longer in its list, so the engine is not called twice for
    // the same number.
    if (it == list.end()) {
        return;  // not registered: already closed
    }
    keep = std::move(*it);
    list.erase(it);
    functions_.closeJob(number);
}

}  // namespace morvax
