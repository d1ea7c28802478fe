// SPDX-License-Identifier: MIT
// The page "Importar bitácoras...": which buttons are usable when, two files with per-file
// counters and totals, the same file twice, a file of another format, and what happens to
// the menu, the close box and the buttons while a run goes on.
#include <gtest/gtest.h>

#include <fstream>

#include <wx/gauge.h>
#include <wx/listctrl.h>

#include "import/ShortenPath.h"
#include "import/ui/CImportPage.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "resources/Texts.h"
#include "store/DatabaseLocation.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/support/ReportTestSupport.h"

namespace morvax::test {
namespace {

namespace fs = std::filesystem;

// What the page showed at one moment of a run.
struct Snapshot {
    std::string caption;
    std::string processed, lines, stored, repeated, totalStored, totalRepeated;
    bool add, remove, import, close;
    int page;
};

class ImportPage : public MainWindowTest {
  protected:
    // Shows the page; the run breathes before every line and a snapshot is taken each time, so
    // that a test sees every moment of it.
    void Open(std::chrono::milliseconds showInterval = std::chrono::milliseconds(0)) {
        std::vector<PageSlot> table =
            MakePageTable([] { return std::make_unique<RecordingLauncher>(); });
        table[0].create = [this, showInterval](wxWindow* frame,
                                               ui::PageServices& s) -> ui::CPageBase* {
            ui::ImportBreathing everyLine;
            everyLine.linesPerClockCheck = 1;
            everyLine.interval = std::chrono::milliseconds(0);
            everyLine.showInterval = showInterval;
            everyLine.afterBreath = [this] {
                snapshots.push_back(Take());
                if (onBreath) {
                    onBreath();
                }
            };
            return new ui::CImportPage(frame, s, everyLine);
        };
        Start(std::move(table));
        ChooseMenu(main_, ids::kCmdImport);
        page_ = main_->PageWindow();
    }
    void Add(const fs::path& file) {
        fileDialogs.answers.push_back(file.string());
        ASSERT_TRUE(Click(page_, ids::kAddButton));
    }
    bool Enabled(int id) const { return page_->FindWindow(id)->IsEnabled(); }
    std::string Text(int id) const { return TextOf(page_, id); }
    Snapshot Take() const {
        return {Text(ids::kImportGroup),
                Text(ids::kLinesProcessed),
                Text(ids::kTotalLines),
                Text(ids::kNewMessages),
                Text(ids::kRepeatedMessages),
                Text(ids::kTotalNewMessages),
                Text(ids::kTotalRepeatedMessages),
                Enabled(ids::kAddButton),
                Enabled(ids::kRemoveButton),
                Enabled(ids::kIdOk),
                Enabled(ids::kIdCancel),
                main_->GetCurrentPage()};
    }
    void Import() {
        ASSERT_TRUE(Click(page_, ids::kIdOk));
        Flush();
    }
    // The last snapshot whose caption names `file`.
    const Snapshot* LastOf(const fs::path& file) const {
        const Snapshot* last = nullptr;
        for (const Snapshot& s : snapshots) {
            if (s.caption == "Importando bitácora: " + ShortenPath(file.string())) {
                last = &s;
            }
        }
        return last;
    }

    wxWindow* page_ = nullptr;
    std::vector<Snapshot> snapshots;
    std::function<void()> onBreath;
};

TEST_F(ImportPage, ButtonsFollowTheList) {
    Open();
    EXPECT_TRUE(Enabled(ids::kAddButton));
    EXPECT_FALSE(Enabled(ids::kRemoveButton));
    EXPECT_FALSE(Enabled(ids::kIdOk));
    EXPECT_TRUE(Enabled(ids::kIdCancel));
    EXPECT_EQ(Text(ids::kImportGroup), "Importando bitácora ...");

    // A cancelled dialog adds nothing.
    ASSERT_TRUE(Click(page_, ids::kAddButton));
    EXPECT_FALSE(Enabled(ids::kIdOk));
    ASSERT_EQ(fileDialogs.requests.size(), 1u);
    EXPECT_EQ(fileDialogs.requests[0].filter, "Bitácoras (*.*)|*.*||");
    // GTK would read "*.*" as names with a dot and hide "maillog"; the dialog gets "*".
    EXPECT_EQ(ui::DialogWildcard(fileDialogs.requests[0].filter), "Bitácoras (*.*)|*");
    EXPECT_EQ(ui::DialogWildcard("Bases (*.mdb)|*.mdb|Todos (*.*)|*.*||"),
              "Bases (*.mdb)|*.mdb|Todos (*.*)|*");
    EXPECT_TRUE(fileDialogs.requests[0].fileMustExist);
    EXPECT_TRUE(fileDialogs.requests[0].initialPath.empty());

    const fs::path log = WriteLog(Folder() / "a.log", 1, 1);
    Add(log);
    Add(log);  // the same path may be listed twice
    auto* list = Find<wxListCtrl>(page_, ids::kImportFileList);
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(ui::ToUtf8(list->GetItemText(1)), log.string());
    EXPECT_TRUE(Enabled(ids::kRemoveButton));
    EXPECT_TRUE(Enabled(ids::kIdOk));

    ASSERT_TRUE(Click(page_, ids::kRemoveButton));  // nothing selected
    EXPECT_EQ(list->GetItemCount(), 2);
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ASSERT_TRUE(Click(page_, ids::kRemoveButton));
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_FALSE(Enabled(ids::kRemoveButton));
    EXPECT_FALSE(Enabled(ids::kIdOk));
}

TEST_F(ImportPage, TwoFilesShowTheirCountersAndTheTotalsAddUp) {
    Open();
    const fs::path a = WriteLog(Folder() / "a.log", 1, 3);  // 7 lines, messages 1-3
    const fs::path b = WriteLog(Folder() / "b.log", 3, 2);  // 5 lines, 3 again and 4
    Add(a);
    Add(b);
    Import();

    const Snapshot* first = LastOf(a);
    const Snapshot* second = LastOf(b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The last breath of each file comes before its last line, which is no message.
    EXPECT_EQ(first->processed, "7");
    EXPECT_EQ(first->lines, "7");
    EXPECT_EQ(first->stored, "3");
    EXPECT_EQ(first->repeated, "0");
    EXPECT_EQ(first->totalStored, "0");
    EXPECT_EQ(second->processed, "5");
    EXPECT_EQ(second->lines, "5");
    EXPECT_EQ(second->stored, "1");
    EXPECT_EQ(second->repeated, "1");
    EXPECT_EQ(second->totalStored, "3");
    EXPECT_EQ(second->totalRepeated, "0");

    // After the run: totals, counters back at 0, idle caption, every button usable again.
    EXPECT_EQ(Text(ids::kTotalNewMessages), "4");
    EXPECT_EQ(Text(ids::kTotalRepeatedMessages), "1");
    for (const int id :
         {ids::kLinesProcessed, ids::kTotalLines, ids::kNewMessages, ids::kRepeatedMessages}) {
        EXPECT_EQ(Text(id), "0");
    }
    EXPECT_EQ(Text(ids::kImportGroup), "Importando bitácora ...");
    for (const int id : {ids::kAddButton, ids::kRemoveButton, ids::kIdOk, ids::kIdCancel}) {
        EXPECT_TRUE(Enabled(id));
    }
    // The bar stays where the last file left it: full.
    auto* gauge = Find<wxGauge>(page_, ids::kImportProgress);
    EXPECT_EQ(gauge->GetValue(), gauge->GetRange());
    EXPECT_EQ(gauge->GetRange(), 5);
    EXPECT_EQ(QueryRows("SELECT COUNT(*) FROM emails"), Rows{{"4"}});
    EXPECT_TRUE(prompts.prompts.empty());

    // A second run finds everything stored; the totals keep adding up.
    snapshots.clear();
    Import();
    EXPECT_EQ(LastOf(a)->stored, "0");
    EXPECT_EQ(LastOf(a)->repeated, "3");
    EXPECT_EQ(LastOf(a)->totalStored, "4");
    EXPECT_EQ(Text(ids::kTotalNewMessages), "4");
    EXPECT_EQ(Text(ids::kTotalRepeatedMessages), "6");
    // A new window of the page starts again from 0.
    ChooseMenu(main_, ids::kCmdImport);
    page_ = main_->PageWindow();
    EXPECT_EQ(Text(ids::kTotalNewMessages), "0");
    EXPECT_EQ(Text(ids::kTotalRepeatedMessages), "0");
}

TEST_F(ImportPage, CountersRedrawnSeldomStillEndExact) {
    // The window breathes before every line but redraws the counters only once an hour: they
    // stay as the file began, and the totals still come out exact.
    Open(std::chrono::hours(1));
    const fs::path a = WriteLog(Folder() / "a.log", 1, 4);
    Add(a);
    Import();
    ASSERT_EQ(snapshots.size(), 9u);  // one breath per line
    for (const Snapshot& s : snapshots) {
        EXPECT_EQ(s.processed, "0");
        EXPECT_EQ(s.stored, "0");
        EXPECT_EQ(s.lines, "9");
    }
    EXPECT_EQ(Text(ids::kTotalNewMessages), "4");
    auto* gauge = Find<wxGauge>(page_, ids::kImportProgress);
    EXPECT_EQ(gauge->GetValue(), 9);
}

TEST_F(ImportPage, TheSameFileTwiceCountsEveryMessageAsRepeated) {
    Open();
    const fs::path a = WriteLog(Folder() / "a.log", 1, 3);
    Add(a);
    Add(a);
    Import();
    EXPECT_EQ(Text(ids::kTotalNewMessages), "3");
    EXPECT_EQ(Text(ids::kTotalRepeatedMessages), "3");
    EXPECT_EQ(snapshots.back().repeated, "3");
}

TEST_F(ImportPage, AFileOfAnotherFormatIsToldAndTheRunGoesOn) {
    Open();
    const fs::path other = Folder() / "otro.txt";
    std::ofstream(other) << "Jan  5 10:00:00 mx postfix/smtpd[1]: connect from x\n";
    const fs::path a = WriteLog(Folder() / "a.log", 1, 2);
    Add(other);
    Add(Folder() / "borrado.log");  // removed after it was listed
    Add(a);
    Import();
    ASSERT_EQ(prompts.prompts.size(), 2u);
    EXPECT_EQ(prompts.prompts[0].text,
              "Error, El fichero seleccionado no parece \n corresponder al formato de Sendmail");
    EXPECT_EQ(prompts.prompts[0].caption, "morvax");
    EXPECT_EQ(prompts.prompts[0].icon, PromptIcon::Error);
    EXPECT_EQ(prompts.prompts[1].text, "Error, Abriendo archivo para importar datos");
    EXPECT_EQ(LastOf(other), nullptr);  // no line of it was read
    EXPECT_EQ(Text(ids::kTotalNewMessages), "2");
    EXPECT_EQ(Text(ids::kTotalRepeatedMessages), "0");
}

TEST_F(ImportPage, DuringARunTheButtonsAreOffAndPageCommandsWait) {
    Open();
    Add(WriteLog(Folder() / "a.log", 1, 20));
    bool asked = false;
    onBreath = [this, &asked] {
        if (!asked) {
            asked = true;
            ChooseMenu(main_, ids::kCmdLocalDomains);
            ChooseMenu(main_, ids::kCmdDatabase);
        }
    };
    Import();
    ASSERT_GE(snapshots.size(), 2u);
    for (const Snapshot& s : snapshots) {
        EXPECT_FALSE(s.add || s.remove || s.import || s.close);
        EXPECT_EQ(s.page, 1);  // the import page stays while the run goes on
    }
    EXPECT_EQ(snapshots.front().caption,
              "Importando bitácora: " + ShortenPath((Folder() / "a.log").string()));
    // When the run has ended, the last page asked for is shown.
    EXPECT_EQ(main_->GetCurrentPage(), 4);
    EXPECT_EQ(QueryRows("SELECT COUNT(*) FROM emails"), Rows{{"20"}});
}

TEST_F(ImportPage, ExitWaitsForTheRunToEnd) {
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "&Salir");
        Open();
        Add(WriteLog(Folder() / "a.log", closeBox ? 100 : 1, 10));
        bool asked = false;
        bool endedDuringRun = false;
        onBreath = [&] {
            if (!asked) {
                asked = true;
                if (closeBox) {
                    main_->Close();
                } else {
                    ChooseMenu(main_, ids::kCmdExit);
                }
            }
            endedDuringRun = endedDuringRun || main_->HasEnded();
        };
        Import();
        EXPECT_TRUE(asked);
        EXPECT_FALSE(endedDuringRun);
        EXPECT_TRUE(main_->HasEnded());
        EXPECT_EQ(QueryRows("SELECT COUNT(*) FROM emails"), Rows{{closeBox ? "20" : "10"}});
        Stop();
        DatabaseConnection.Close();
        snapshots.clear();
        onBreath = nullptr;
    }
}

TEST_F(ImportPage, TheWindowTellsWhyCommandsWait) {
    Open();
    Add(WriteLog(Folder() / "a.log", 1, 5));
    std::vector<std::string> notes;
    int breaths = 0;
    auto* page = dynamic_cast<ui::CImportPage*>(page_);
    ASSERT_NE(page, nullptr);
    onBreath = [&] {
        notes.push_back(ui::ToUtf8(page->NoteText()));
        switch (++breaths) {
            case 2:
                ChooseMenu(main_, ids::kCmdDatabase);
                break;
            case 4:
                ChooseMenu(main_, ids::kCmdExit);
                break;
            case 6:
                ChooseMenu(main_, ids::kCmdAbout);  // exit still wins
                break;
        }
    };
    Import();
    ASSERT_GE(notes.size(), 8u);
    EXPECT_EQ(notes[0], texts::kImportBusyNote);
    EXPECT_EQ(notes[2], texts::kImportPageHeldNote);
    EXPECT_EQ(notes[4], texts::kImportExitHeldNote);
    EXPECT_EQ(notes[7], texts::kImportExitHeldNote);
    EXPECT_TRUE(main_->HasEnded());
}

TEST_F(ImportPage, WithoutAnOpenDatabaseTheRunIsToldAndEnds) {
    Open();
    Add(WriteLog(Folder() / "a.log", 1, 2));
    DatabaseConnection.Close();
    Import();
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, "Error, Accediendo a la Base de Datos");
    EXPECT_EQ(prompts.prompts[0].caption, "morvax");
    EXPECT_EQ(Text(ids::kImportGroup), "Importando bitácora ...");
    EXPECT_TRUE(Enabled(ids::kIdOk));
    EXPECT_FALSE(dynamic_cast<ui::CImportPage*>(page_)->IsBusy());
}

}  // namespace
}  // namespace morvax::test
