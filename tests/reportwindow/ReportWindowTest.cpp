// SPDX-License-Identifier: MIT
// The report window as the program opens it: a launch through the viewer and the real engine
// makes a maximised top-level frame with the caller's title, its buttons and pages, and the
// frame stays after the job is closed. Needs a display (xvfb-run).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/iconbndl.h>
#include <wx/listbox.h>
#include <wx/statusbr.h>
#include <wx/window.h>

#include <cstdlib>

#include "platform/UserPrompts.h"
#include "printengine/ReportBuilder.h"
#include "printengine/ui/PageCanvas.h"
#include "printengine/ui/ReportFrame.h"
#include "printengine/ui/ReportWindows.h"
#include "reports/viewer/CPrintEngine.h"
#include "reports/viewer/CReportViewer.h"
#include "tests/printengine/KnownDatabase.h"

namespace morvax::printengine::ui {
namespace {

// A global test environment that starts wxWidgets once before any test in this binary runs, and
// shuts it down after the last test.
class WxEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // The argument array is static so that it stays valid after SetUp returns, because
        // wxEntryStart receives it by pointer.
        static char name[] = "test_reportwindow";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        // The app instance has to be set before wxEntryStart, which initialises that object. With
        // no reachable display, wxEntryStart fails, and the assert stops the setup with a hint to
        // use xvfb-run.
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display: run under xvfb-run";
        wxTheApp->CallOnInit();
        // The report windows are installed before any test launches a report. The first test calls
        // this again to hand over the program's icons.
        InstallReportWindows();
    }
    void TearDown() override { wxEntryCleanup(); }
};
::testing::Environment* const kWx = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

// Drains pending events and yields a fixed 20 times, so that frames which were opened, paged or
// closed have been shown, laid out or deleted before the checks. It does not wait on any
// condition.
void Settle() {
    for (int i = 0; i < 20; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
}

// Returns the first ReportFrame among the top-level windows whose title matches exactly, or
// nullptr if none does. Frames already being deleted are skipped, so a frame that has just been
// closed counts as gone.
ReportFrame* FrameTitled(const wxString& title) {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* frame = dynamic_cast<ReportFrame*>(window);
            frame != nullptr && frame->GetTitle() == title && !frame->IsBeingDeleted()) {
            return frame;
        }
    }
    return nullptr;
}

// Looks only at direct children, in child order. The expected label lists in the tests depend on
// that order, and buttons nested deeper are not seen.
std::vector<wxString> ButtonLabels(wxWindow* parent) {
    std::vector<wxString> labels;
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child)) {
            labels.push_back(button->GetLabel());
        }
    }
    return labels;
}

// Gives each test a fresh temporary folder holding the known database file. The engine member is
// built before the constructor body runs, but it is only opened after the database file exists.
struct Fixture {
    Fixture() {
        database = folder.Path() / "MORVAX.mdb";
        testing::CreateKnownDatabase(database);
        databasePath = database.string();
        engine.Open();
    }
    testing::TempFolder folder;
    std::filesystem::path database;
    std::string databasePath;
    CPrintEngine engine{BuiltInPrintEngine()};
    RecordingPrompts prompts;
};

// The launch goes through the viewer inside its own scope, so the viewer is destroyed before the
// checks run. The frame must still exist afterwards.
TEST(ReportWindow, LaunchOpensAFrameThatOutlivesTheJob) {
    Fixture f;
    const wxString title =
        wxString::FromUTF8("Mensajes enviados por los usuarios de los dominios locales");
    // The program hands the presenter its icon; every window opened afterwards carries it.
    wxBitmap picture(16, 16);
    wxIcon icon;
    icon.CopyFromBitmap(picture);
    InstallReportWindows().SetIcons(wxIconBundle(icon));
    // A user with a long name: the group list must show it whole.
    const std::string longUser = "beatriz.gomez.de.la.fuente";
    {
        // The writing handle is scoped so that it is closed before the viewer reads the file.
        db::Database database = testing::OpenForWriting(f.database);
        testing::AddManyMessages(database, longUser, 1);
    }
    {
        CReportViewer viewer(f.engine, f.prompts, f.databasePath, ";PWD=qm48t2vxr9d");
        viewer.ShowReport("Mensajes Enviados por Usuarios a Dominios.rpt", title.utf8_string(), 1);
    }
    // No recorded prompts means the launch showed the user no message.
    EXPECT_TRUE(f.prompts.prompts.empty());
    EXPECT_TRUE(f.engine.TopLevelJobs().empty());
    Settle();
    ReportFrame* frame = FrameTitled(title);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(frame->RequestedMaximized());
    // Maximised, or (without a window manager) covering the work area.
    EXPECT_TRUE(frame->IsMaximized() || frame->GetSize() == wxGetClientDisplayRect().GetSize())
        << frame->GetSize().x << "x" << frame->GetSize().y;
    // Having no parent shows that the frame is top-level and not owned by another window.
    EXPECT_EQ(frame->GetParent(), nullptr);
    EXPECT_EQ(frame->GetIcons().GetIconCount(), 1u);
    EXPECT_EQ(ButtonLabels(frame),
              (std::vector<wxString>{"Imprimir", "Exportar PDF", "Exportar CSV", "Anterior",
                                     "Siguiente", "Cerrar"}));
    ASSERT_NE(frame->GetStatusBar(), nullptr);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(), wxString::FromUTF8("Página 1 de 1"));
    // One page: nowhere to go either way.
    ASSERT_NE(frame->PreviousButton(), nullptr);
    ASSERT_NE(frame->NextButton(), nullptr);
    EXPECT_FALSE(frame->PreviousButton()->IsEnabled());
    EXPECT_FALSE(frame->NextButton()->IsEnabled());
    // Option flag 1: the list of the report's groups, the local users.
    wxListBox* groups = nullptr;
    for (wxWindow* child : frame->GetChildren()) {
        if (auto* list = dynamic_cast<wxListBox*>(child)) {
            groups = list;
        }
    }
    ASSERT_NE(groups, nullptr);
    // Three group entries are expected, with the added user second.
    ASSERT_EQ(groups->GetCount(), 3u);
    EXPECT_EQ(groups->GetString(0), "ana@ejemplo.cu");
    EXPECT_EQ(groups->GetString(1), longUser + "@ejemplo.cu");
    for (unsigned i = 0; i < groups->GetCount(); ++i) {
        // The text width of each entry must fit in the client width minus 8 pixels, or the entry
        // counts as cut off.
        EXPECT_LE(groups->GetTextExtent(groups->GetString(i)).x, groups->GetClientSize().x - 8)
            << groups->GetString(i) << " is cut";
    }
    EXPECT_EQ(frame->Report().table.rowCount, 4u);

    // Set this variable to a file path to save a PNG image of the frame's client area. The bitmap
    // is deselected from the memory DC before saving, so that it is no longer in use.
    if (const char* shot = std::getenv("MORVAX_WINDOW_SCREENSHOT")) {
        wxClientDC dc(frame);
        wxSize size = frame->GetClientSize();
        wxBitmap bitmap(size);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &dc, 0, 0);
        memory.SelectObject(wxNullBitmap);
        bitmap.SaveFile(shot, wxBITMAP_TYPE_PNG);
    }
    // Closing only schedules the deletion; Settle lets it finish before the lookup expects
    // nothing.
    frame->Close();
    Settle();
    EXPECT_EQ(FrameTitled(title), nullptr);
}

TEST(ReportWindow, ZoomAndPagesOfALongReport) {
    Fixture f;
    {
        db::Database database = testing::OpenForWriting(f.database);
        // 400 messages for a single user produce more than five pages, so that paging can be
        // tested away from both ends.
        testing::AddManyMessages(database, "eva", 400);
    }
    CReportViewer viewer(f.engine, f.prompts, f.databasePath, ";PWD=qm48t2vxr9d");
    viewer.ShowReport("Mensajes Enviados por Usuarios.rpt", "Listado", 0);
    Settle();
    ReportFrame* frame = FrameTitled("Listado");
    ASSERT_NE(frame, nullptr);
    std::size_t pages = frame->Report().PageCount();
    ASSERT_GT(pages, 5u);
    PageCanvas* canvas = frame->Canvas();
    wxButton* previous = frame->PreviousButton();
    wxButton* next = frame->NextButton();
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(canvas->CurrentPage(), 0u);
    EXPECT_FALSE(previous->IsEnabled()) << "first page";
    EXPECT_TRUE(next->IsEnabled());
    // Pages are zero-based, so page 4 appears in the status bar as "Página 5".
    canvas->ShowPage(4);
    Settle();
    EXPECT_EQ(canvas->CurrentPage(), 4u);
    EXPECT_TRUE(previous->IsEnabled());
    EXPECT_TRUE(next->IsEnabled());
    canvas->ShowPage(pages - 1);
    Settle();
    EXPECT_EQ(canvas->CurrentPage(), pages - 1);
    EXPECT_TRUE(previous->IsEnabled());
    EXPECT_FALSE(next->IsEnabled()) << "last page";
    canvas->ShowPage(4);
    Settle();
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(),
              wxString::FromUTF8(("Página 5 de " + std::to_string(pages)).c_str()));
    // Doubling the zoom must re-lay out the canvas without moving to a different page.
    canvas->SetZoom(2.0);
    Settle();
    EXPECT_EQ(canvas->CurrentPage(), 4u) << "zoom keeps the page in view";
    frame->Close();
    Settle();
}

}  // namespace
}  // namespace morvax::printengine::ui
