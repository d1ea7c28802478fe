// SPDX-License-Identifier: MIT
// morvax-cli delete while morvax-cli import runs on the same file, at several moments of the
// import: the compaction replaces the file under the import, which must go on in the new file,
// so every message the import counts as new is stored; the file keeps its owner and mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "db/Database.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "store/ConnectString.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"

namespace morvax {
namespace {

namespace fs = std::filesystem;

long long Count(const fs::path& file, const std::string& sql) {
    db::Database db;
    db.Open(file, ConnectString);
    db::Statement count(db, sql);
    EXPECT_TRUE(count.Step());
    return count.ColumnInt(0);
}

// Messages of January 1901, a month no generated log reaches: the deletion takes exactly these.
void SeedOldMessages(const fs::path& file, int count) {
    db::Database db;
    db.Open(file, ConnectString);
    db::Transaction transaction(db);
    db::Statement insert(db,
                         "INSERT INTO emails (checksum, from_user, from_host, from_domain, size, "
                         "date) VALUES (?1, 'ana', 'empresa.cu', 'cu', 100, ?2)");
    for (int i = 0; i < count; ++i) {
        insert.BindText(1, "old" + std::to_string(i)).BindDouble(2, 367.0 + i / 1000.0).Execute();
    }
    transaction.Commit();
}

// Runs morvax-cli with its output in `out`; the exit status. Everything the child needs is made
// before the fork: another thread of the test may be in the allocator at that moment.
int RunCli(const std::vector<std::string>& args, const fs::path& out) {
    std::vector<char*> argv{const_cast<char*>(MORVAX_CLI)};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execv(MORVAX_CLI, argv.data());
        ::_exit(127);
    }
    ::close(fd);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Text(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ConcurrentDelete, EveryMessageCountedAsNewIsInTheFileWhateverTheMoment) {
    const fs::path dir = test::FreshTestFolder("morvax-concurrent");
    const std::string log = (dir / "maillog").string();
    ASSERT_EQ(
        std::system(
            (std::string(MORVAX_GENLOG) + " --lines 200000 --seed 7 --output " + log).c_str()),
        0);
    const fs::path reference = dir / "reference.mdb";
    test::CreateTestDatabase(reference);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunCli({"--db", reference.string(), "import", log}, dir / "reference.out"), 0);
    const long long importMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - started)
                                   .count();
    const long long all = Count(reference, "SELECT count(*) FROM emails");
    ASSERT_GT(all, 10000);

    const bool root = ::geteuid() == 0;
    int overlapped = 0;
    // Deletions from the start to the middle of an import as long as the reference one. A
    // deletion may still wait for the whole import when the other core is busy, so the later
    // moments are tried only until one deletion has run inside an import.
    const long long delays[] = {0,
                                importMs / 8,
                                importMs / 4,
                                importMs / 2,
                                importMs / 16,
                                3 * importMs / 8,
                                importMs / 3,
                                3 * importMs / 4};
    for (std::size_t run = 0; run < std::size(delays) && (run < 4 || overlapped == 0); ++run) {
        const long long delayMs = delays[run];
        SCOPED_TRACE("delete after " + std::to_string(delayMs) + " ms");
        const fs::path file = dir / ("MORVAX-" + std::to_string(delayMs) + ".mdb");
        test::CreateTestDatabase(file);
        SeedOldMessages(file, 2000);
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        if (root) {
            ASSERT_EQ(::chown(file.c_str(), 4242, 4343), 0);
        }

        std::thread import([&] {
            EXPECT_EQ(RunCli({"--db", file.string(), "import", log}, dir / "import.out"), 0)
                << Text(dir / "import.out");
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        const int deleted = RunCli({"--db", file.string(), "delete", "--from",
                                    "1901-01-01 00:00:00", "--to", "1901-01-31 23:59:59", "--yes"},
                                   dir / "delete.out");
        overlapped += Count(file, "SELECT count(*) FROM emails") < all ? 1 : 0;
        import.join();

        const std::string deleteOut = Text(dir / "delete.out");
        EXPECT_EQ(deleted, 0) << deleteOut;
        EXPECT_NE(deleteOut.find("se ha compactado"), std::string::npos) << deleteOut;
        std::smatch counted;
        const std::string importOut = Text(dir / "import.out");
        ASSERT_TRUE(
            std::regex_search(importOut, counted, std::regex("Total de mensajes nuevos: ([0-9]+)")))
            << importOut;
        EXPECT_EQ(Count(file, "SELECT count(*) FROM emails"), std::stoll(counted[1]));
        EXPECT_EQ(std::stoll(counted[1]), all) << "messages failed while the file was compacted";
        EXPECT_EQ(Count(file, "SELECT count(*) FROM emails WHERE checksum LIKE 'old%'"), 0);

        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_uid, root ? 4242u : ::geteuid());
        EXPECT_FALSE(fs::exists(file.string() + "$$$"));
    }
    // The test only means something when some deletion ran while the import was writing.
    EXPECT_GT(overlapped, 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace morvax
