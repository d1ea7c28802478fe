// SPDX-License-Identifier: MIT
// Deleting the messages of a date range and compacting the file in place: what goes, what the
// file looks like afterwards, what the user is asked and told, the recovery of a compaction
// that stopped half-way or was killed, and a connection left open across another's compaction.
#include "store/MessageDeletion.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/Compact.h"
#include "db/Transaction.h"
#include "platform/UserPrompts.h"
#include "resources/Texts.h"
#include "store/ConnectString.h"
#include "store/DatabaseLocation.h"
#include "tests/support/ReportTestSupport.h"

namespace morvax {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Reads the whole file as raw bytes, so two states of the database file can be compared exactly.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every test names its messages by checksum, so the sorted checksum column lists which messages
// are left.
Texts Checksums() {
    Texts checksums = test::Column("emails", "checksum");
    std::sort(checksums.begin(), checksums.end());
    return checksums;
}

// The compacted copy lives beside the database file, under its path with kCompactSuffix appended.
std::string Leftover() {
    return databasePath + std::string(kCompactSuffix);
}

// Each test gets its own scratch database. prompts records every question and message the code
// shows.
class MessageDeletion : public ::testing::Test {
  protected:
    // Messages around one second, t = 2006-03-07 14:05:09.
    void StoreAroundOneSecond() {
        // One message a second before t, two at t and one a second after t, so a range can be
        // checked at both of its ends.
        test::AddMessage("before", "a@x.cu", 1, t.AddSeconds(-1), {"b@y.com"});
        test::AddMessage("at-1", "a@x.cu", 1, t, {"b@y.com"});
        test::AddMessage("at-2", "a@x.cu", 1, t, {"c@y.com", "d@y.com"});
        test::AddMessage("after", "a@x.cu", 1, t.AddSeconds(1), {"b@y.com"});
    }
    // Builds a DateRange from its two ends in the order given; the order is not checked here.
    DateRange Range(const DateTime& initial, const DateTime& final) {
        DateRange range;
        range.initial = initial;
        range.final = final;
        return range;
    }

    test::ScratchDatabase database;
    RecordingPrompts prompts;
    const DateTime t = test::At(2006, 3, 7, 14, 5, 9);
};

TEST_F(MessageDeletion, ProposedRangeEmptiesTheDatabaseAndShrinksTheFile) {
    // Enough rows to make the file grow well beyond its empty size. The schema keeps a
    // deleted message's rcpts rows (they drop out of `mensajes`), so the bulk is in emails.
    const std::string padding(400, 'x');
    // A single transaction around the 2000 inserts avoids a commit per message.
    DatabaseConnection.ExecuteNative("BEGIN");
    for (int i = 0; i < 2000; ++i) {
        test::AddMessage("m" + std::to_string(i), "user" + padding + "@ejemplo.cu", 1000,
                         t.AddSeconds(i * 60), {"r@gmail.com"});
    }
    DatabaseConnection.ExecuteNative("COMMIT");
    // The size is read with the connection closed, and then the database is opened again for the
    // page.
    DatabaseConnection.Close();
    const auto sizeBefore = fs::file_size(databasePath);
    ASSERT_TRUE(OpenDatabase());

    DeleteMessagesModel page(DatabaseConnection, prompts, "morvax");
    // Initialize proposes the span from the first stored message to the last one. The messages are
    // a minute apart, so the last one is 1999 minutes after t.
    page.Initialize();
    EXPECT_EQ(page.range.initial, t);
    EXPECT_EQ(page.range.final, t.AddSeconds(1999 * 60));
    // RequestDeletion asks for confirmation once, then deletes the messages and compacts the file.
    EXPECT_EQ(page.RequestDeletion(), DeletionOutcome::Compacted);

    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, texts::kConfirmDeletion);
    EXPECT_EQ(prompts.prompts[0].caption, texts::kMorvax);
    EXPECT_EQ(prompts.prompts[0].icon, PromptIcon::Question);
    EXPECT_EQ(prompts.prompts[0].buttons, PromptButtons::YesNo);
    ASSERT_TRUE(DatabaseConnection.IsOpen());
    EXPECT_TRUE(Checksums().empty());
    // The rcpts rows remain, but mensajes shows none of them because no message is left to join
    // them to.
    EXPECT_EQ(test::QueryRows("SELECT count(*) FROM mensajes"), (test::Rows{{"0"}}));
    EXPECT_FALSE(fs::exists(Leftover()));
    // A file under a quarter of its earlier size shows that compaction gave back the freed pages.
    // The earlier size is printed if this check fails.
    EXPECT_LT(fs::file_size(databasePath), sizeBefore / 4) << sizeBefore;
}

TEST_F(MessageDeletion, RangesDeleteTheirMessagesWithBothEndsIncluded) {
    struct Case {
        const char* name;
        int from, to;  // seconds from t
        DeletionOutcome outcome;
        Texts left;
    } cases[] = {
        {"equal ends: exactly that second", 0, 0, DeletionOutcome::Compacted, {"after", "before"}},
        {"the second before and t", -1, 0, DeletionOutcome::Compacted, {"after"}},
        {"nothing in range",
         5,
         10,
         DeletionOutcome::NothingInRange,
         {"after", "at-1", "at-2", "before"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh database per case, so one case's deletions never reach the next case.
        test::ScratchDatabase fresh;
        StoreAroundOneSecond();
        // Unlike RequestDeletion, DeleteMessagesInRange asks nothing, so no prompt may appear.
        prompts.prompts.clear();
        EXPECT_EQ(DeleteMessagesInRange(DatabaseConnection,
                                        Range(t.AddSeconds(c.from), t.AddSeconds(c.to)), prompts),
                  c.outcome);
        EXPECT_TRUE(prompts.prompts.empty());
        ASSERT_TRUE(DatabaseConnection.IsOpen());
        EXPECT_EQ(Checksums(), c.left);
    }
}

// When no message lies in the range nothing is written and nothing is compacted, so the file's
// bytes stay the same.
TEST_F(MessageDeletion, RangeWithoutMessagesLeavesTheFileAsItWas) {
    StoreAroundOneSecond();
    DatabaseConnection.Close();
    const std::string before = Bytes(databasePath);
    ASSERT_TRUE(OpenDatabase());
    EXPECT_EQ(
        DeleteMessagesInRange(DatabaseConnection, Range(t.AddSeconds(5), t.AddSeconds(9)), prompts),
        DeletionOutcome::NothingInRange);
    DatabaseConnection.Close();
    EXPECT_EQ(Bytes(databasePath), before);
}

// A range whose start comes after its end is refused with an error before any question is asked.
// Answering No to the confirmation cancels the deletion and keeps every message.
TEST_F(MessageDeletion, ReversedRangeAndNoAnswerDeleteNothing) {
    StoreAroundOneSecond();
    DeleteMessagesModel page(DatabaseConnection, prompts);
    page.range = Range(t.AddSeconds(1), t);
    EXPECT_EQ(page.RequestDeletion(), DeletionOutcome::Refused);
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, texts::kDateOrderError);
    EXPECT_EQ(prompts.prompts[0].caption, texts::kMorvax);
    EXPECT_EQ(prompts.prompts[0].icon, PromptIcon::Error);

    // A RecordingPrompts built with an answer gives that answer to each question.
    RecordingPrompts no(PromptAnswer::No);
    DeleteMessagesModel asked(DatabaseConnection, no);
    asked.range = Range(t, t);
    EXPECT_EQ(asked.RequestDeletion(), DeletionOutcome::Cancelled);
    EXPECT_EQ(no.prompts.size(), 1u);
    EXPECT_EQ(Checksums(), (Texts{"after", "at-1", "at-2", "before"}));
}

// The first write fails with an I/O error. The outcome is DeleteFailed with one error prompt, the
// connection stays open and all four messages remain.
TEST_F(MessageDeletion, FailedDeletionIsToldAndNothingIsCompacted) {
    StoreAroundOneSecond();
    DatabaseConnection.SetWriteFault(db::WriteFault{1, SQLITE_IOERR, true});
    EXPECT_EQ(DeleteMessagesInRange(DatabaseConnection, Range(t, t), prompts),
              DeletionOutcome::DeleteFailed);
    DatabaseConnection.SetWriteFault(std::nullopt);
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, texts::kDatabaseAccessError);
    EXPECT_EQ(prompts.prompts[0].caption, texts::kMorvax);
    EXPECT_TRUE(DatabaseConnection.IsOpen());
    EXPECT_EQ(Checksums(), (Texts{"after", "at-1", "at-2", "before"}));
}

TEST_F(MessageDeletion, LeftoversOfAnInterruptedCompactionGoAtOpenAndNeverStopTheNextOne) {
    StoreAroundOneSecond();
    DatabaseConnection.Close();
    // The files a killed compaction can leave: the compacted copy, its building file and that
    // file's journal, and a building file beside the database.
    const std::string leftovers[] = {Leftover(), Leftover() + ".building",
                                     Leftover() + ".building-journal", databasePath + ".building"};
    for (const std::string& path : leftovers) {
        std::ofstream(path) << "left by a compaction that was killed";
    }
    {
        // While another connection holds the write lock, a compaction may be at work on them.
        db::Database writer;
        writer.Open(databasePath, ConnectString);
        db::Transaction busy(writer);
        ASSERT_TRUE(OpenDatabase());
        for (const std::string& path : leftovers) {
            EXPECT_TRUE(fs::exists(path)) << path;
        }
        // Closed inside the block, before the transaction and the writer are destroyed at its end.
        DatabaseConnection.Close();
    }
    // With no lock held, opening removes every leftover.
    ASSERT_TRUE(OpenDatabase());
    for (const std::string& path : leftovers) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }

    // One that appears while the program runs is replaced by the next compaction.
    std::ofstream(Leftover()) << "an older compacted copy";
    // A stale copy at Leftover() does not stop the compaction. It is replaced and then moved into
    // place, so nothing remains at that path.
    EXPECT_EQ(DeleteMessagesInRange(DatabaseConnection, Range(t, t), prompts),
              DeletionOutcome::Compacted);
    EXPECT_TRUE(prompts.prompts.empty());
    EXPECT_EQ(Checksums(), (Texts{"after", "before"}));
    EXPECT_FALSE(fs::exists(Leftover()));
}

// A compaction killed at any step: the file opens whole, with the rows it had, nothing is left
// beside it, and the next compaction works.
TEST_F(MessageDeletion, KilledAtAnyStepOfTheCompactionTheNextOneStillWorks) {
    using db::CompactionStep;
    // For each step in turn, the child runs CompactInPlace and kills itself with SIGKILL when the
    // callback reports that step, so no cleanup in the compaction runs.
    for (const CompactionStep killAt :
         {CompactionStep::Locked, CompactionStep::CopyStarted, CompactionStep::CopyWritten,
          CompactionStep::CopyNamed, CompactionStep::Replaced}) {
        SCOPED_TRACE(static_cast<int>(killAt));
        test::ScratchDatabase fresh;
        StoreAroundOneSecond();
        // 'before' is deleted outside the compaction, so after the kill the file must still hold
        // exactly the other three messages.
        DatabaseConnection.ExecuteNative("DELETE FROM emails WHERE checksum = 'before'");
        DatabaseConnection.Close();
        // The compaction runs in a forked child so that the kill ends only that process. _exit
        // keeps the child from running the test's own teardown.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                db::CompactInPlace(databasePath, Leftover(), db::CompactLocale, ConnectString,
                                   [killAt](CompactionStep step) {
                                       if (step == killAt) {
                                           ::raise(SIGKILL);
                                       }
                                   });
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A normal exit means the callback never saw the step, and the test fails instead of
        // passing without a kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the step was never reached";

        ASSERT_TRUE(OpenDatabase());
        // The reopened file must pass SQLite's integrity check whichever step the kill hit.
        EXPECT_EQ(test::QueryRows("PRAGMA integrity_check"), (test::Rows{{"ok"}}));
        EXPECT_EQ(Checksums(), (Texts{"after", "at-1", "at-2"}));
        for (const std::string& path : {Leftover(), Leftover() + ".building"}) {
            EXPECT_FALSE(fs::exists(path)) << path;
        }
        // After the recovery, a further deletion compacts as usual.
        EXPECT_EQ(DeleteMessagesInRange(DatabaseConnection, Range(t, t), prompts),
                  DeletionOutcome::Compacted);
        EXPECT_EQ(Checksums(), (Texts{"after"}));
        EXPECT_TRUE(prompts.prompts.empty());
    }
}

// The desktop program left open while morvax-cli deleted messages: its connection still holds
// the file that was replaced; its deletion must reach the file now under the name.
TEST_F(MessageDeletion, AConnectionLeftOpenAcrossACompactionElsewhereWorksOnTheNewFile) {
    StoreAroundOneSecond();
    // CompactDatabase writes a compacted copy at Leftover(). Renaming it over databasePath
    // replaces the file while the fixture's connection is still open on the old one.
    db::CompactDatabase(databasePath, Leftover(), db::CompactLocale, ConnectString);
    fs::rename(Leftover(), databasePath);
    // The deletion has to reach the file now under the name, where only 'after' and 'before'
    // remain.
    EXPECT_EQ(DeleteMessagesInRange(DatabaseConnection, Range(t, t), prompts),
              DeletionOutcome::Compacted);
    EXPECT_EQ(Checksums(), (Texts{"after", "before"}));
}

TEST_F(MessageDeletion, CompactionStoppedBeforeTheMoveIsCompletedAtTheNextOpen) {
    StoreAroundOneSecond();
    DatabaseConnection.ExecuteNative("DELETE FROM emails WHERE checksum = 'before'");
    DatabaseConnection.Close();
    // The state after the old file was deleted and before the copy was moved into place.
    db::CompactDatabase(databasePath, Leftover(), db::CompactLocale, ConnectString);
    // Removing the database file leaves only the compacted copy, as if the move had not happened.
    // Opening must move the copy into place.
    fs::remove(databasePath);
    ASSERT_TRUE(OpenDatabase());
    EXPECT_FALSE(fs::exists(Leftover()));
    // The rows are those of the copy, so 'before', deleted before the compaction, is missing.
    EXPECT_EQ(Checksums(), (Texts{"after", "at-1", "at-2"}));
}

// On an empty database the proposed range is a single instant, no earlier than the time taken just
// before the call, and no prompt appears. On a closed connection the range is still one instant,
// and one error prompt carries the caption passed in.
TEST_F(MessageDeletion, EmptyDatabaseProposesNowAndErrorsAreToldWithTheApplicationName) {
    const DateTime before = DateTime::Now();
    DateRange range = InitDeletionRange(DatabaseConnection, prompts, "morvax");
    EXPECT_EQ(range.initial, range.final);
    EXPECT_GE(range.initial, before);
    EXPECT_TRUE(prompts.prompts.empty());

    DatabaseConnection.Close();
    range = InitDeletionRange(DatabaseConnection, prompts, "morvax");
    EXPECT_EQ(range.initial, range.final);
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, texts::kDatabaseAccessError);
    EXPECT_EQ(prompts.prompts[0].caption, "morvax");
}

}  // namespace
}  // namespace morvax
