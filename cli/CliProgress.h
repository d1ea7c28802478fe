// SPDX-License-Identifier: MIT
// Import progress on the terminal: a bar on stderr while a file is read (only when stderr is
// a terminal), and the counters of each file and the run's totals on stdout.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "import/ImportProgress.h"

namespace morvax::cli {

class CliProgress : public ImportProgress {
  public:
    explicit CliProgress(bool drawBar);

    void OnFileStarted(std::string_view caption) override;
    void OnFileChecked(long long totalLines) override;
    void OnLine(long long processed) override {
        if (processed >= nextDraw_) {
            Draw(processed);
        }
    }
    void OnCounts(long long stored, long long repeated) override {
        stored_ = stored;
        repeated_ = repeated;
    }
    void OnFileSummary(long long readLines, long long unreadableLines,
                       long long undatedMessages) override;
    void OnFileFinished(long long totalStored, long long totalRepeated) override;
    void OnRunFinished() override;

  private:
    void Draw(long long processed);
    void ClearBar();

    bool drawBar_;
    bool barShown_ = false;
    long long total_ = 0;
    long long processed_ = 0;
    long long nextDraw_ = 0;
    long long step_ = 1;
    long long stored_ = 0, repeated_ = 0;
    long long read_ = 0, unreadable_ = 0, undated_ = 0;
    long long totalStored_ = 0, totalRepeated_ = 0;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace morvax::cli
