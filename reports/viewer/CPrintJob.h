// SPDX-License-Identifier: MIT
// One open job of the print engine: a report, or a sub-report opened from a report. A job
// owns the sub-report jobs opened from it; CPrintEngine opens and closes them.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

namespace morvax {

class CPrintEngine;

class CPrintJob {
  public:
    CPrintJob(std::int16_t number, CPrintJob* parent) : number_(number), parent_(parent) {}
    CPrintJob(const CPrintJob&) = delete;
    CPrintJob& operator=(const CPrintJob&) = delete;

    [[nodiscard]] std::int16_t Number() const noexcept { return number_; }
    // The job this sub-report was opened from; nullptr for a top-level job.
    [[nodiscard]] CPrintJob* Parent() const noexcept { return parent_; }
    // The sub-report jobs opened from this job, first opened first.
    [[nodiscard]] const std::list<std::shared_ptr<CPrintJob>>& Children() const noexcept {
        return children_;
    }

  private:
    friend class CPrintEngine;

    std::int16_t number_;
    CPrintJob* parent_;
    std::list<std::shared_ptr<CPrintJob>> children_;
};

}  // namespace morvax
