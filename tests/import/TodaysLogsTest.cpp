// SPDX-License-Identifier: MIT
// The same generated traffic in every header layout, program name, compression and split over
// rotated files: each import must store exactly the rows of the classic, plain, single file
// (the year aside, which only layouts with a year write).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "db/Database.h"
#include "db/Statement.h"
#include "import/ImportProgress.h"
#include "import/ImportRun.h"
#include "platform/UserPrompts.h"
#include "store/ConnectString.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"
#include "tools/genlog/LogFiles.h"

namespace morvax {
namespace {

namespace fs = std::filesystem;

// A fixed clock gives every import the same current moment, whatever day the test runs.
DateTime FixedNow() {
    return DateTime::FromParts(2026, 6, 1, 12, 0, 0);
}

class TodaysLogs : public ::testing::Test {
  protected:
    // Each test gets a fresh folder, which TearDown removes with everything generated in it.
    void SetUp() override { dir_ = test::FreshTestFolder("morvax-todays"); }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the log and returns the paths of its files.
    std::vector<std::string> Generate(const std::string& name, genlog::LogFormat format,
                                      genlog::LogProgram program, unsigned files = 1) {
        genlog::Options options;
        options.lines = 20000;
        // The same seed and line count make every variant carry identical traffic; only the
        // layout, program name and number of files differ.
        options.seed = 11;
        options.output = (dir_ / name).string();
        options.files = files;
        options.format = format;
        options.program = program;
        EXPECT_EQ(genlog::WriteLogFiles(options), "");
        std::vector<std::string> paths;
        for (unsigned f = 0; f < files; ++f) {
            // The path of each file is derived from the output base, the file count and the index,
            // so the list matches what was written.
            paths.push_back(genlog::OutputFileName(options.output, files, f));
        }
        return paths;
    }

    // Imports the files into a new database and returns every recipient row with its
    // message, in a fixed order, the date without its year.
    std::vector<std::string> Import(const std::string& name,
                                    const std::vector<std::string>& paths) {
        const fs::path file = dir_ / (name + ".mdb");
        // A new database for every import keeps rows of different variants from mixing.
        test::CreateTestDatabase(file);
        db::Database db;
        db.Open(file, ConnectString);
        ImportProgress progress;
        RecordingPrompts prompts;
        const ImportTotals totals = RunImport(paths, db, progress, prompts, "morvax", FixedNow);
        // The streamed message is only evaluated on failure, when the list is not empty, so
        // reading its first element is then in range.
        EXPECT_TRUE(prompts.prompts.empty()) << name << ": " << prompts.prompts[0].text;
        EXPECT_EQ(totals.unreadableLines, 0) << name;
        EXPECT_EQ(totals.undated, 0) << name;
        // Ordering by checksum and then recipient rowid gives one fixed order, independent of the
        // order in which the files were read.
        db::Statement rows(db,
                           "SELECT e.checksum, e.from_user, e.from_host, e.size, e.date, "
                           "r.to_user, r.to_host, r.delay FROM emails e JOIN rcpts r "
                           "ON r.email_id = e.email_id ORDER BY e.checksum, r.rowid");
        std::vector<std::string> out;
        while (rows.Step()) {
            std::string row;
            for (int c = 0; c < 8; ++c) {
                // Column 4 is the stored date value; it is formatted and cut after the year, e.g.
                // "2026-01-05 10:00:00" becomes "01-05 10:00:00", so layouts with and without a
                // year compare equal.
                row += c == 4 ? DateTime::FromDateValue(rows.ColumnDouble(c)).FormatIso().substr(5)
                              : std::string(rows.ColumnText(c));
                // The separator keeps adjacent fields from running together, so distinct rows
                // cannot produce the same string.
                row += '|';
            }
            out.push_back(std::move(row));
        }
        return out;
    }

    fs::path dir_;
};

TEST_F(TodaysLogs, EveryLayoutAndProgramNameStoresTheSameRows) {
    using genlog::LogFormat;
    using genlog::LogProgram;
    const std::vector<std::string> reference =
        Import("reference", Generate("classic", LogFormat::Classic, LogProgram::Sendmail));
    // A lower bound on rows keeps an empty or broken reference from making every comparison pass.
    ASSERT_GT(reference.size(), 5000u);

    const struct {
        const char* name;
        LogFormat format;
        LogProgram program;
    } variants[] = {
        {"classic-smmta", LogFormat::Classic, LogProgram::SmMta},
        {"classic-mixed", LogFormat::Classic, LogProgram::Mixed},
        {"precise", LogFormat::Precise, LogProgram::Mixed},
        {"iso", LogFormat::Iso, LogProgram::Sendmail},
        {"short-iso", LogFormat::ShortIso, LogProgram::SmMta},
        {"rfc5424", LogFormat::Rfc5424, LogProgram::Mixed},
    };
    for (const auto& v : variants) {
        EXPECT_EQ(Import(v.name, Generate(v.name, v.format, v.program)), reference) << v.name;
    }
    // Rotated into three files, messages straddling two of them included.
    EXPECT_EQ(Import("rotated", Generate("rotated", LogFormat::Iso, LogProgram::Mixed, 3)),
              reference);
}

TEST_F(TodaysLogs, CompressedCopiesStoreWhatThePlainFileStores) {
    const std::vector<std::string> plain =
        Generate("maillog", genlog::LogFormat::ShortIso, genlog::LogProgram::Mixed);
    const std::vector<std::string> reference = Import("plain", plain);
    ASSERT_GT(reference.size(), 5000u);
    // substr(0, 4) gives the file suffix and label: "gzip", "bzip", "xz" and "zstd". The copies
    // carry no compression extension, so the import must recognise the format from the file's
    // contents.
    for (const std::string tool : {"gzip", "bzip2", "xz", "zstd -q"}) {
        const std::string copy = (dir_ / ("copy-" + tool.substr(0, 4))).string();
        ASSERT_EQ(std::system((tool + " -c " + plain[0] + " > " + copy).c_str()), 0) << tool;
        EXPECT_EQ(Import(tool.substr(0, 4), {copy}), reference) << tool;
    }
}

}  // namespace
}  // namespace morvax
