// SPDX-License-Identifier: MIT
// The seam through which an import run shows its progress: the import page, the command-line
// progress bar and tests implement it. OnLine is called before every line and is where a
// window lets itself repaint; implementations must keep it cheap (throttle their drawing).
#pragma once

#include <string_view>

namespace morvax {

class ImportProgress {
  public:
    virtual ~ImportProgress() = default;

    // A file begins: the caption names it, and the per-file counters are back at 0.
    virtual void OnFileStarted(std::string_view /*caption*/) {}
    // The file was checked and has `totalLines` lines: the range of the progress. A plain file
    // is counted before its first line is parsed; a compressed one is counted while it is
    // imported, so for it this may come after the first OnLine calls.
    virtual void OnFileChecked(long long /*totalLines*/) {}
    // Line number `processed` (from 1) is about to be parsed.
    virtual void OnLine(long long /*processed*/) {}
    // The file's counters changed.
    virtual void OnCounts(long long /*stored*/, long long /*repeated*/) {}
    // What the file held that the counters do not show: Sendmail lines whose header was read,
    // those whose header matched no known layout (read as the classic one all the same), and
    // new messages without a date.
    virtual void OnFileSummary(long long /*readLines*/, long long /*unreadableLines*/,
                               long long /*undatedMessages*/) {}
    // A file ended; the totals of the run so far.
    virtual void OnFileFinished(long long /*totalStored*/, long long /*totalRepeated*/) {}
    // The run ended: caption back to idle, per-file counters to 0.
    virtual void OnRunFinished() {}
};

}  // namespace morvax
