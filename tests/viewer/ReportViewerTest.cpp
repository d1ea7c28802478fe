// SPDX-License-Identifier: MIT
// The launch sequence of CReportViewer and the job keeping of CPrintEngine, against a
// recording engine: the exact calls, their arguments and the bytes of every block.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RecordingEngine.h"
#include "platform/ProgramInfo.h"
#include "platform/UserPrompts.h"
#include "reports/viewer/CPrintEngine.h"
#include "reports/viewer/CPrintJob.h"
#include "reports/viewer/CReportViewer.h"
#include "reports/viewer/InternationalDomains.h"

namespace morvax {
namespace {

using testing::EngineCall;
using testing::EngineScript;
using testing::RecordingEngine;

// The database path every fixture hands to the viewer by default; the location and log-on blocks
// are checked to carry it byte for byte.
const std::string kDatabase = "/srv/morvax/datos/MORVAX.mdb";
// The connect text given to every viewer; the log-on block's fourth field is expected to hold only
// the part after its equals sign.
constexpr std::string_view kConnect = ";PWD=qm48t2vxr9d";

// Reads a little-endian 16-bit word, low byte first, so the bytes 0x02, 0x01 give 258; `at` throws
// on an offset past the block instead of reading beyond it.
int Word(const std::vector<std::uint8_t>& block, std::size_t offset) {
    return block.at(offset) | (block.at(offset + 1) << 8);
}

// The text of a field: the bytes up to the terminator, which must lie inside the field.
std::string FieldText(const std::vector<std::uint8_t>& block, std::size_t offset,
                      std::size_t width) {
    // Looks at no more than `width` bytes, so a text that fills its whole field without a zero is
    // not read on into the next field.
    for (std::size_t i = 0; i < width; ++i) {
        if (block.at(offset + i) == 0) {
            return std::string(block.begin() + static_cast<long>(offset),
                               block.begin() + static_cast<long>(offset + i));
        }
    }
    // A non-fatal failure: the caller's comparison still runs, against the empty string.
    ADD_FAILURE() << "field at " << offset << " has no terminator";
    return {};
}

// The location block of ordinal 60 is 258 bytes: a size word at offset 0 that equals the block
// length, then a 256-byte field from offset 2.
void ExpectLocationBlock(const EngineCall& call, std::int16_t job) {
    ASSERT_EQ(call.ordinal, 60);
    EXPECT_EQ(call.args, (std::vector<std::int64_t>{job, 0}));
    // ASSERT returns from this helper only, before Word and FieldText can throw on a short block.
    ASSERT_EQ(call.block.size(), 258u);
    EXPECT_EQ(Word(call.block, 0), 258);
    EXPECT_EQ(FieldText(call.block, 2, 256), kDatabase);
}

// The log-on block of ordinal 58 is 514 bytes: the size word, then four 128-byte fields at 2, 130,
// 258 and 386; the first and third must be empty.
void ExpectLogOnBlock(const EngineCall& call, std::int16_t job) {
    ASSERT_EQ(call.ordinal, 58);
    EXPECT_EQ(call.args, (std::vector<std::int64_t>{job, 0, 1}));
    ASSERT_EQ(call.block.size(), 514u);
    EXPECT_EQ(Word(call.block, 0), 514);
    EXPECT_EQ(FieldText(call.block, 2, 128), "");
    EXPECT_EQ(FieldText(call.block, 130, 128), kDatabase);
    EXPECT_EQ(FieldText(call.block, 258, 128), "");
    EXPECT_EQ(FieldText(call.block, 386, 128), "qm48t2vxr9d");
}

// Builds the expected window-options block of ordinal 1133: thirteen little-endian words, the
// first 26 (13 words × 2 bytes, like the size words of the other blocks), the second the flag
// given as ShowReport's last argument.
std::vector<std::uint8_t> WindowOptionBytes(int flag) {
    const int fields[13] = {26, flag, 0, 1, 0, 1, 1, 1, 1, 0, 0, 1, 0};
    std::vector<std::uint8_t> bytes;
    for (int field : fields) {
        bytes.push_back(static_cast<std::uint8_t>(field & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(field >> 8));
    }
    return bytes;
}

// A report name is expected to reach ordinal 9 joined to the program folder with "/".
std::string ProgramPath(const std::string& file) {
    return ProgramFolder() + "/" + file;
}

// Binds a CPrintEngine to the recorder's export table and opens it; the recorder is declared
// first, so it exists when `engine`'s initializer reads its exports.
struct Fixture {
    explicit Fixture(EngineScript script = {}) : recorder(std::move(script)) {
        engine.Open();
        // Drops the engine-open call, so a test's first recorded call is the first one it causes.
        recorder.ClearCalls();
    }
    RecordingEngine recorder;
    CPrintEngine engine{recorder.Exports()};
    // Collects each prompt the viewer shows, with its text, caption, icon and buttons, so tests
    // can count them.
    RecordingPrompts prompts;
    // A copy per fixture, so a test can change the path before it builds the viewer.
    std::string databasePath = kDatabase;
};

// The viewer is scoped so its destructor has run before the record is read. Job 7 from ordinal 9
// gets its location and log-on, and 1000 answers 0 sub-reports. Then come 1133, 17 with the title,
// the start (11), 98 and a single close (10).
TEST(ReportViewer, ReportWithoutSubreportsFollowsTheSequenceExactly) {
    Fixture f;
    {
        CReportViewer viewer(f.engine, f.prompts, f.databasePath, kConnect);
        viewer.ShowReport("Mensajes Enviados por Dominio.rpt", "Título del reporte", 0);
        EXPECT_FALSE(viewer.HoldsJob());
    }
    const auto& calls = f.recorder.Calls();
    ASSERT_EQ(f.recorder.Ordinals(), (std::vector<int>{9, 60, 58, 1000, 1133, 17, 11, 98, 10}));
    EXPECT_EQ(calls[0].text, ProgramPath("Mensajes Enviados por Dominio.rpt"));
    ExpectLocationBlock(calls[1], 7);
    ExpectLogOnBlock(calls[2], 7);
    // Ordinal 1000 is asked with the job and 1000 as its arguments.
    EXPECT_EQ(calls[3].args, (std::vector<std::int64_t>{7, 1000}));
    EXPECT_EQ(calls[4].block, WindowOptionBytes(0));
    EXPECT_EQ(calls[5].text, "Título del reporte");
    EXPECT_EQ(calls[5].args, (std::vector<std::int64_t>{7, 0, 0, 400, 400, 0x01CB0000, 0}));
    EXPECT_EQ(calls[6].args, (std::vector<std::int64_t>{7, 1}));
    EXPECT_EQ(calls[7].args, (std::vector<std::int64_t>{7, 1}));
    EXPECT_EQ(calls[8].args, (std::vector<std::int64_t>{7}));
    EXPECT_TRUE(f.prompts.prompts.empty());
    // Once the report is closed, the engine keeps no top-level job.
    EXPECT_TRUE(f.engine.TopLevelJobs().empty());
}

// Each sub-report takes five calls: 1001 with its index, 1002 filling a 134-byte block, 1004
// opening it by name (answered 20, 21, 22), then its own location and log-on blocks.
TEST(ReportViewer, ThreeSubreportsGetTheSameBlocksInTheirOrder) {
    EngineScript script;
    script.subreportCount = 3;
    script.subreportNames = {"Resumen", "Detalle", "Anexo"};
    Fixture f(script);
    CReportViewer viewer(f.engine, f.prompts, f.databasePath, kConnect);
    viewer.ShowReport("Mensajes Enviados por Usuarios.rpt", "Usuarios", 1);

    const auto& calls = f.recorder.Calls();
    ASSERT_EQ(f.recorder.Ordinals(), (std::vector<int>{9,    60,   58,   1000,      //
                                                       1001, 1002, 1004, 60,   58,  //
                                                       1001, 1002, 1004, 60,   58,  //
                                                       1001, 1002, 1004, 60,   58,  //
                                                       1133, 17,   11,   98,        //
                                                       10,   10,   10,   10}));
    for (int i = 0; i < 3; ++i) {
        // Sub-report i starts at 4 + 5i: index 0 right after ordinal 1000 at calls[3], and index 2
        // at 14, ending at 18, so the window options are calls[19].
        std::size_t at = 4 + static_cast<std::size_t>(i) * 5;
        EXPECT_EQ(calls[at].args, (std::vector<std::int64_t>{7, 1000, i}));
        // The block as handed over: size 134, empty name, last two words 0.
        const EngineCall& describe = calls[at + 1];
        // The second argument counts up from 0x1000 with the sub-report's index.
        EXPECT_EQ(describe.args, (std::vector<std::int64_t>{7, 0x1000 + i}));
        ASSERT_EQ(describe.block.size(), 134u);
        EXPECT_EQ(Word(describe.block, 0), 134);
        EXPECT_EQ(describe.block[2], 0);
        EXPECT_EQ(Word(describe.block, 130), 0);
        EXPECT_EQ(Word(describe.block, 132), 0);
        EXPECT_EQ(calls[at + 2].text, script.subreportNames[static_cast<std::size_t>(i)]);
        EXPECT_EQ(calls[at + 2].args, (std::vector<std::int64_t>{7}));
        // The sub-report jobs are 20, 21 and 22, because firstSubreportJob defaults to 20 and
        // counts up.
        ExpectLocationBlock(calls[at + 3], static_cast<std::int16_t>(20 + i));
        ExpectLogOnBlock(calls[at + 4], static_cast<std::int16_t>(20 + i));
    }
    // ShowReport's last argument, 1 here, reaches the second word of the window-options block.
    EXPECT_EQ(calls[19].block, WindowOptionBytes(1));
    // Sub-reports closed first, first opened first, then the report.
    EXPECT_EQ(calls[23].args, (std::vector<std::int64_t>{20}));
    EXPECT_EQ(calls[24].args, (std::vector<std::int64_t>{21}));
    EXPECT_EQ(calls[25].args, (std::vector<std::int64_t>{22}));
    EXPECT_EQ(calls[26].args, (std::vector<std::int64_t>{7}));
}

// "Roto" still gets 1001, 1002 and 1004, but once 1004 refuses it, no blocks follow and it is
// never closed. That leaves two closes: "Bueno" and the report. A refusal shows no prompt.
TEST(ReportViewer, SubreportTheEngineRefusesIsSkipped) {
    EngineScript script;
    script.subreportCount = 2;
    script.subreportNames = {"Roto", "Bueno"};
    script.refusedSubreports = {"Roto"};
    Fixture f(script);
    CReportViewer viewer(f.engine, f.prompts, f.databasePath, kConnect);
    viewer.ShowReport("x.rpt", "x", 0);
    EXPECT_EQ(f.recorder.Ordinals(),
              (std::vector<int>{9, 60, 58, 1000, 1001, 1002, 1004, 1001, 1002, 1004, 60, 58, 1133,
                                17, 11, 98, 10, 10}));
    EXPECT_TRUE(f.prompts.prompts.empty());
}

// Start answered 0: no 98 follows, the sub-report and the report are each closed once, and one
// error prompt is shown. Clearing the record inside the scope shows that the destructor closes
// nothing more.
TEST(ReportViewer, FailedStartTellsAndClosesTheJobOnce) {
    EngineScript script;
    script.startResult = 0;
    script.subreportCount = 1;
    script.subreportNames = {"Resumen"};
    Fixture f(script);
    {
        CReportViewer viewer(f.engine, f.prompts, f.databasePath, kConnect);
        viewer.ShowReport("Mensajes Recibidos por Paises.rpt", "Países", 0);
        EXPECT_FALSE(viewer.HoldsJob());
        EXPECT_EQ(f.recorder.Ordinals(), (std::vector<int>{9, 60, 58, 1000, 1001, 1002, 1004, 60,
                                                           58, 1133, 17, 11, 10, 10}));
        f.recorder.ClearCalls();
    }
    EXPECT_TRUE(f.recorder.Calls().empty()) << "destroying the viewer closed something again";
    ASSERT_EQ(f.prompts.prompts.size(), 1u);
    EXPECT_EQ(f.prompts.prompts[0].text, "Error mostrando reporte");
    EXPECT_EQ(f.prompts.prompts[0].caption, "MORVAX");
    EXPECT_EQ(f.prompts.prompts[0].icon, PromptIcon::Error);
    EXPECT_EQ(f.prompts.prompts[0].buttons, PromptButtons::Ok);
}

// Whether the first report was shown or its start failed, the second launch must begin by opening
// a job and close exactly one job, its own. So the first launch left nothing behind to close.
TEST(ReportViewer, SecondLaunchFindsNoJobLeft) {
    struct Case {
        const char* name;
        std::int16_t startResult;
    };
    // Each case builds its own fixture, so the script and the record start fresh.
    for (const Case& c : {Case{"shown", 1}, Case{"start failed", 0}}) {
        SCOPED_TRACE(c.name);
        EngineScript script;
        script.startResult = c.startResult;
        Fixture f(script);
        CReportViewer viewer(f.engine, f.prompts, f.databasePath, kConnect);
        viewer.ShowReport("a.rpt", "a", 0);
        f.recorder.ClearCalls();
        viewer.ShowReport("b.rpt", "b", 0);
        ASSERT_FALSE(f.recorder.Calls().empty());
        EXPECT_EQ(f.recorder.Calls().front().ordinal, 9) << "the second launch closed a job first";
        std::vector<int> ordinals = f.recorder.Ordinals();
        EXPECT_EQ(std::count(ordinals.begin(), ordinals.end(), 10), 1);
    }
}

// firstJob 0 makes ordinal 9 refuse; after it no other call is made, one prompt is shown and the
// viewer keeps no job.
TEST(ReportViewer, OpenRefusedTellsAndCallsNothingElse) {
    EngineScript script;
    script.firstJob = 0;
    Fixture f(script);
    CReportViewer viewer(f.engine, f.prompts, f.databasePath, kConnect);
    viewer.ShowReport("Mensajes Enviados por Paises.rpt", "t", 0);
    EXPECT_EQ(f.recorder.Ordinals(), (std::vector<int>{9}));
    ASSERT_EQ(f.prompts.prompts.size(), 1u);
    EXPECT_EQ(f.prompts.prompts[0].text, "Error abriendo reporte");
    EXPECT_EQ(f.prompts.prompts[0].caption, "MORVAX");
    EXPECT_EQ(f.prompts.prompts[0].icon, PromptIcon::Error);
    EXPECT_FALSE(viewer.HoldsJob());
}

TEST(ReportViewer, DatabasePathThatDoesNotFitABlockIsRefusedBeforeAnyJob) {
    struct Case {
        std::size_t length;
        bool launched;
    };
    // The log-on's database field holds 127 bytes and its terminator.
    for (const Case& c : {Case{127, true}, Case{128, false}, Case{300, false}}) {
        SCOPED_TRACE(c.length);
        Fixture f;
        // "/" plus length − 1 letters gives a path of exactly `length` bytes. 127 fits the
        // 128-byte database field with its terminator; 128 and 300 must be refused before ordinal
        // 9.
        f.databasePath = "/" + std::string(c.length - 1, 'd');
        CReportViewer viewer(f.engine, f.prompts, f.databasePath, kConnect);
        viewer.ShowReport("a.rpt", "a", 0);
        if (c.launched) {
            EXPECT_TRUE(f.prompts.prompts.empty());
            EXPECT_EQ(f.recorder.Calls().front().ordinal, 9);
        } else {
            EXPECT_TRUE(f.recorder.Calls().empty());
            ASSERT_EQ(f.prompts.prompts.size(), 1u);
            EXPECT_EQ(f.prompts.prompts[0].text, "Error abriendo reporte");
        }
    }
}

// The location field is 256 bytes, so 255 letters fit with the zero at index 255 and 256 are
// refused. In the log-on, a 127-byte first text is accepted and a 128-byte second text refused.
TEST(ReportViewer, BlockFillersRefuseTextsWithoutRoomForTheTerminator) {
    MpeTableLocation location{};
    EXPECT_TRUE(FillTableLocation(location, std::string(255, 'a')));
    EXPECT_EQ(location.location[254], 'a');
    EXPECT_EQ(location.location[255], '\0');
    EXPECT_FALSE(FillTableLocation(location, std::string(256, 'a')));
    MpeTableLogOn logOn{};
    EXPECT_TRUE(FillTableLogOn(logOn, std::string(127, 'b'), "pw"));
    EXPECT_FALSE(FillTableLogOn(logOn, std::string(10, 'b'), std::string(128, 'p')));
}

// The fixed report goes through the same nine calls as a report without sub-reports, with its own
// file name and title.
TEST(ReportViewer, InternationalDomainsLaunchesItsFixedReport) {
    Fixture f;
    ShowInternationalDomains(f.engine, f.prompts, f.databasePath, kConnect);
    const auto& calls = f.recorder.Calls();
    ASSERT_EQ(f.recorder.Ordinals(), (std::vector<int>{9, 60, 58, 1000, 1133, 17, 11, 98, 10}));
    EXPECT_EQ(calls[0].text, ProgramPath("dominios.rpt"));
    EXPECT_EQ(calls[4].block, WindowOptionBytes(0));
    EXPECT_EQ(calls[5].text, "Listado de dominios definidos internacionalmente");
    EXPECT_TRUE(f.engine.TopLevelJobs().empty());
}

// Two jobs and a sub-report (job 20) are opened, then the caller drops its handles. Close must
// still close all three, the sub-report first, then the engine (7). A second Close and the
// destructor call nothing.
TEST(PrintEngine, CloseClosesOpenJobsThenTheEngineOnce) {
    EngineScript script;
    script.subreportNames = {"S"};
    RecordingEngine recorder(script);
    {
        CPrintEngine engine(recorder.Exports());
        ASSERT_TRUE(engine.Open());
        auto first = engine.OpenJob("/a.rpt");
        auto second = engine.OpenJob("/b.rpt");
        ASSERT_TRUE(first && second);
        auto sub = engine.OpenSubreport(*first, "S");
        ASSERT_TRUE(sub);
        // Watches the first job after its last caller-owned handle goes: it stays alive while the
        // engine holds it and expires once Close has run.
        std::weak_ptr<CPrintJob> held = first;
        first.reset();
        second.reset();
        sub.reset();
        recorder.ClearCalls();
        engine.Close();
        EXPECT_EQ(recorder.Ordinals(), (std::vector<int>{10, 10, 10, 7}));
        EXPECT_EQ(recorder.Calls()[0].args, (std::vector<std::int64_t>{20}));
        EXPECT_TRUE(held.expired());
        EXPECT_FALSE(engine.IsOpen());
        engine.Close();
        recorder.ClearCalls();
    }
    EXPECT_TRUE(recorder.Calls().empty()) << "the engine was closed twice";
}

// When opening (ordinal 6) fails, neither Close nor the destructor sends ordinal 7.
TEST(PrintEngine, EngineThatDidNotOpenIsNotClosed) {
    EngineScript script;
    script.openEngineResult = 0;
    RecordingEngine recorder(script);
    {
        CPrintEngine engine(recorder.Exports());
        EXPECT_FALSE(engine.Open());
    }
    EXPECT_EQ(recorder.Ordinals(), (std::vector<int>{6}));
}

TEST(PrintEngine, IncompleteExportTableNeverOpens) {
    RecordingEngine recorder;
    std::vector<MpeExport> partial(recorder.Exports().begin(), recorder.Exports().end());
    // Removing the entry at index 4 leaves a table without ordinal 11. The engine must report
    // itself unbound, fail Open without calling anything, and let a viewer show only the
    // open-error prompt.
    partial.erase(partial.begin() + 4);  // ordinal 11
    CPrintEngine engine(partial);
    EXPECT_FALSE(engine.IsBound());
    EXPECT_FALSE(engine.Open());
    RecordingPrompts prompts;
    std::string path = kDatabase;
    CReportViewer viewer(engine, prompts, path, kConnect);
    viewer.ShowReport("a.rpt", "a", 0);
    EXPECT_TRUE(recorder.Calls().empty());
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, "Error abriendo reporte");
}

}  // namespace
}  // namespace morvax
