// SPDX-License-Identifier: MIT
// The page "Importar bitácoras..." (dialog 134): a list of log files, imported in one run with
// per-file counters, a progress bar and running totals. The run reports through
// ImportProgress; the page repaints and lets the window breathe at most every ~50 ms, so the
// window costs the import next to nothing.
#pragma once

#include <chrono>
#include <functional>

#include "import/ImportProgress.h"
#include "platform/ui/CPageBase.h"
#include "platform/ui/PageServices.h"

class wxButton;
class wxGauge;
class wxGenericStaticText;
class wxListCtrl;
class wxStaticBox;
class wxStaticText;

namespace morvax::ui {

// How often an import run lets the window breathe: the clock is read every
// `linesPerClockCheck` lines; window events are dispatched when `interval` has passed, and the
// counters and the bar are redrawn when `showInterval` has. Redrawing costs a few milliseconds
// where dispatching costs next to nothing, so the window answers at once while the drawing
// stays a small share of the run.
struct ImportBreathing {
    long long linesPerClockCheck = 256;
    std::chrono::milliseconds interval{50};
    // Called after each breath; tests and the screenshot tool watch a run through it.
    std::function<void()> afterBreath;
    std::chrono::milliseconds showInterval{100};
};

class CImportPage : public CPageBase, private ImportProgress {
  public:
    CImportPage(wxWindow* frame, PageServices& services, ImportBreathing breathing = {});

    [[nodiscard]] bool IsBusy() const override { return running_; }
    void TellCommandHeld(HeldCommand command) override;
    // The line that tells why commands wait while a run goes on; empty when idle.
    [[nodiscard]] wxString NoteText() const;

  protected:
    // "Importar": imports every listed file, in list order.
    void OnOK() override;

  private:
    void OnAddFile();
    void OnRemoveFiles();
    void EnableButtons(bool enable);
    void WidenColumnFor(const wxString& text);

    // ImportProgress
    void OnFileStarted(std::string_view caption) override;
    void OnFileChecked(long long totalLines) override;
    void OnLine(long long processed) override {
        processed_ = processed;
        if (processed >= nextClockCheck_) {
            Breathe();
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
    // The notes of the run that the counters do not show; empty when there are none.
    [[nodiscard]] std::string RunSummary() const;

    // Shows the counters and dispatches pending window events when the interval has passed.
    void Breathe();
    // Shows the current file's counters and the progress bar.
    void ShowFileCounters();
    [[nodiscard]] int GaugeUnits(long long lines) const;

    PageServices& services_;
    ImportBreathing breathing_;

    wxListCtrl* list_ = nullptr;
    wxButton* addButton_ = nullptr;
    wxButton* removeButton_ = nullptr;
    wxButton* importButton_ = nullptr;
    wxButton* closeButton_ = nullptr;
    wxStaticBox* fileGroup_ = nullptr;
    wxGenericStaticText* linesProcessed_ = nullptr;
    wxGenericStaticText* totalLines_ = nullptr;
    wxGenericStaticText* newMessages_ = nullptr;
    wxGenericStaticText* repeatedMessages_ = nullptr;
    wxGenericStaticText* totalNew_ = nullptr;
    wxGenericStaticText* totalRepeated_ = nullptr;
    wxGauge* progress_ = nullptr;
    wxStaticText* note_ = nullptr;

    bool running_ = false;
    bool exitHeld_ = false;
    // The current file.
    long long processed_ = 0;
    long long total_ = 0;
    long long stored_ = 0;
    long long repeated_ = 0;
    long long nextClockCheck_ = 0;
    // The run's notes: Sendmail lines with an unknown header, files of which nothing could be
    // read, new messages without a date.
    long long runUnreadable_ = 0;
    long long runFilesUnread_ = 0;
    long long runUndated_ = 0;
    std::chrono::steady_clock::time_point lastBreath_;
    std::chrono::steady_clock::time_point lastShown_;
    // What 1014 and 1015 show: totals since the window was created.
    long long shownTotalStored_ = 0;
    long long shownTotalRepeated_ = 0;
    // Their values when the run began.
    long long baseStored_ = 0;
    long long baseRepeated_ = 0;
};

}  // namespace morvax::ui
