// SPDX-License-Identifier: MIT
// The program's handle on the print engine: the engine's functions bound once by ordinal from
// an export table, the open flag and the jobs opened through it. One per process, owned by
// the application object; tests bind a recording engine's table instead of the real one.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>

#include "printengine/EngineApi.h"

namespace morvax {

class CPrintJob;

// The engine's functions by role; all set, or the binding failed.
struct PrintEngineFunctions {
    MpeOpenEngineFn openEngine = nullptr;                // 6
    MpeCloseEngineFn closeEngine = nullptr;              // 7
    MpeOpenJobFn openJob = nullptr;                      // 9
    MpeCloseJobFn closeJob = nullptr;                    // 10
    MpeStartJobFn startJob = nullptr;                    // 11
    MpeOutputToWindowFn outputToWindow = nullptr;        // 17
    MpeSetTableLogOnFn setTableLogOn = nullptr;          // 58
    MpeSetTableLocationFn setTableLocation = nullptr;    // 60
    MpeShowWindowFn showWindow = nullptr;                // 98
    MpeCountSubreportsFn countSubreports = nullptr;      // 1000
    MpeSubreportHandleFn subreportHandle = nullptr;      // 1001
    MpeDescribeSubreportFn describeSubreport = nullptr;  // 1002
    MpeOpenSubreportFn openSubreport = nullptr;          // 1004
    MpeCloseSubreportFn closeSubreport = nullptr;        // 1005
    MpeSetWindowOptionsFn setWindowOptions = nullptr;    // 1133
};

// Looks every ordinal up in `exports`. False when one is missing; `functions` is then untouched.
[[nodiscard]] bool BindPrintEngine(std::span<const MpeExport> exports,
                                   PrintEngineFunctions& functions);

// The export table of the engine built with the program (printengine/).
[[nodiscard]] std::span<const MpeExport> BuiltInPrintEngine();

class CPrintEngine {
  public:
    // Binds the ordinals; an incomplete table leaves an engine that never opens, so every
    // launch reports "Error abriendo reporte".
    explicit CPrintEngine(std::span<const MpeExport> exports);
    // Closes the engine when it is still open.
    ~CPrintEngine();
    CPrintEngine(const CPrintEngine&) = delete;
    CPrintEngine& operator=(const CPrintEngine&) = delete;

    // Ordinal 6; the open flag is set when it answers non-zero. Returns the flag.
    bool Open();
    // When open: closes every top-level job still registered, with its sub-reports, first
    // opened first; then ordinal 7 and the flag is cleared. Nothing when not open.
    void Close();
    [[nodiscard]] bool IsOpen() const noexcept { return open_; }
    [[nodiscard]] bool IsBound() const noexcept { return bound_; }
    [[nodiscard]] const PrintEngineFunctions& Functions() const noexcept { return functions_; }

    // Ordinal 9 with `reportPath`; registers the new job as a top-level job. Returns nullptr
    // when the engine answers 0 or is not bound; a job object that cannot be made has its
    // number closed again with ordinal 10.
    [[nodiscard]] std::shared_ptr<CPrintJob> OpenJob(const std::string& reportPath);
    // Ordinal 1004 on `parent` with `name`; registers the job as the parent's last child.
    // nullptr when the engine answers 0; a job object that cannot be made has its number
    // closed with ordinal 1005.
    [[nodiscard]] std::shared_ptr<CPrintJob> OpenSubreport(CPrintJob& parent,
                                                           const std::string& name);
    // Closes `job`: its children first (first opened first, each the same way), then removes
    // it from its parent's or the engine's list and calls ordinal 10. Each job is closed once;
    // whoever held only a weak reference sees it expire.
    void CloseJob(CPrintJob& job);

    // The top-level jobs still open, first opened first.
    [[nodiscard]] const std::list<std::shared_ptr<CPrintJob>>& TopLevelJobs() const noexcept {
        return jobs_;
    }

  private:
    PrintEngineFunctions functions_;
    bool bound_ = false;
    bool open_ = false;
    std::list<std::shared_ptr<CPrintJob>> jobs_;
};

}  // namespace morvax
