// SPDX-License-Identifier: MIT
// morvax-cli run as a user runs it, on a database holding the known traffic sample: what it
// prints, its exit status and what it leaves in the database.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/jet/QueryDefs.h"
#include "store/DatabaseLocation.h"
#include "tests/support/ReportTestSupport.h"
#include "tests/support/RunCommand.h"

namespace morvax {
namespace {

using Outcome = test::CommandResult;

// Each test starts from the stored sample traffic. The connection is then closed, so every CLI run
// opens the file by itself.
class CliCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        test::StoreSampleTraffic();
        DatabaseConnection.Close();  // the command opens the file itself
    }

    // Runs morvax-cli with `args` (shell words) on the scratch database, stdin from /dev/null,
    // stderr kept in err_.
    Outcome Cli(const std::string& args) {
        // The stderr file is overwritten by each call, so err_ holds only the last run's messages.
        // Standard input comes from /dev/null, which is not a terminal.
        const std::string errFile = (database.Folder() / "stderr.txt").string();
        const std::string command = std::string("'") + MORVAX_CLI_PATH + "' --db '" +
                                    database.File().string() + "' " + args + " </dev/null 2>'" +
                                    errFile + "'";
        // output holds stdout only, because stderr is redirected to the file.
        Outcome run = test::RunCommand(command);
        std::ifstream err(errFile);
        std::ostringstream text;
        text << err.rdbuf();
        err_ = text.str();
        return run;
    }

    // Opens the database in this process to look at what the command left.
    void Reopen() { ASSERT_TRUE(OpenDatabase()); }

    test::ScratchDatabase database;
    std::string err_;
};

// Each report's rows are written as CSV on stdout. In the fifth case, the "2>/dev/null" among the
// args is overridden by the later redirection to the stderr file, so err_ is still filled.
TEST_F(CliCommand, ReportsWriteTheirRowsAsCsv) {
    struct Case {
        const char* args;
        const char* csv;
    } cases[] = {
        {"report domains",
         "to_host,cuenta_to_host,suma_size\n"
         "gmail.com,7,24002\n"
         "site.zz,1,700\n"
         "yahoo.fr,1,2000\n"},
        {"report domains --received --domains gmail.com,nowhere.net",
         "from_host,cuenta_from_host,suma_size\n"
         "gmail.com,3,1200\n"},
        {"report countries --from '2006-03-07 00:00:00' --to '2006-03-07 23:59:59'",
         "to_domain,cuenta_to_domain,suma_size,name\n"
         "com,2,3000,Comercial\n"
         "fr,1,2000,Francia\n"},
        {"report user-countries --users luis,pedro",
         "from_user,from_host,name,cuenta_to_domain,suma_size\n"
         "luis,correo.ejemplo.cu,Comercial,2,1000\n"
         "pedro,ejemplo.cu,Comercial,1,10001\n"},
        {"report user-domains --received --countries cu 2>/dev/null", ""},
        {"report users --larger-than 10000",
         "date,size,from_user,from_host,from_domain,to_user,to_host,to_domain,localdomain\n"
         "06/03/2006 11:59:59 PM,10001,pedro,ejemplo.cu,cu,x,gmail.com,com,ejemplo.cu\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = Cli(c.args);
        EXPECT_EQ(run.output, c.csv) << err_;
        // An empty expected CSV marks a refused request with status 2. Every other case must
        // succeed with 0.
        EXPECT_EQ(run.status, *c.csv == '\0' ? 2 : 0) << err_;
    }
}

// With --output, stdout stays empty and the report goes to the file. The database is left with the
// users, domains, date range and stored query in the usuarios, dominios, reportdates and
// MensajesDeUsuariosPorDominios objects checked below.
TEST_F(CliCommand, ReportPreparesTheDatabaseAsThePageDoes) {
    const Outcome run = Cli("report user-domains --users ana --domains yahoo.fr --output '" +
                            (database.Folder() / "out.csv").string() + "'");
    ASSERT_EQ(run.status, 0) << err_;
    EXPECT_TRUE(run.output.empty());
    std::ifstream csv(database.Folder() / "out.csv");
    std::ostringstream text;
    text << csv.rdbuf();
    // A file output is rendered by the print engine: its CSV has the report's headings,
    // subtotals and totals.
    EXPECT_EQ(text.str(),
              "\xEF\xBB\xBFUsuario;Dominio de destino;Mensajes;Tama\xC3\xB1o (bytes)\r\n"
              "ana@ejemplo.cu;yahoo.fr;1;2000\r\n"
              "Total de ana@ejemplo.cu;;1;2000\r\n"
              "Total general;;1;2000\r\n");
    // Reopens the file in this process to read what the command left.
    Reopen();
    EXPECT_EQ(test::Column("usuarios", "usuario"), (std::vector<std::string>{"ana"}));
    EXPECT_EQ(test::Column("dominios", "dominio"), (std::vector<std::string>{"yahoo.fr"}));
    EXPECT_EQ(test::QueryRows("SELECT start, \"end\" FROM reportdates"),
              (test::Rows{{"06/03/2006 11:59:58 PM", "09/03/2006 12:00:00 AM"}}));
    // The stored query must join usuarios on from_user and dominios on to_host.
    const std::string sql = db::GetQuerySql(DatabaseConnection, "MensajesDeUsuariosPorDominios");
    EXPECT_NE(sql.find("INNER JOIN usuarios ON mensajes.from_user = usuarios.usuario) INNER JOIN "
                       "dominios ON mensajes.to_host = dominios.dominio) WHERE "),
              std::string::npos);
}

// Bad values fail with status 2. A range refused by the same check the page uses fails with 1. In
// both cases stdout stays empty and stderr names the cause.
TEST_F(CliCommand, RefusedRequestsTellWhyAndFail) {
    struct Case {
        const char* args;
        int status;
        const char* said;
    } cases[] = {
        {"report users --users nadie", 2, "nadie"},
        {"report countries --countries ''", 2, "\"\""},
        {"report user-countries --countries xx", 2, "xx"},
        {"report domains --users ana", 2, "--users"},
        {"report users --larger-than 10240", 2, "--larger-than"},
        {"report cosas", 2, "cosas"},
        {"report domains --from ayer", 2, "ayer"},
        // The range's end comes from the stored messages: the page refuses it.
        {"report domains --from '2006-03-09 00:00:01'", 1,
         "MORVAX: Error: La Fecha inicial es mayor que la Fecha final"},
        {"report international-domains --received", 2, "--received"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = Cli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.output.empty()) << run.output;
        EXPECT_NE(err_.find(c.said), std::string::npos) << err_;
    }
}

TEST_F(CliCommand, InternationalDomainsListTheCountryTable) {
    const Outcome run = Cli("report international-domains");
    ASSERT_EQ(run.status, 0) << err_;
    // The first line is the CSV header.
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')), "domain,name");
    EXPECT_NE(run.output.find("\nfr,Francia\n"), std::string::npos);
}

TEST_F(CliCommand, LocalDomainsAreListedAndReplaced) {
    Outcome run = Cli("local-domains");
    EXPECT_EQ(run.status, 0) << err_;
    EXPECT_EQ(run.output, "ejemplo.cu\ncorreo.ejemplo.cu\n");
    // --set replaces the whole list. "A.CU" repeats "a.cu" apart from case, so only two domains
    // remain.
    run = Cli("local-domains --set a.cu b.cu A.CU");
    EXPECT_EQ(run.status, 0) << err_;
    run = Cli("local-domains");
    EXPECT_EQ(run.output, "a.cu\nb.cu\n");
    EXPECT_EQ(Cli("local-domains --clear").status, 0);
    EXPECT_EQ(Cli("local-domains").output, "");
    // A domain without --set is a usage error.
    EXPECT_EQ(Cli("local-domains a.cu").status, 2);
}

TEST_F(CliCommand, DeleteNeedsAConfirmationAndCompacts) {
    const std::string range = "--from '2006-03-07 00:00:00' --to '2006-03-08 23:59:59'";
    // Standard input is no terminal: without --yes nothing is deleted.
    Outcome run = Cli("delete " + range);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(err_.find("--yes"), std::string::npos);
    EXPECT_EQ(Cli("delete --from '2006-03-07 00:00:00' --yes").status, 2);

    run = Cli("delete " + range + " --yes");
    EXPECT_EQ(run.status, 0) << err_;
    // After the compaction, the "$$$" file next to the database is gone.
    EXPECT_FALSE(std::filesystem::exists(database.File().string() + "$$$"));
    // A second deletion of the same range finds no messages and still succeeds.
    run = Cli("delete " + range + " --yes");
    EXPECT_EQ(run.status, 0) << err_;
    EXPECT_NE(run.output.find("No hay mensajes"), std::string::npos);
    Reopen();
    std::vector<std::string> left = test::Column("emails", "checksum");
    std::sort(left.begin(), left.end());
    // Only q6, q7 and q8, which lie outside the deleted range, remain.
    EXPECT_EQ(left, (std::vector<std::string>{"q6", "q7", "q8"}));
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Arguments that cannot be right are refused with status 2 before the database is opened:
// the file stays byte for byte as it was.
TEST_F(CliCommand, BadArgumentsAreRefusedBeforeTheDatabaseIsTouched) {
    struct Case {
        const char* args;
        const char* said;
    } cases[] = {
        {"local-domains --set", "--clear"},
        {"local-domains --set ''", "dominio no válido"},
        {"local-domains --set a.cu --clear", "--clear"},
        {"local-domains --clear a.cu", "a.cu"},
        {"report domains --output informe.txt", ".txt"},
        {"report domains --from '2006-03-09 00:00:01' --to '2006-03-09 00:00:00'",
         "Error: La Fecha inicial es mayor que la Fecha final"},
        {"report domains gmail.com", "gmail.com"},
    };
    // A byte snapshot taken before any case; every refused run must leave the file identical to
    // it.
    const std::string before = FileBytes(database.File());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = Cli(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.output.empty()) << run.output;
        EXPECT_NE(err_.find(c.said), std::string::npos) << err_;
        EXPECT_EQ(FileBytes(database.File()), before);
    }
    // The list of local domains is unchanged after all the refused --set and --clear cases.
    EXPECT_EQ(Cli("local-domains").output, "ejemplo.cu\ncorreo.ejemplo.cu\n");
}

// An empty file name is a missing file, not SQLite's nameless temporary database.
TEST_F(CliCommand, AnEmptyDatabaseNameCannotBeOpened) {
    // A quoted empty name, "--db=" with nothing after it, and a file that does not exist all fail
    // to open with status 3.
    for (const std::string& args :
         {std::string("--db '' local-domains"), std::string("--db= report domains"),
          "--db '" + (database.Folder() / "falta.mdb").string() + "' local-domains"}) {
        SCOPED_TRACE(args);
        const Outcome run = Cli(args);
        EXPECT_EQ(run.status, 3);
        EXPECT_TRUE(run.output.empty()) << run.output;
        EXPECT_NE(err_.find("Error, Abriendo Base de Datos"), std::string::npos) << err_;
    }
}

// Any sender can choose its address; a spreadsheet opening the CSV must not run it.
TEST_F(CliCommand, CsvTextsNeverStartAFormula) {
    Reopen();
    const DateTime at = test::At(2006, 3, 8, 12, 0, 0);
    // Sender hosts starting with "=" and "@". In the CSV each gets a leading apostrophe, so a
    // spreadsheet reads it as text.
    test::AddMessage("f1", "x@=2+5.evil", -5, at, {"ana@ejemplo.cu"});
    test::AddMessage("f2", "y@@sum(a1).evil", 3, at, {"ana@ejemplo.cu"});
    // Closed again so the CLI opens the file on its own.
    DatabaseConnection.Close();
    const Outcome run = Cli("report domains --received");
    ASSERT_EQ(run.status, 0) << err_;
    EXPECT_EQ(run.output,
              "from_host,cuenta_from_host,suma_size\n"
              "'=2+5.evil,1,-5\n"
              "'@sum(a1).evil,1,3\n"
              "ejemplo.cu.spam.net,1,300\n"
              "gmail.com,3,1200\n");
}

}  // namespace
}  // namespace morvax
