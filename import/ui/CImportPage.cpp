// SPDX-License-Identifier: MIT
// Controls and handlers of the page "Importar bitácoras...", and its progress display.
#include "import/ui/CImportPage.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
// After the native label, whose base class the generic one needs.
#include <wx/generic/stattextg.h>

#include "db/DbError.h"
#include "import/ImportRun.h"
#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "resources/Texts.h"
#include "store/DatabaseLocation.h"

namespace morvax::ui {

namespace {

// The page is the label's parent, and the toolkit destroys it with the page.
wxStaticText* AddLabel(wxWindow* page, std::string_view text, const DlgRect& rect) {
    auto* label = new wxStaticText(page, wxID_ANY, FromUtf8(text));
    Place(label, rect);
    return label;
}

// The counters draw their own text: a native label asks the toolkit to lay the whole window out
// again at each change, which a run would pay for at every breath.
wxGenericStaticText* AddCounter(wxWindow* page, int id, const DlgRect& rect) {
    // wxST_NO_AUTORESIZE keeps the counter at its placed size whatever number it shows.
    auto* counter = new wxGenericStaticText(page, id, "0", wxDefaultPosition, wxDefaultSize,
                                            wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    Place(counter, rect);
    return counter;
}

// Setting the same text again would still repaint; comparing first skips that for counters that
// did not move.
void ShowNumber(wxGenericStaticText* counter, long long value) {
    const wxString text = wxString::Format("%lld", value);
    if (counter->GetLabel() != text) {
        counter->SetLabel(text);
    }
}

}  // namespace

// Remove and import start disabled and are enabled once a file is added.
CImportPage::CImportPage(wxWindow* frame, PageServices& services, ImportBreathing breathing)
    : CPageBase(frame, texts::kHeaderImport, {5, 5, 324, 12}),
      services_(services),
      breathing_(breathing) {
    auto* listGroup = new wxStaticBox(this, wxID_ANY, FromUtf8(texts::kImportListGroup));
    Place(listGroup, {5, 20, 324, 64}, Fit::Exact);
    list_ = new wxListCtrl(this, ids::kImportFileList, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_NO_HEADER | wxBORDER_THEME);
    Place(list_, {11, 31, 257, 47}, Fit::Exact);
    // The single column starts at the list's client width; WidenColumnFor only ever grows it.
    list_->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, list_->GetClientSize().x);
    addButton_ = new wxButton(this, ids::kAddButton, FromUtf8(texts::kAdd));
    Place(addButton_, {274, 31, 50, 12}, Fit::RoomBelow);
    addButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddFile(); });
    removeButton_ = new wxButton(this, ids::kRemoveButton, FromUtf8(texts::kRemove));
    Place(removeButton_, {274, 66, 50, 12});
    removeButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemoveFiles(); });
    removeButton_->Disable();

    fileGroup_ = new wxStaticBox(this, ids::kImportGroup, FromUtf8(texts::kImportingIdleCaption));
    Place(fileGroup_, {5, 88, 324, 86}, Fit::Exact);
    AddLabel(this, texts::kLinesProcessed, {13, 101, 100, 8});
    linesProcessed_ = AddCounter(this, ids::kLinesProcessed, {115, 101, 45, 8});
    AddLabel(this, texts::kTotalLines, {172, 101, 100, 8});
    totalLines_ = AddCounter(this, ids::kTotalLines, {274, 101, 47, 8});
    AddLabel(this, texts::kNewMessages, {13, 114, 100, 8});
    newMessages_ = AddCounter(this, ids::kNewMessages, {115, 114, 45, 8});
    AddLabel(this, texts::kRepeatedMessages, {172, 114, 100, 8});
    repeatedMessages_ = AddCounter(this, ids::kRepeatedMessages, {274, 114, 47, 8});
    progress_ = new wxGauge(this, ids::kImportProgress, 100, wxDefaultPosition, wxDefaultSize,
                            wxGA_HORIZONTAL | wxGA_SMOOTH);
    Place(progress_, {13, 128, 308, 10}, Fit::Exact);
    AddLabel(this, texts::kTotalNewMessages, {13, 145, 100, 8});
    totalNew_ = AddCounter(this, ids::kTotalNewMessages, {115, 145, 45, 8});
    AddLabel(this, texts::kTotalRepeatedMessages, {172, 145, 100, 8});
    totalRepeated_ = AddCounter(this, ids::kTotalRepeatedMessages, {274, 145, 47, 8});
    note_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    Place(note_, {13, 159, 308, 8});

    AddRule();
    importButton_ = AddOkButton(texts::kImportButton);
    importButton_->Disable();
    closeButton_ = AddCloseButton();
}

// exitHeld_ is sticky: once an exit is held, a later page command keeps the exit note. It is
// cleared only when a run starts.
void CImportPage::TellCommandHeld(HeldCommand command) {
    exitHeld_ = exitHeld_ || command == HeldCommand::Exit;
    note_->SetLabel(FromUtf8(exitHeld_ ? texts::kImportExitHeldNote : texts::kImportPageHeldNote));
}

wxString CImportPage::NoteText() const {
    return note_->GetLabel();
}

void CImportPage::OnAddFile() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.filter = texts::kLogFilter;
    request.fileMustExist = true;
    const auto chosen = services_.fileDialogs.Ask(this, request);
    if (!chosen) {
        return;
    }
    const wxString path = FromUtf8(*chosen);
    list_->InsertItem(list_->GetItemCount(), path);
    WidenColumnFor(path);
    removeButton_->Enable();
    importButton_->Enable();
}

void CImportPage::OnRemoveFiles() {
    std::vector<long> selected;
    for (long i = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = list_->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        selected.push_back(i);
    }
    // From the last, so that the positions still to go stay where they are.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        list_->DeleteItem(*it);
    }
    // An emptied list disables both buttons again, which OnAddFile re-enables.
    if (list_->GetItemCount() == 0) {
        removeButton_->Disable();
        importButton_->Disable();
    }
}

void CImportPage::WidenColumnFor(const wxString& text) {
    // The 25 pixels leave room beyond the text. The column never shrinks when files are removed.
    const int wanted = list_->GetTextExtent(text).x + 25;
    if (list_->GetColumnWidth(0) < wanted) {
        list_->SetColumnWidth(0, wanted);
        list_->Refresh();
    }
}

void CImportPage::EnableButtons(bool enable) {
    addButton_->Enable(enable);
    removeButton_->Enable(enable);
    importButton_->Enable(enable);
    closeButton_->Enable(enable);
}

// The import runs on the window's own thread; this page is handed to RunImport, and progress comes
// back through the On methods and Breathe below.
void CImportPage::OnOK() {
    std::vector<std::string> paths;
    for (long i = 0; i < list_->GetItemCount(); ++i) {
        paths.push_back(ToUtf8(list_->GetItemText(i)));
    }
    EnableButtons(false);
    running_ = true;
    exitHeld_ = false;
    note_->SetLabel(FromUtf8(texts::kImportBusyNote));
    // The totals of earlier runs are the base: a run that stores 30 after a shown 120 shows 150.
    baseStored_ = shownTotalStored_;
    baseRepeated_ = shownTotalRepeated_;
    // Per-run tallies for the summary start over; the totals do not.
    runUnreadable_ = runFilesUnread_ = runUndated_ = 0;
    // The first breath and the first counter display both wait a full interval from the start of
    // the run.
    lastBreath_ = lastShown_ = std::chrono::steady_clock::now();
    try {
        (void)RunImport(paths, DatabaseConnection, *this, services_.prompts,
                        services_.applicationName);
    } catch (const db::DbError&) {
        // The database cannot take messages at all (closed, or without its tables).
        services_.prompts.Show(texts::kDatabaseAccessError, services_.applicationName,
                               PromptIcon::Error);
        // A run that could not start still resets the file caption and counters, as at a normal
        // end.
        OnRunFinished();
    }
    running_ = false;
    // The summary replaces the busy or held note; an empty summary clears it.
    note_->SetLabel(FromUtf8(RunSummary()));
    EnableButtons(true);
    NotifyIdle();
}

// Only the per-file counters are reset; the running totals stay as they were.
void CImportPage::OnFileStarted(std::string_view caption) {
    fileGroup_->SetLabel(FromUtf8(caption));
    processed_ = total_ = stored_ = repeated_ = 0;
    nextClockCheck_ = 0;
    ShowNumber(linesProcessed_, 0);
    ShowNumber(totalLines_, 0);
    ShowNumber(newMessages_, 0);
    ShowNumber(repeatedMessages_, 0);
}

void CImportPage::OnFileChecked(long long totalLines) {
    total_ = totalLines;
    // A range of at least 1 keeps the bar valid for an empty file.
    progress_->SetRange(std::max(1, GaugeUnits(totalLines)));
    // A compressed log is counted while it is imported: its lines may have begun already.
    progress_->SetValue(std::min(GaugeUnits(processed_), progress_->GetRange()));
    ShowNumber(totalLines_, totalLines);
}

void CImportPage::OnFileSummary(long long readLines, long long unreadableLines,
                                long long undatedMessages) {
    runUnreadable_ += unreadableLines;
    // A file counts as unread when it had unreadable lines and not one readable line: 0 read and 5
    // unreadable adds 1.
    runFilesUnread_ += unreadableLines > 0 && readLines == 0 ? 1 : 0;
    runUndated_ += undatedMessages;
}

// Zero counts are left out and parts are separated by two spaces; the nothing-read note goes
// first. With unreadable 3 and undated 0, only the unreadable label and 3 appear.
std::string CImportPage::RunSummary() const {
    std::string summary;
    const auto add = [&summary](std::string_view label, long long count) {
        if (count > 0) {
            summary += summary.empty() ? "" : "  ";
            summary += label;
            summary += ' ';
            summary += std::to_string(count);
        }
    };
    add(texts::kUnreadableHeaderLines, runUnreadable_);
    add(texts::kUndatedMessages, runUndated_);
    if (runFilesUnread_ > 0) {
        summary = std::string(texts::kNothingReadNote) + "  " + summary;
    }
    return summary;
}

// totalStored and totalRepeated cover the run so far, so they are added to the base taken at OnOK,
// not accumulated.
void CImportPage::OnFileFinished(long long totalStored, long long totalRepeated) {
    ShowFileCounters();
    shownTotalStored_ = baseStored_ + totalStored;
    shownTotalRepeated_ = baseRepeated_ + totalRepeated;
    ShowNumber(totalNew_, shownTotalStored_);
    ShowNumber(totalRepeated_, shownTotalRepeated_);
}

// The totals are left as they are; only the per-file display returns to idle.
void CImportPage::OnRunFinished() {
    fileGroup_->SetLabel(FromUtf8(texts::kImportingIdleCaption));
    ShowNumber(linesProcessed_, 0);
    ShowNumber(totalLines_, 0);
    ShowNumber(newMessages_, 0);
    ShowNumber(repeatedMessages_, 0);
}

// The line count for the next clock check is set before anything else, so the clock is read only
// once per linesPerClockCheck lines even when the interval has not passed.
void CImportPage::Breathe() {
    nextClockCheck_ = processed_ + breathing_.linesPerClockCheck;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastBreath_ < breathing_.interval) {
        return;
    }
    lastBreath_ = now;
    if (now - lastShown_ >= breathing_.showInterval) {
        lastShown_ = now;
        ShowFileCounters();
    }
    // Repaints, the menu and the close box; commands that would take the page away are held
    // by the main window until the run ends.
    wxTheApp->Yield(true);
    // The hook runs after the yield, once per breath that actually yields.
    if (breathing_.afterBreath) {
        breathing_.afterBreath();
    }
}

// Counters are refreshed at once; the bar moves only when its position changed.
void CImportPage::ShowFileCounters() {
    ShowNumber(linesProcessed_, processed_);
    ShowNumber(newMessages_, stored_);
    ShowNumber(repeatedMessages_, repeated_);
    if (total_ == 0) {
        return;  // the bar has no range before the line count is known
    }
    const int position = std::min(GaugeUnits(processed_), progress_->GetRange());
    if (progress_->GetValue() != position) {
        progress_->SetValue(position);
    }
}

// Beyond INT_MAX lines the position is scaled: with 5,000,000,000 total lines, 2,500,000,000
// processed gives half of INT_MAX, about 1,073,741,823.
int CImportPage::GaugeUnits(long long lines) const {
    // The bar counts lines; a file of more lines than the bar's range is shown in proportion.
    if (total_ <= INT_MAX) {
        return static_cast<int>(lines);
    }
    return static_cast<int>(static_cast<double>(lines) / static_cast<double>(total_) * INT_MAX);
}

}  // namespace morvax::ui
