// SPDX-License-Identifier: MIT
// The real engine behind its ordinals: jobs and sub-report jobs, the checks on the blocks, the
// database each job reads, and CReportViewer launching through it with a recording window
// presenter in place of the report window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/ProgramInfo.h"
#include "platform/UserPrompts.h"
#include "printengine/Engine.h"
#include "printengine/ReportBuilder.h"
#include "reports/viewer/CPrintEngine.h"
#include "reports/viewer/CReportViewer.h"
#include "reports/viewer/FileReportLauncher.h"
#include "reports/viewer/InternationalDomains.h"
#include "tests/printengine/KnownDatabase.h"

namespace morvax::printengine {
namespace {

using testing::TempFolder;

// While it lives, the presenter is the one SetWindowPresenter holds, and its destructor clears
// that slot. Present keeps the report and the request and returns how many reports it has, so the
// first window gets id 1.
class RecordingPresenter : public WindowPresenter {
  public:
    RecordingPresenter() { SetWindowPresenter(this); }
    ~RecordingPresenter() override { SetWindowPresenter(nullptr); }

    std::uint64_t Present(std::shared_ptr<const RenderedReport> report,
                          const WindowRequest& request) override {
        reports.push_back(std::move(report));
        requests.push_back(request);
        return reports.size();
    }
    // Records each window id raised and whether it was to be activated, in call order.
    void Raise(std::uint64_t window, bool activate) override {
        raised.emplace_back(window, activate);
    }

    std::vector<std::shared_ptr<const RenderedReport>> reports;
    std::vector<WindowRequest> requests;
    std::vector<std::pair<std::uint64_t, bool>> raised;
};

// A report on the domains table with three sub-reports on the messages.
constexpr const char* kThreeSubreports = R"({
  "format": "morvax-report/1",
  "title": "Con tres subinformes",
  "source": {"table": "domains", "orderBy": ["domain"]},
  "period": false,
  "columns": [{"heading": "Dominio", "field": "domain"}],
  "subreports": [
    {"name": "Primero", "title": "Uno", "source": {"query": "MensajesPorDominios"},
     "columns": [{"heading": "Dominio", "field": "to_host"}]},
    {"name": "Segundo", "title": "Dos", "placement": "before",
     "source": {"table": "localdomains"},
     "columns": [{"heading": "Local", "field": "localdomain"}]},
    {"name": "Tercero", "title": "Tres", "source": {"query": "MensajesPorUsuarios"},
     "columns": [{"heading": "De", "field": "from_user"}]}
  ]
})";

// Writes the known database and the three-sub-report definition into a temporary folder, then
// opens the engine. All members are built before this body runs, in declaration order: folder,
// engine, then f, then presenter. They are destroyed in reverse, so the presenter unregisters
// before the engine and the folder go.
struct Fixture {
    Fixture() {
        database = folder.Path() / "MORVAX.mdb";
        testing::CreateKnownDatabase(database);
        report = folder.Path() / "tres.rpt";
        std::ofstream(report) << kThreeSubreports;
        engine.Open();
    }

    TempFolder folder;
    std::filesystem::path database;
    std::filesystem::path report;
    // Must stay declared before f, because f binds to the function table of this engine while the
    // object is being built.
    CPrintEngine engine{BuiltInPrintEngine()};
    const PrintEngineFunctions& f = engine.Functions();
    RecordingPresenter presenter;
};

// Fills the location and log-on blocks for the database at path and hands both to table 0 of the
// job. A failed ASSERT here only returns from this helper; the calling test goes on, with the
// failure recorded.
void PointAt(const PrintEngineFunctions& f, std::int16_t job, const std::string& path) {
    MpeTableLocation location;
    MpeTableLogOn logOn;
    ASSERT_TRUE(FillTableLocation(location, path));
    ASSERT_TRUE(FillTableLogOn(logOn, path, testing::kTestPassword));
    EXPECT_NE(f.setTableLocation(job, 0, &location), 0);
    EXPECT_NE(f.setTableLogOn(job, 0, &logOn, 1), 0);
}

// Sub-report handles are indexed 0 to 2 in definition order. describeSubreport needs structSize
// filled in before the call. Placement is 1 only for "Segundo", declared "before"; the others have
// 0. Each name opens a child job distinct from the parent.
TEST(Engine, SubreportsAreCountedDescribedAndOpenedInOrder) {
    Fixture x;
    std::int16_t job = x.f.openJob(x.report.c_str());
    ASSERT_NE(job, 0);
    ASSERT_EQ(x.f.countSubreports(job, MPE_SCOPE_REPORT), 3);
    const char* names[] = {"Primero", "Segundo", "Tercero"};
    std::vector<std::int16_t> children;
    for (std::int16_t i = 0; i < 3; ++i) {
        std::int32_t handle = x.f.subreportHandle(job, MPE_SCOPE_REPORT, i);
        ASSERT_NE(handle, 0);
        MpeSubreportInfo info{};
        info.structSize = MPE_SUBREPORT_INFO_SIZE;
        ASSERT_NE(x.f.describeSubreport(job, handle, &info), 0);
        EXPECT_STREQ(info.name, names[i]);
        EXPECT_EQ(info.placement, i == 1 ? 1 : 0);
        std::int16_t child = x.f.openSubreport(job, info.name);
        ASSERT_NE(child, 0);
        EXPECT_NE(child, job);
        children.push_back(child);
    }
    // An index past the last sub-report gives handle 0, and an unknown name opens nothing.
    EXPECT_EQ(x.f.subreportHandle(job, MPE_SCOPE_REPORT, 3), 0);
    EXPECT_EQ(x.f.openSubreport(job, "Cuarto"), 0);
    // Closing a child succeeds; closing the top-level job as a sub-report returns 0.
    EXPECT_NE(x.f.closeSubreport(children[2]), 0);
    EXPECT_EQ(x.f.closeSubreport(job), 0) << "a report is no sub-report";
    EXPECT_NE(x.f.closeJob(job), 0);
    // The report's close took its remaining sub-reports with it.
    EXPECT_EQ(x.f.closeJob(children[0]), 0);
    // A second close of an already closed job also returns 0.
    EXPECT_EQ(x.f.closeJob(job), 0);
}

// Only "Primero" is pointed at an emptied copy. Its 0 rows show that each sub-report reads its own
// database, while the unpointed ones still find rows.
TEST(Engine, EachSubreportReadsTheDatabaseItWasPointedAt) {
    Fixture x;
    // A second database without messages for the first sub-report only.
    std::filesystem::path empty = x.folder.Path() / "vacia.mdb";
    testing::CreateKnownDatabase(empty);
    {
        db::Database database = testing::OpenForWriting(empty);
        // Only the message tables are emptied, so queries over domains and local domains still
        // return rows from the copy.
        database.ExecuteNative("DELETE FROM rcpts; DELETE FROM emails;");
    }
    std::int16_t job = x.f.openJob(x.report.c_str());
    ASSERT_NE(job, 0);
    PointAt(x.f, job, x.database.string());
    std::int16_t first = x.f.openSubreport(job, "Primero");
    PointAt(x.f, first, empty.string());
    // Passing 1 presents a window, so exactly one report reaches the presenter. On failure,
    // LastError carries the engine's message.
    ASSERT_NE(x.f.startJob(job, 1), 0) << LastError();
    ASSERT_EQ(x.presenter.reports.size(), 1u);
    const RenderedReport& report = *x.presenter.reports[0];
    EXPECT_GT(report.table.rowCount, 200u);
    ASSERT_EQ(report.subreportTables.size(), 3u);
    EXPECT_EQ(report.subreportTables[0].rowCount, 0u) << "read the report's database";
    // Two rows: the placeholder local domain plus the one CreateKnownDatabase inserts.
    EXPECT_EQ(report.subreportTables[1].rowCount, 2u);  // placeholder and ejemplo.cu
    EXPECT_EQ(report.subreportTables[2].rowCount, 4u);
    // Sub-reports print under their own titles: "Dos" before the report, the others after.
    std::vector<std::string> marks;
    // Bookmarks follow print order: "Dos" is placed before the report and so comes first, on page
    // 0, followed by "Uno" and "Tres".
    for (const Bookmark& mark : report.Frame().bookmarks) {
        marks.push_back(mark.label);
    }
    EXPECT_EQ(marks, (std::vector<std::string>{"Dos", "Uno", "Tres"}));
    EXPECT_EQ(report.Frame().bookmarks[0].page, 0u);
    x.f.closeJob(job);
}

// Each malformed block must be refused with 0: a wrong structSize; a location filling its whole
// buffer with no terminator; a password that does the same; table index 1 when a report has one
// table; an unknown job; window options with structSize 24. No call succeeded in setting a
// database, so startJob fails and its error mentions the database.
TEST(Engine, BlocksAreChecked) {
    Fixture x;
    std::int16_t job = x.f.openJob(x.report.c_str());
    ASSERT_NE(job, 0);
    MpeTableLocation location;
    ASSERT_TRUE(FillTableLocation(location, x.database.string()));
    MpeTableLogOn logOn;
    ASSERT_TRUE(FillTableLogOn(logOn, x.database.string(), testing::kTestPassword));

    MpeTableLocation wrongSize = location;
    wrongSize.structSize = 256;
    MpeTableLocation unterminated = location;
    std::memset(unterminated.location, 'x', sizeof unterminated.location);
    MpeTableLogOn noPassword = logOn;
    std::memset(noPassword.password, 'p', sizeof noPassword.password);
    MpeWindowOptions options{};
    options.structSize = 24;

    EXPECT_EQ(x.f.setTableLocation(job, 0, &wrongSize), 0);
    EXPECT_EQ(x.f.setTableLocation(job, 0, &unterminated), 0);
    EXPECT_EQ(x.f.setTableLocation(job, 1, &location), 0) << "reports have one table";
    EXPECT_EQ(x.f.setTableLocation(999, 0, &location), 0);
    EXPECT_EQ(x.f.setTableLogOn(job, 0, &noPassword, 1), 0);
    EXPECT_EQ(x.f.setWindowOptions(job, &options), 0);
    EXPECT_EQ(x.f.startJob(job, 1), 0) << "started without a database";
    EXPECT_NE(LastError().find("base de datos"), std::string::npos);
    x.f.closeJob(job);
}

// With the wrong password, startJob returns 0 and nothing is handed to the presenter.
TEST(Engine, WrongPasswordFailsTheStart) {
    Fixture x;
    std::int16_t job = x.f.openJob(x.report.c_str());
    MpeTableLocation location;
    MpeTableLogOn logOn;
    ASSERT_TRUE(FillTableLocation(location, x.database.string()));
    ASSERT_TRUE(FillTableLogOn(logOn, x.database.string(), "otra"));
    x.f.setTableLocation(job, 0, &location);
    x.f.setTableLogOn(job, 0, &logOn, 1);
    EXPECT_EQ(x.f.startJob(job, 1), 0);
    EXPECT_TRUE(x.presenter.reports.empty());
    x.f.closeJob(job);
}

// The viewer is built after the base Fixture, so database is already set when databasePath copies
// it. databasePath is declared before viewer because the viewer is constructed from it.
struct ViewerFixture : Fixture {
    RecordingPrompts prompts;
    std::string databasePath = database.string();
    CReportViewer viewer{engine, prompts, databasePath, ";PWD=qm48t2vxr9d"};
};

// The third argument reaches the window request as groupList 1. The window opens maximised with no
// parent and is raised and activated once, as window 1, the id Present returned. Afterwards no job
// remains, yet the presented report still has its rows and pages, because the presenter holds its
// own shared pointer.
TEST(EngineViewer, LaunchOpensAMaximisedWindowThatOutlivesTheJob) {
    ViewerFixture x;
    x.viewer.ShowReport("Mensajes Enviados por Usuarios a Dominios.rpt", "Título", 1);
    EXPECT_TRUE(x.prompts.prompts.empty());
    ASSERT_EQ(x.presenter.requests.size(), 1u);
    const WindowRequest& request = x.presenter.requests[0];
    EXPECT_EQ(request.title, "Título");
    EXPECT_TRUE(request.Maximized());
    EXPECT_EQ(request.parentWindow, 0u);
    EXPECT_EQ(request.options.groupList, 1);
    EXPECT_EQ(x.presenter.raised, (std::vector<std::pair<std::uint64_t, bool>>{{1, true}}));
    // The job is gone, the window's copy of the report is whole.
    EXPECT_TRUE(x.engine.TopLevelJobs().empty());
    EXPECT_FALSE(x.viewer.HoldsJob());
    EXPECT_EQ(x.presenter.reports[0]->table.rowCount, 3u);
    EXPECT_FALSE(x.presenter.reports[0]->PageCount() == 0);
}

// The window lays pages out long after the job and its definition are gone, the sub-report's
// pages too.
TEST(EngineViewer, PagesLaidOutAfterTheJobCarryTheirSectionTitles) {
    // Lays out every page after the job has closed and collects the text items. The report's
    // section title and its sub-report's title must both be among them.
    ViewerFixture x;
    x.viewer.ShowReport("Mensajes Enviados por Usuarios.rpt", "Usuarios", 0);
    ASSERT_EQ(x.presenter.reports.size(), 1u);
    ASSERT_TRUE(x.engine.TopLevelJobs().empty());
    const RenderedReport& report = *x.presenter.reports[0];
    std::vector<std::string> texts;
    for (std::size_t p = 0; p < report.PageCount(); ++p) {
        for (const PageItem& item : report.layout->LayPage(p).items) {
            if (const auto* text = std::get_if<TextItem>(&item)) {
                texts.push_back(text->text);
            }
        }
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Resumen por usuario"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Mensajes enviados por usuario"), texts.end());
}

// A valid report is copied into the temporary folder, which is both the working directory during
// ShowReport and the database's folder. The viewer must not find it there, and must show the
// opening error under the caption "MORVAX". The working directory is restored right after the call
// so the assertions and later tests run from the original one.
TEST(EngineViewer, ReportMissingBesideTheProgramIsNotTakenFromTheWorkingDirectory) {
    ViewerFixture x;
    // A valid report of that name in the working directory and beside the database.
    std::filesystem::copy_file(std::filesystem::path(ProgramFolder()) / "dominios.rpt",
                               x.folder.Path() / "Solo Aqui.rpt");
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(x.folder.Path());
    x.viewer.ShowReport("Solo Aqui.rpt", "t", 0);
    std::filesystem::current_path(previous);

    EXPECT_TRUE(x.presenter.reports.empty());
    ASSERT_EQ(x.prompts.prompts.size(), 1u);
    EXPECT_EQ(x.prompts.prompts[0].text, "Error abriendo reporte");
    EXPECT_EQ(x.prompts.prompts[0].caption, "MORVAX");
    EXPECT_TRUE(x.engine.TopLevelJobs().empty());
}

// The listing is found in the program folder, opens without the group list, and reads the full
// domains table, over 200 rows.
TEST(EngineViewer, InternationalDomainsFromTheProgramFolder) {
    ViewerFixture x;
    ShowInternationalDomains(x.engine, x.prompts, x.databasePath, ";PWD=qm48t2vxr9d");
    EXPECT_TRUE(x.prompts.prompts.empty());
    ASSERT_EQ(x.presenter.requests.size(), 1u);
    EXPECT_EQ(x.presenter.requests[0].title, "Listado de dominios definidos internacionalmente");
    EXPECT_EQ(x.presenter.requests[0].options.groupList, 0);
    EXPECT_GT(x.presenter.reports[0]->table.rowCount, 200u);
}

// With no presenter registered, showing fails with "Error mostrando reporte" and leaves no job
// behind. The fixture's later unregistering only clears the slot again.
TEST(EngineViewer, NoWindowsMeansErrorShowingReport) {
    ViewerFixture x;
    SetWindowPresenter(nullptr);
    x.viewer.ShowReport("dominios.rpt", "t", 0);
    ASSERT_EQ(x.prompts.prompts.size(), 1u);
    EXPECT_EQ(x.prompts.prompts[0].text, "Error mostrando reporte");
    EXPECT_TRUE(x.engine.TopLevelJobs().empty());
}

// Closing the engine before any launch makes the first ShowReport fail with the opening error.
TEST(EngineViewer, EngineNotOpenedShowsAtTheFirstLaunch) {
    ViewerFixture x;
    x.engine.Close();
    x.viewer.ShowReport("dominios.rpt", "t", 0);
    ASSERT_EQ(x.prompts.prompts.size(), 1u);
    EXPECT_EQ(x.prompts.prompts[0].text, "Error abriendo reporte");
}

// The CSV launcher writes one file: a heading line plus three rows, with the first data row's
// second field "España". A launcher asked for a missing report must fail, name that report in its
// error and write no output file.
TEST(FileLauncher, WritesTheReportOrSaysWhyNot) {
    Fixture x;
    std::string path = x.database.string();
    FileReportLauncher csv(path, ";PWD=qm48t2vxr9d", x.folder.Path() / "paises.csv");
    csv.ShowReport("Mensajes Enviados por Paises.rpt", "t", 0);
    ASSERT_TRUE(csv.Succeeded()) << csv.Error();
    ASSERT_EQ(csv.Files().size(), 1u);
    auto rows = testing::ReadCsv(csv.Files()[0]);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][1], "España");

    FileReportLauncher missing(path, ";PWD=qm48t2vxr9d", x.folder.Path() / "x.pdf");
    missing.ShowReport("No Hay.rpt", "t", 0);
    EXPECT_FALSE(missing.Succeeded());
    EXPECT_NE(missing.Error().find("No Hay.rpt"), std::string::npos) << missing.Error();
    EXPECT_FALSE(std::filesystem::exists(x.folder.Path() / "x.pdf"));
}

}  // namespace
}  // namespace morvax::printengine
