// SPDX-License-Identifier: MIT
// morvax-cli import as a script would use it: output, exit status, bad input, and an import
// killed with SIGKILL in the middle, after which the file opens and a new import completes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "db/ConnectString.h"
#include "db/Database.h"
#include "db/Statement.h"
#include "tests/support/TestDatabase.h"

namespace morvax {
namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
};

Result RunCli(const std::string& args) {
    Result r;
    const std::string command = std::string(MORVAX_CLI) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
        r.out.append(buf.data(), n);
    }
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class CliImport : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("morvax-cli-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        db_ = (dir_ / "MORVAX.mdb").string();
        test::CreateTestDatabase(db_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Genlog(int lines, const std::string& name) {
        const std::string path = (dir_ / name).string();
        const std::string cmd = std::string(MORVAX_GENLOG) + " --lines " + std::to_string(lines) +
                                " --seed 7 --output " + path;
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return path;
    }

    long long Count(const std::string& sql) {
        db::Database db;
        db.Open(db_, ConnectString);
        db::Statement s(db, sql);
        EXPECT_TRUE(s.Step());
        return s.ColumnInt(0);
    }

    fs::path dir_;
    std::string db_;
};

TEST_F(CliImport, PrintsCountersAndTotalsAndIsIdempotent) {
    const std::string log = Genlog(3000, "maillog");
    const Result first = RunCli("--db " + db_ + " import " + log);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("Total de líneas: 3000"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Mensajes repetidos: 0"), std::string::npos);
    const long long stored = Count("SELECT COUNT(*) FROM emails");
    ASSERT_GT(stored, 300);
    EXPECT_NE(first.out.find("Total de mensajes nuevos: " + std::to_string(stored)),
              std::string::npos)
        << first.out;

    const long long recipients = Count("SELECT COUNT(*) FROM rcpts");
    const Result second = RunCli("--db " + db_ + " import " + log);
    ASSERT_EQ(second.status, 0);
    EXPECT_NE(second.out.find("Total de mensajes nuevos: 0"), std::string::npos);
    EXPECT_NE(second.out.find("Total de mensajes repetidos: " + std::to_string(stored)),
              std::string::npos)
        << second.out;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), stored);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts"), recipients);
}

TEST_F(CliImport, BadInputIsRefusedWithSpanishMessagesAndStoresNothing) {
    std::ofstream(dir_ / "binary", std::ios::binary) << std::string(
        "\x7f"
        "ELF\0\x02\x01",
        7);
    std::ofstream(dir_ / "empty");
    // 20 MB without a single line feed.
    std::ofstream(dir_ / "oneline", std::ios::binary) << std::string(20 << 20, 'x');
    std::ofstream(dir_ / "latin1", std::ios::binary) << "Jan  5 x kernel: \xE9\xE8\xFF\n";
    for (const char* name : {"binary", "empty", "oneline", "latin1"}) {
        const Result r = RunCli("--db " + db_ + " import " + (dir_ / name).string());
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.out.find("no parece \n corresponder al formato de Sendmail"), std::string::npos)
            << name << ": " << r.out;
    }
    for (const std::string& path : {(dir_ / "missing").string(), dir_.string()}) {
        const Result r = RunCli("--db " + db_ + " import " + path);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("Error, Abriendo archivo para importar datos"), std::string::npos);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 0);
}

TEST_F(CliImport, DatabaseProblemsAreErrorsOfTheOpenAndCreateNothing) {
    const std::string log = Genlog(100, "maillog");
    const std::string missing = (dir_ / "none.mdb").string();
    Result r = RunCli("--db " + missing + " import " + log);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("Error, Abriendo Base de Datos"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(missing));

    const std::string notDb = (dir_ / "text.mdb").string();
    std::ofstream(notDb) << "esto no es una base de datos, sino texto suficiente para fallar";
    const auto before = fs::file_size(notDb);
    r = RunCli("--db " + notDb + " import " + log);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(fs::file_size(notDb), before);

    r = RunCli("import");
    EXPECT_EQ(r.status, 2);
    r = RunCli("--db");
    EXPECT_EQ(r.status, 2);
    r = RunCli("frobnicate");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("orden desconocida"), std::string::npos);
    r = RunCli("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Uso: morvax-cli"), std::string::npos);
}

TEST_F(CliImport, KilledImportLeavesWholeMessagesAndReimportCompletes) {
    const std::string log = Genlog(400000, "big");
    // A clean import into a second database gives the expected totals.
    const std::string reference = (dir_ / "ref.mdb").string();
    test::CreateTestDatabase(reference);
    ASSERT_EQ(RunCli("--db " + reference + " import " + log).status, 0);
    long long expected = 0;
    {
        db::Database db;
        db.Open(reference, ConnectString);
        db::Statement s(db, "SELECT COUNT(*) FROM emails");
        ASSERT_TRUE(s.Step());
        expected = s.ColumnInt(0);
    }

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execl(MORVAX_CLI, MORVAX_CLI, "--db", db_.c_str(), "import", log.c_str(), nullptr);
        ::_exit(127);
    }
    // Kill it once it has committed something, or after at most 20 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && fs::file_size(db_) < 512 * 1024) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended before it could be killed";

    // The file opens (the journal is rolled back), is intact, and holds whole messages only.
    {
        db::Database db;
        db.Open(db_, ConnectString);
        db::Statement check(db, "PRAGMA integrity_check");
        ASSERT_TRUE(check.Step());
        EXPECT_EQ(check.ColumnText(0), "ok");
    }
    const long long partial = Count("SELECT COUNT(*) FROM emails");
    EXPECT_LT(partial, expected);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails e WHERE NOT EXISTS "
                    "(SELECT 1 FROM rcpts r WHERE r.email_id = e.email_id)"),
              0);

    const Result again = RunCli("--db " + db_ + " import " + log);
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("Total de mensajes repetidos: " + std::to_string(partial)),
              std::string::npos)
        << again.out;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), expected);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rcpts"), [&] {
        db::Database db;
        db.Open(reference, ConnectString);
        db::Statement s(db, "SELECT COUNT(*) FROM rcpts");
        EXPECT_TRUE(s.Step());
        return s.ColumnInt(0);
    }());
}

}  // namespace
}  // namespace morvax
