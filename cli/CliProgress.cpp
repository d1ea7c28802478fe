// SPDX-License-Identifier: MIT
// Terminal progress for morvax-cli import. The bar redraws at most every 1/500 of the file
// and every 100 ms, so the line loop pays one comparison per line.
#include "cli/CliProgress.h"

#include "resources/Texts.h"

namespace morvax::cli {

// With drawBar false, no bar is ever drawn.
CliProgress::CliProgress(bool drawBar) : drawBar_(drawBar) {}

void CliProgress::OnFileStarted(std::string_view caption) {
    stored_ = repeated_ = processed_ = total_ = read_ = unreadable_ = undated_ = 0;
    // A value of 1 draws at the first line. The maximum value means the per-line comparison never
    // triggers a draw.
    nextDraw_ = drawBar_ ? 1 : std::numeric_limits<long long>::max();
    step_ = 4096;  // until the line count is known
    // %.*s uses the view's size because a string_view need not end in a null character.
    std::printf("%.*s\n", static_cast<int>(caption.size()), caption.data());
    std::fflush(stdout);
}

void CliProgress::OnFileChecked(long long totalLines) {
    total_ = totalLines;
    // For example, 1,000,000 lines gives a step of 2,000, and any count under 1,000 gives 1.
    step_ = std::max(1LL, totalLines / 500);
}

void CliProgress::Draw(long long processed) {
    processed_ = processed;
    // The threshold moves on before the 100 ms check. A draw skipped by that check therefore waits
    // for the next step.
    nextDraw_ = processed + step_;
    const auto now = std::chrono::steady_clock::now();
    if (barShown_ && now - lastDraw_ < std::chrono::milliseconds(100)) {
        return;
    }
    lastDraw_ = now;
    if (total_ == 0) {
        // A compressed log is still being counted: the lines so far, without a bar.
        std::fprintf(stderr, "\r%lld", processed);
        std::fflush(stderr);
        barShown_ = true;
        return;
    }
    constexpr int kWidth = 40;
    // For example, 250 of 1,000 lines gives 0.25, which draws 10 '#' and shows "25%".
    const double share =
        total_ > 0 ? static_cast<double>(processed) / static_cast<double>(total_) : 0.0;
    const int filled = static_cast<int>(share * kWidth);
    std::fprintf(stderr, "\r[%-*s] %3d%%  %lld/%lld", kWidth,
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 static_cast<int>(share * 100), processed, total_);
    std::fflush(stderr);
    barShown_ = true;
}

void CliProgress::ClearBar() {
    if (barShown_) {
        // Spaces overwrite the bar on stderr, and the final \r puts the cursor back at the line
        // start.
        std::fprintf(stderr, "\r%*s\r", 72, "");
        std::fflush(stderr);
        barShown_ = false;
    }
}

void CliProgress::OnFileSummary(long long readLines, long long unreadableLines,
                                long long undatedMessages) {
    read_ = readLines;
    unreadable_ = unreadableLines;
    undated_ = undatedMessages;
}

void CliProgress::OnFileFinished(long long totalStored, long long totalRepeated) {
    // The bar is cleared first so that the summary on stdout does not land after leftover bar text
    // on a shared terminal.
    ClearBar();
    // Kept for OnRunFinished to print.
    totalStored_ = totalStored;
    totalRepeated_ = totalRepeated;
    std::printf("  %s %lld\n  %s %lld\n  %s %lld\n", texts::kTotalLines.data(), total_,
                texts::kNewMessages.data(), stored_, texts::kRepeatedMessages.data(), repeated_);
    if (unreadable_ > 0) {
        std::printf("  %s %lld\n", texts::kUnreadableHeaderLines.data(), unreadable_);
        // The note is printed only when some header lines were unreadable and no line was read at
        // all.
        if (read_ == 0) {
            std::fprintf(stderr, "%s\n", texts::kNothingReadNote.data());
        }
    }
    if (undated_ > 0) {
        std::printf("  %s %lld\n", texts::kUndatedMessages.data(), undated_);
    }
    std::fflush(stdout);
}

void CliProgress::OnRunFinished() {
    ClearBar();
    std::printf("%s %lld\n%s %lld\n", texts::kTotalNewMessages.data(), totalStored_,
                texts::kTotalRepeatedMessages.data(), totalRepeated_);
    std::fflush(stdout);
}

}  // namespace morvax::cli
