// SPDX-License-Identifier: MIT
// The supplied database: its tables, indexes, fixed rows and domain names, the view mensajes,
// and mkdb, which writes it and never overwrites a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/Statement.h"
#include "resources/Placeholders.h"
#include "store/ConnectString.h"
#include "store/DomainNames.h"
#include "store/Schema.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestFolder.h"

namespace morvax::db {
namespace {

namespace fs = std::filesystem;
using test::QueryValue;
using test::TempFolder;

// Steps through the statement and returns the first column of each row, one row per line.
std::string Lines(Database& db, const std::string& sql) {
    Statement statement(db, sql);
    std::string out;
    while (statement.Step()) {
        out += std::string(statement.ColumnText(0)) + "\n";
    }
    return out;
}

// Each test gets a database as mkdb builds it, in its own temporary folder.
class SchemaTest : public ::testing::Test {
  protected:
    TempFolder dir;
    Database db = test::CreateAndOpen(dir / "MORVAX.mdb");
};

TEST_F(SchemaTest, TablesHaveTheirColumnsAndTypes) {
    struct Case {
        const char* table;
        const char* columns;  // name type, in order
    } cases[] = {
        {"emails",
         "email_id INTEGER,checksum TEXT,from_user TEXT,from_host TEXT,from_domain TEXT,"
         "size INTEGER,date DATETIME REAL"},
        {"rcpts", "email_id INTEGER,to_user TEXT,to_host TEXT,to_domain TEXT,delay TEXT"},
        {"localdomains", "localdomain TEXT"},
        {"domains", "domain TEXT,name TEXT"},
        {"dominios", "dominio TEXT"},
        {"usuarios", "usuario TEXT"},
        {"reportdates", "start DATETIME REAL,end DATETIME REAL"},
        {"querydefs", "name TEXT,sql TEXT"},
        {"mensajes",
         "date DATETIME REAL,size INTEGER,from_user TEXT,from_host TEXT,from_domain TEXT,"
         "to_user TEXT,to_host TEXT,to_domain TEXT"},
    };
    for (const Case& c : cases) {
        Statement info(db, std::string("PRAGMA table_info(") + c.table + ")");
        std::string columns;
        while (info.Step()) {
            columns += (columns.empty() ? "" : ",") + std::string(info.ColumnText(1)) + " " +
                       std::string(info.ColumnText(2));
        }
        EXPECT_EQ(columns, c.columns) << c.table;
    }
    // Indexes that SQLite creates on its own have no SQL in sqlite_master, so this lists only the
    // explicitly created ones.
    EXPECT_EQ(Lines(db,
                    "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                    "ORDER BY name"),
              "dominios_dominio\nemails_checksum\nemails_date\nlocaldomains_localdomain\n"
              "rcpts_email_id\nusuarios_usuario\n");
    // '*' works as the wildcard here too, matching the indexes whose SQL begins with CREATE
    // UNIQUE.
    EXPECT_EQ(Lines(db,
                    "SELECT name FROM sqlite_master WHERE type = 'index' AND sql LIKE "
                    "'CREATE UNIQUE*' ORDER BY name"),
              "dominios_dominio\nemails_checksum\nlocaldomains_localdomain\nusuarios_usuario\n");
    // AUTOINCREMENT keeps SQLite from reusing the email_id of a deleted message.
    EXPECT_NE(
        QueryValue(db, "SELECT sql FROM sqlite_master WHERE name = 'emails'").find("AUTOINCREMENT"),
        std::string::npos);
    EXPECT_EQ(QueryValue(db, "PRAGMA user_version"), std::to_string(store::kSchemaVersion));
    EXPECT_EQ(QueryValue(db, "PRAGMA encoding"), "UTF-8");
}

// The placeholder is the only local domain and reportdates has one row, while the message and list
// tables start empty. Each of the five querydefs has a view of the same name.
TEST_F(SchemaTest, FixedRows) {
    EXPECT_EQ(Lines(db, "SELECT localdomain FROM localdomains"),
              std::string(LocalHostPlaceholder) + "\n");
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM reportdates"), "1");
    for (const char* table : {"emails", "rcpts", "dominios", "usuarios"}) {
        EXPECT_EQ(QueryValue(db, std::string("SELECT count(*) FROM ") + table), "0") << table;
    }
    EXPECT_EQ(Lines(db, "SELECT name FROM querydefs ORDER BY name"),
              "MensajesDeUsuariosPorDominios\nMensajesDeUsuariosPorPaises\nMensajesPorDominios\n"
              "MensajesPorPaises\nMensajesPorUsuarios\n");
    EXPECT_EQ(QueryValue(db,
                         "SELECT count(*) FROM sqlite_master WHERE type = 'view' AND name IN "
                         "(SELECT name FROM querydefs)"),
              "5");
}

// Every country code of ISO 3166-1 (Debian's iso-codes), the other country domains in use and
// the generic domains, each once, lower case, with a Spanish name.
TEST_F(SchemaTest, DomainsNameEveryCountryAndGenericDomain) {
    std::set<std::string> stored;
    Recordset set = Recordset::OpenQuery(db, "SELECT * FROM domains");
    for (; !set.IsEOF(); set.MoveNext()) {
        std::string domain = std::get<std::string>(set.GetField("domain"));
        // insert returns false in second for a domain already in the set, which catches any domain
        // stored twice.
        EXPECT_TRUE(stored.insert(domain).second) << "twice: " << domain;
        // Two to six lower-case letters, with no dot and no upper case.
        EXPECT_TRUE(std::regex_match(domain, std::regex("[a-z]{2,6}"))) << domain;
        EXPECT_FALSE(std::get<std::string>(set.GetField("name")).empty()) << domain;
    }

    const fs::path isoCodes = "/usr/share/iso-codes/json/iso_3166-1.json";
    std::ifstream in(isoCodes);
    // The test needs the iso-codes JSON file and fails when it is missing.
    ASSERT_TRUE(in) << "iso-codes is missing: " << isoCodes;
    std::stringstream json;
    json << in.rdbuf();
    std::string text = json.str();
    // Captures each two-letter upper-case code that follows "alpha_2".
    std::regex alpha2(R"re("alpha_2":\s*"([A-Z]{2})")re");
    int countries = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), alpha2);
         it != std::sregex_iterator(); ++it) {
        std::string code = (*it)[1];
        for (char& c : code) {
            // In ASCII, adding 32 turns 'A'..'Z' into 'a'..'z', so "ES" becomes "es".
            c = static_cast<char>(c + 32);
        }
        EXPECT_TRUE(stored.count(code)) << "country missing: " << code;
        ++countries;
    }
    // At least 249 codes must have been read, so a file that yields few matches cannot pass.
    EXPECT_GE(countries, 249);
    for (const char* generic : {"uk", "com", "net", "org", "edu", "gov", "mil", "int", "info",
                                "biz", "arpa", "name", "pro", "aero", "coop", "museum"}) {
        EXPECT_TRUE(stored.count(generic)) << generic;
    }

    struct Name {
        const char* domain;
        const char* name;
    } names[] = {{"es", "España"},
                 {"mx", "México"},
                 {"pe", "Perú"},
                 {"cu", "Cuba"},
                 {"uk", "Reino Unido"},
                 {"gb", "Reino Unido"},
                 {"ci", "Costa de Marfil"},
                 {"com", "Comercial"}};
    // Spot checks of the Spanish names, accents included. uk and gb share one name.
    for (const Name& n : names) {
        EXPECT_EQ(QueryValue(db, std::string("SELECT name FROM domains WHERE domain = '") +
                                     n.domain + "'"),
                  n.name);
    }
    // Case-insensitive like every text column: a join on an upper-case code still finds it.
    EXPECT_EQ(QueryValue(db, "SELECT name FROM domains WHERE domain = 'ES'"), "España");
}

// mensajes has one row per recipient of a stored message. The orphan recipient with email_id 99
// and the recipient of deleted k2 must not appear.
TEST_F(SchemaTest, MensajesHasOneRowPerStoredRecipient) {
    DateTime when = DateTime::FromParts(2006, 3, 7, 14, 5, 9);
    test::AddMessage(db, "k1", "ana@empresa.cu", 1500, when, {"luis@x.com", "eva@y.org"});
    test::AddMessage(db, "k2", "pepe@empresa.cu", 10, when, {"ana@empresa.cu"});
    db.ExecuteNative(
        "INSERT INTO rcpts (email_id, to_user) VALUES (99, 'huerfano');"
        "DELETE FROM emails WHERE checksum = 'k2'");
    EXPECT_EQ(Lines(db,
                    "SELECT from_user || ',' || from_host || ',' || from_domain || ',' || size "
                    "|| ',' || to_user || ',' || to_host || ',' || to_domain FROM mensajes "
                    "ORDER BY to_user"),
              "ana,empresa.cu,cu,1500,eva,y.org,org\nana,empresa.cu,cu,1500,luis,x.com,com\n");
    Recordset set = Recordset::OpenQuery(db, "SELECT * FROM mensajes");
    // The date column of the view comes back as a DateTime equal to the one stored.
    EXPECT_EQ(std::get<DateTime>(set.GetField("date")), when);
}

// The call must throw DbError with kDatabaseExists, and the file's bytes must stay the same.
// Reaching ADD_FAILURE means that nothing was thrown.
TEST_F(SchemaTest, CreateDatabaseFileNeverReplacesAFile) {
    const std::string before = test::FileBytes(db.Path());
    try {
        store::CreateDatabaseFile(db.Path(), ConnectString);
        ADD_FAILURE();
    } catch (const DbError& error) {
        EXPECT_EQ(error.code(), kDatabaseExists);
    }
    EXPECT_EQ(test::FileBytes(db.Path()), before);
}

using test::CommandResult;

// Merges stderr into stdout so the output checks also see the error messages.
CommandResult RunCommand(const std::string& command) {
    return test::RunCommand(command + " 2>&1");
}

// Exit status is 0 on success and 1 when the file exists or its folder does not. It is 2 with no
// argument. A failed run must not create the missing folder.
TEST(Mkdb, WritesTheDatabaseAndRefusesToOverwrite) {
    TempFolder dir;
    const fs::path output = dir / "MORVAX.mdb";
    const std::string mkdb = MORVAX_MKDB_PATH;

    CommandResult created = RunCommand(mkdb + " '" + output.string() + "'");
    EXPECT_EQ(created.status, 0) << created.output;
    Database db;
    db.Open(output, ConnectString);
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM querydefs"), "5");
    db.Close();

    const std::string before = test::FileBytes(output);
    CommandResult again = RunCommand(mkdb + " '" + output.string() + "'");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.output.find("ya existe"), std::string::npos) << again.output;
    EXPECT_EQ(test::FileBytes(output), before);

    EXPECT_EQ(RunCommand(mkdb).status, 2);
    CommandResult nowhere = RunCommand(mkdb + " '" + (dir / "nada" / "x.mdb").string() + "'");
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_FALSE(fs::exists(dir / "nada"));
}

// Run in an empty folder: whatever the answer, no file appears there.
TEST(Mkdb, OptionsAreNeverTakenForFileNames) {
    TempFolder dir;
    struct Case {
        const char* argument;
        int status;
    } cases[] = {{"--help", 0}, {"-h", 0}, {"--force", 2}, {"-", 2}, {"", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // Each argument is quoted, so even the empty string reaches mkdb as an argument. Every run
        // prints the usage and leaves the folder empty.
        const CommandResult run = RunCommand("cd '" + dir.Path().string() + "' && '" +
                                             MORVAX_MKDB_PATH + "' '" + c.argument + "'");
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find("Uso: mkdb"), std::string::npos) << run.output;
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

// The file is plain SQLCipher with default settings: the sqlcipher shell reads it with the key.
TEST_F(SchemaTest, TheSqlcipherShellReadsItWithThePassword) {
    // Skipped when no sqlcipher shell is on the PATH.
    if (RunCommand("command -v sqlcipher").status != 0) {
        GTEST_SKIP() << "the sqlcipher shell is not installed";
    }
    // Closed so that the shell is the only one with the file open.
    db.Close();
    // The script sets the key and the page size, then asks for the number of domains and for the
    // name of 'es'.
    std::ofstream(dir / "script.sql")
        << "PRAGMA key='qm48t2vxr9d';\nPRAGMA cipher_page_size = 4096;\n"
        << "SELECT count(*) FROM domains;\n"
        << "SELECT name FROM domains WHERE domain = 'es';\n";
    CommandResult run = RunCommand("sqlcipher '" + (dir / "MORVAX.mdb").string() + "' < '" +
                                   (dir / "script.sql").string() + "'");
    EXPECT_EQ(run.status, 0);
    // The count must equal DomainNames().size(), so the table holds exactly that list.
    EXPECT_EQ(run.output, std::to_string(store::DomainNames().size()) + "\nEspaña\n");
}

}  // namespace
}  // namespace morvax::db
