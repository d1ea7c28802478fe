// SPDX-License-Identifier: MIT
// The request sequence of the report pages: what each page hands to the launcher, what the
// user is told and with which caption, and what stays written when a request is refused or a
// step fails.
#include <gtest/gtest.h>

#include <algorithm>

#include "db/Recordset.h"
#include "db/jet/QueryDefs.h"
#include "platform/ProgramInfo.h"
#include "platform/UserPrompts.h"
#include "reports/DomainReports.h"
#include "reports/UserReports.h"
#include "resources/Texts.h"
#include "store/DatabaseLocation.h"
#include "tests/support/ReportTestSupport.h"

namespace morvax {
namespace {

// A prompt as "caption | icon | text", so a mismatch reads plainly. Every prompt here has a
// single OK button.
std::string Describe(std::string_view caption, PromptIcon icon, std::string_view text) {
    // Joins caption, the icon's underlying integer value and the text with " | ". The icon appears
    // as a number, so two prompts that differ only in icon still compare unequal and show the
    // differing digit in the failure output.
    return std::string(caption) + " | " + std::to_string(static_cast<int>(icon)) + " | " +
           std::string(text);
}

// Turns every recorded prompt, in the order it was shown, into its Describe form, checking on the
// way that each one had only the OK button. Tests compare the whole vector, so both the number and
// the order of the messages are asserted, not just their presence.
std::vector<std::string> Said(const RecordingPrompts& prompts) {
    std::vector<std::string> said;
    for (const auto& p : prompts.prompts) {
        EXPECT_EQ(p.buttons, PromptButtons::Ok);
        said.push_back(Describe(p.caption, p.icon, p.text));
    }
    return said;
}

// Expected form of a message raised by the page itself: caption texts::kMorvax with the error
// icon. PageError(texts::kDatabaseAccessError) and StepError() differ only in caption, which is
// how the tests tell a page's own report from a failed database step.
std::string PageError(std::string_view text) {
    return Describe(texts::kMorvax, PromptIcon::Error, text);
}

// Expected form when a database step fails. The caption is ApplicationName() rather than
// texts::kMorvax, the icon is the error icon, and the text is always texts::kDatabaseAccessError.
std::string StepError() {
    return Describe(ApplicationName(), PromptIcon::Error, texts::kDatabaseAccessError);
}

// Each test gets the scratch database held by `database`, with the sample traffic stored by SetUp.
// The prompts and the launcher record what a request shows and launches, so tests can assert on
// both afterwards.
class ReportRequestFlow : public ::testing::Test {
  protected:
    // gtest calls SetUp after the fixture and its members, the scratch database among them, have
    // been constructed, so the sample traffic is stored before any test body runs.
    void SetUp() override { test::StoreSampleTraffic(); }

    // Reads the statement currently stored under a named query. Tests take a snapshot before
    // RequestReport and compare it afterwards to prove whether the request rewrote the query or
    // left it alone.
    std::string Query(std::string_view name) { return db::GetQuerySql(DatabaseConnection, name); }
    // Both columns of the reportdates table. "end" is quoted because END is an SQL keyword.
    test::Rows ReportDates() { return test::QueryRows("SELECT start, \"end\" FROM reportdates"); }

    test::ScratchDatabase database;
    // Collects every prompt a request raises. Said reads them back, and tests that expect silence
    // check that the list is empty.
    RecordingPrompts prompts;
    // Collects each launch. A refused or failed request must leave this list empty.
    test::RecordingLauncher launcher;
};

// Runs every page in both directions on one shared launcher and one shared prompts recorder.
// Launches are cleared before each case so that exactly one launch per request is counted. Prompts
// accumulate across the loop and are checked to be empty only at the end.
TEST_F(ReportRequestFlow, EachPageAndDirectionLaunchesItsReport) {
    // `make` builds the page behind the ReportRequest base interface. `query` is the named query
    // the page rewrites, and `file`, `title` and `flag` are what it must hand to the launcher.
    struct Case {
        std::function<std::unique_ptr<ReportRequest>(ReportLauncher&, UserPrompts&)> make;
        Direction direction;
        const char *query, *file, *title;
        // The option flag of the launch. The table gives 1 for the users and user-domains pages
        // and 0 for the other pages.
        int flag;
    } cases[] = {
#define MAKE(T) \
    [](ReportLauncher& l, UserPrompts& p) { return std::make_unique<T>(DatabaseConnection, l, p); }
        {MAKE(DomainReportRequest), Direction::Sent, "MensajesPorDominios",
         "Mensajes Enviados por Dominio.rpt",
         "Mensajes enviados por los usuarios de los dominios locales hacia distintos dominios", 0},
        {MAKE(DomainReportRequest), Direction::Received, "MensajesPorDominios",
         "Mensajes Recibidos por Dominio.rpt",
         "Mensajes recibidos por los usuarios de los dominios locales desde distintos dominios", 0},
        {MAKE(CountryReportRequest), Direction::Sent, "MensajesPorPaises",
         "Mensajes Enviados por Paises.rpt",
         "Mensajes enviados por los usuarios de los dominios locales hacia distintos paises", 0},
        {MAKE(CountryReportRequest), Direction::Received, "MensajesPorPaises",
         "Mensajes Recibidos por Paises.rpt",
         "Mensajes recibidos por los usuarios de los dominios locales desde distintos paises", 0},
        {MAKE(UserReportRequest), Direction::Sent, "MensajesPorUsuarios",
         "Mensajes Enviados por Usuarios.rpt",
         "Mensajes enviados por los usuarios de los dominios locales", 1},
        {MAKE(UserReportRequest), Direction::Received, "MensajesPorUsuarios",
         "Mensajes Recibidos por Usuarios.rpt",
         "Mensajes recibidos por los usuarios de los dominios locales", 1},
        {MAKE(UserDomainReportRequest), Direction::Sent, "MensajesDeUsuariosPorDominios",
         "Mensajes Enviados por Usuarios a Dominios.rpt",
         "Mensajes enviados por los usuarios de los dominios locales", 1},
        {MAKE(UserDomainReportRequest), Direction::Received, "MensajesDeUsuariosPorDominios",
         "Mensajes Recibidos por Usuarios de Dominios.rpt",
         "Mensajes recibidos por los usuarios de los dominios locales", 1},
        {MAKE(UserCountryReportRequest), Direction::Sent, "MensajesDeUsuariosPorPaises",
         "Mensajes Enviados por Usuarios a Paises.rpt",
         "Mensajes enviados por los usuarios de los dominios locales hacia distintos paises", 0},
        {MAKE(UserCountryReportRequest), Direction::Received, "MensajesDeUsuariosPorPaises",
         "Mensajes Recibidos por Usuarios de Paises.rpt",
         "Mensajes recibidos por los usuarios de los dominios locales desde distintos paises", 0},
#undef MAKE
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Needed because the launcher is shared across the loop; without it, the size check below
        // would count the previous cases' launches.
        launcher.launches.clear();
        // A fresh request for each case, so no direction or selection carries over from the
        // previous one.
        auto request = c.make(launcher, prompts);
        request->Initialize();
        request->ClickDirection(c.direction);
        // A page uses the same query name for both directions, so for Received this snapshot holds
        // the statement the Sent case just stored. The inequality check below therefore also
        // proves that the two directions produce different statements.
        const std::string before = Query(c.query);
        ASSERT_TRUE(request->RequestReport());
        // Exactly one launch per successful request.
        ASSERT_EQ(launcher.launches.size(), 1u);
        EXPECT_EQ(launcher.launches[0].reportFile, c.file);
        EXPECT_EQ(launcher.launches[0].title, c.title);
        EXPECT_EQ(launcher.launches[0].optionFlag, c.flag);
        // TargetFor maps a direction to the name of the query the page stores. It must agree with
        // the name written into the table.
        EXPECT_EQ(request->TargetFor(c.direction).queryName, c.query);
        EXPECT_NE(Query(c.query), before);
    }
    // Checked once after the loop: none of the ten requests may have shown anything.
    EXPECT_TRUE(prompts.prompts.empty());
}

// A range with equal ends is accepted. The same instant is written into reportdates and into the
// statement, each in its own format.
TEST_F(ReportRequestFlow, RangeAndDatesAreWrittenIntoReportDates) {
    DomainReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    request.range.initial = test::At(2006, 3, 7, 14, 5, 9);
    request.range.final = test::At(2006, 3, 7, 14, 5, 9);  // equal ends are accepted
    ASSERT_TRUE(request.RequestReport());
    // reportdates receives day/month/year with a 12-hour clock. For 7 March 2006 at 14:05:09 this
    // gives "07/03/2006 02:05:09 PM".
    EXPECT_EQ(ReportDates(), (test::Rows{{"07/03/2006 02:05:09 PM", "07/03/2006 02:05:09 PM"}}));
    // The statement embeds the same instant as #month/day/year# with a 24-hour clock, "#03/07/2006
    // 14:05:09#". Only the BETWEEN part is searched for, so the rest of the statement can change
    // without breaking this test.
    EXPECT_NE(Query("MensajesPorDominios")
                  .find("BETWEEN #03/07/2006 14:05:09# AND "
                        "#03/07/2006 14:05:09#"),
              std::string::npos);
}

// Setting initial one second after final is enough for a refusal. Nothing is written: not the
// query, not the dates, and not the selection tables.
TEST_F(ReportRequestFlow, ReversedRangeIsRefusedBeforeAnythingIsWritten) {
    UserDomainReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    // Unchecking a user and typing a host means that a request which got further would write
    // usuarios and dominios. Their emptiness below proves that the date check runs before either
    // rewrite.
    request.users.items.front().checked = false;
    request.domains.anyDomain = false;
    request.domains.list.EndEdit(request.domains.list.Add(), true, "gmail.com");
    request.range.final = test::At(2006, 3, 7, 14, 5, 9);
    // Set after final so that initial lies exactly one second past it.
    request.range.initial = request.range.final.AddSeconds(1);
    // Snapshots of the query and of the dates, for the proof that the refusal left them untouched.
    const std::string query = Query("MensajesDeUsuariosPorDominios");
    const test::Rows dates = ReportDates();

    EXPECT_FALSE(request.RequestReport());
    // A single message, under the page caption, for the date order.
    EXPECT_EQ(Said(prompts), (std::vector<std::string>{PageError(texts::kDateOrderError)}));
    EXPECT_EQ(Query("MensajesDeUsuariosPorDominios"), query);
    EXPECT_EQ(ReportDates(), dates);
    EXPECT_TRUE(test::Column("usuarios", "usuario").empty());
    EXPECT_TRUE(test::Column("dominios", "dominio").empty());
    EXPECT_TRUE(launcher.launches.empty());
}

// A default-constructed DateTime as the end is not caught by the date-order check. The engine then
// refuses the statement built from it, and the stored query keeps its old text.
TEST_F(ReportRequestFlow, InvalidEndPassesTheDateCheckAndTheEngineRefusesTheStatement) {
    DomainReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    // Only the end is replaced; initial keeps the value Initialize proposed.
    request.range.final = DateTime();
    const std::string query = Query("MensajesPorDominios");
    EXPECT_FALSE(request.RequestReport());
    // A single message under the page caption. No second message follows, unlike the case of a
    // missing reportdates row.
    EXPECT_EQ(Said(prompts), (std::vector<std::string>{PageError(texts::kDatabaseAccessError)}));
    EXPECT_EQ(Query("MensajesPorDominios"), query);
    EXPECT_TRUE(launcher.launches.empty());
}

// With reportdates emptied, the query is stored first and writing the dates fails afterwards. This
// gives two messages: the page's own, then one carrying the engine's description with no icon.
TEST_F(ReportRequestFlow, ReportDatesWithoutARowGivesTwoMessagesAfterTheQueryIsStored) {
    DatabaseConnection.ExecuteNative("DELETE FROM reportdates");
    CountryReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    ASSERT_FALSE(request.RequestReport());
    ASSERT_EQ(prompts.prompts.size(), 2u);
    EXPECT_EQ(Said(prompts)[0], PageError(texts::kDatabaseAccessError));
    EXPECT_FALSE(prompts.prompts[1].text.empty());  // the engine's description
    // This second prompt uses the application name as caption and PromptIcon::None, so it differs
    // from StepError in icon and text.
    EXPECT_EQ(prompts.prompts[1].caption, ApplicationName());
    EXPECT_EQ(prompts.prompts[1].icon, PromptIcon::None);
    // BuildQuery rebuilds the statement from the same controls. Its equality with the stored query
    // shows the query was saved before the dates step failed.
    std::string sql;
    ASSERT_TRUE(request.BuildQuery(sql));
    EXPECT_EQ(Query("MensajesPorPaises"), sql);
    EXPECT_TRUE(launcher.launches.empty());
}

// On the users page the same missing reportdates row is told only once, with the page caption, and
// the named query still holds a users statement.
TEST_F(ReportRequestFlow, UsersPageTellsAMissingReportDatesRowOnce) {
    DatabaseConnection.ExecuteNative("DELETE FROM reportdates");
    UserReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    ASSERT_FALSE(request.RequestReport());
    EXPECT_EQ(Said(prompts), (std::vector<std::string>{PageError(texts::kDatabaseAccessError)}));
    // Only the opening of the users statement is checked.
    EXPECT_NE(Query("MensajesPorUsuarios").find("SELECT * FROM (((mensajes "), std::string::npos);
    EXPECT_TRUE(launcher.launches.empty());
}

// Deleting the querydefs row and dropping the view of the same name removes the named query. The
// request stops while storing it, and reportdates stays as it was, which shows the query is stored
// before the dates are written.
TEST_F(ReportRequestFlow, MissingNamedQueryEndsTheRequestBeforeTheDates) {
    DatabaseConnection.ExecuteNative(
        "DELETE FROM querydefs WHERE name = 'MensajesPorDominios';"
        "DROP VIEW \"MensajesPorDominios\";");
    // Snapshot of the dates, to prove the request never reached them.
    const test::Rows dates = ReportDates();
    DomainReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    EXPECT_FALSE(request.RequestReport());
    EXPECT_EQ(Said(prompts), (std::vector<std::string>{PageError(texts::kDatabaseAccessError)}));
    EXPECT_EQ(ReportDates(), dates);
    EXPECT_TRUE(launcher.launches.empty());
}

// The domain page refuses before rewriting its query. The users page also refuses, but it has
// already written its selection of users by the time it checks the domains.
TEST_F(ReportRequestFlow, EmptyDomainListIsRefused) {
    // On the user pages the user selection is already written by then.
    DomainReportRequest domains(DatabaseConnection, launcher, prompts);
    domains.Initialize();
    // "Cualquiera" unchecked with no typed host leaves no target at all.
    domains.domains.anyDomain = false;
    const std::string query = Query("MensajesPorDominios");
    EXPECT_FALSE(domains.RequestReport());
    EXPECT_EQ(Query("MensajesPorDominios"), query);

    UserReportRequest users(DatabaseConnection, launcher, prompts);
    users.Initialize();
    users.users.items.front().checked = false;
    users.domains.anyDomain = false;
    EXPECT_FALSE(users.RequestReport());
    // Both refusals give the same page message, one per request, because the two requests share
    // the prompts recorder.
    EXPECT_EQ(Said(prompts), (std::vector<std::string>{PageError(texts::kNoTargetDomain),
                                                       PageError(texts::kNoTargetDomain)}));
    // One user was unchecked, so usuarios holds all the others, one fewer row than the list. This
    // proves the users were written before the domain check refused.
    EXPECT_EQ(test::Column("usuarios", "usuario").size(), users.users.items.size() - 1);
    EXPECT_TRUE(test::Column("dominios", "dominio").empty());
    EXPECT_TRUE(launcher.launches.empty());
}

// With no user checked, the request stops before both selection tables. The unchecked country
// would otherwise have caused dominios to be written.
TEST_F(ReportRequestFlow, NoUserCheckedIsRefusedWithNothingWritten) {
    UserCountryReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    // UnmarkAll clears every check in the list, which leaves no user selected.
    request.users.UnmarkAll();
    request.countries.items.front().checked = false;
    const std::string query = Query("MensajesDeUsuariosPorPaises");
    EXPECT_FALSE(request.RequestReport());
    EXPECT_EQ(Said(prompts), (std::vector<std::string>{PageError(texts::kNoUserSelected)}));
    EXPECT_EQ(Query("MensajesDeUsuariosPorPaises"), query);
    EXPECT_TRUE(test::Column("usuarios", "usuario").empty());
    EXPECT_TRUE(test::Column("dominios", "dominio").empty());
}

// Unchecking every country is refused in the same way as an empty domain list: the query is kept
// and dominios stays empty.
TEST_F(ReportRequestFlow, NoCountryCheckedIsRefused) {
    CountryReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    request.countries.UnmarkAll();
    const std::string query = Query("MensajesPorPaises");
    EXPECT_FALSE(request.RequestReport());
    EXPECT_EQ(Said(prompts), (std::vector<std::string>{PageError(texts::kNoCountrySelected)}));
    EXPECT_EQ(Query("MensajesPorPaises"), query);
    EXPECT_TRUE(test::Column("dominios", "dominio").empty());
}

// The selection tables are rewritten only when a restriction is set. With every user checked and
// "Cualquiera" checked, the rows inserted here survive the request.
TEST_F(ReportRequestFlow, UnrestrictedRequestsLeaveTheSelectionTablesAlone) {
    // Prior rows that any rewrite of the two tables would remove.
    DatabaseConnection.ExecuteNative(
        "INSERT INTO dominios VALUES ('old.host'); INSERT INTO usuarios VALUES ('old')");
    UserDomainReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    // "Cualquiera" checked: the typed entries do not count.
    request.domains.list.Append("gmail.com");
    // The host appended while "Cualquiera" is checked must not turn into a restriction.
    ASSERT_TRUE(request.RequestReport());
    EXPECT_EQ(test::Column("dominios", "dominio"), (std::vector<std::string>{"old.host"}));
    EXPECT_EQ(test::Column("usuarios", "usuario"), (std::vector<std::string>{"old"}));
}

// Typed hosts are stored once each, in the order typed. "B.NET" is dropped as a repeat of "b.net"
// regardless of case, while the empty entry is kept as a row of its own.
TEST_F(ReportRequestFlow, DomainEntriesAreStoredOnceInListOrder) {
    DomainReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    // In the Received direction the remote side is the sender, so the dominios join is made on
    // from_host.
    request.ClickDirection(Direction::Received);
    request.domains.anyDomain = false;
    for (const char* entry : {"b.net", "a.org", "B.NET", ""}) {
        request.domains.list.EndEdit(request.domains.list.Add(), true, entry);
    }
    ASSERT_TRUE(request.RequestReport());
    EXPECT_TRUE(prompts.prompts.empty());
    EXPECT_EQ(test::Column("dominios", "dominio"),
              (std::vector<std::string>{"b.net", "a.org", ""}));
    // Confirms that the dominios restriction was joined on the sender's host.
    EXPECT_NE(Query("MensajesPorDominios").find("ON mensajes.from_host = dominios.dominio"),
              std::string::npos);
}

// The fault strikes after the delete of the old selection has run. The old row coming back shows
// that the rewrite of dominios is undone as a whole when a later insert fails, and that the
// request then stops before storing the query or launching.
TEST_F(ReportRequestFlow, FailedSelectionRewriteEndsTheRequestAndKeepsTheOldSelection) {
    DatabaseConnection.ExecuteNative("INSERT INTO dominios VALUES ('old.host')");
    DomainReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    request.domains.anyDomain = false;
    request.domains.list.Append("a.net");
    request.domains.list.Append("b.net");
    const std::string query = Query("MensajesPorDominios");
    // The delete and the first entry go through; the second entry finds the disk full.
    DatabaseConnection.SetWriteFault(db::WriteFault{3, SQLITE_FULL, false});
    EXPECT_FALSE(request.RequestReport());
    // Cleared at once so that the checks below read the database without the fault.
    DatabaseConnection.SetWriteFault(std::nullopt);
    // A failed step is told once, with the application name as caption rather than the page
    // caption.
    EXPECT_EQ(Said(prompts), (std::vector<std::string>{StepError()}));
    EXPECT_EQ(test::Column("dominios", "dominio"), (std::vector<std::string>{"old.host"}));
    EXPECT_EQ(Query("MensajesPorDominios"), query);
    EXPECT_TRUE(launcher.launches.empty());
}

// A write fault during the user selection rewrite is also told once, in StepError's form, and ends
// the request without a launch.
TEST_F(ReportRequestFlow, FailedUserRewriteIsToldWithTheApplicationName) {
    UserReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    // Unchecking the last user makes the request rewrite usuarios, so a write is attempted while
    // the fault is set.
    request.users.items.back().checked = false;
    DatabaseConnection.SetWriteFault(db::WriteFault{1, SQLITE_IOERR, true});
    EXPECT_FALSE(request.RequestReport());
    DatabaseConnection.SetWriteFault(std::nullopt);
    EXPECT_EQ(Said(prompts), (std::vector<std::string>{StepError()}));
    EXPECT_TRUE(launcher.launches.empty());
}

// ---- page initialisation and lists

std::vector<std::string> Texts(const CheckList& list) {
    // Collects the item texts and sorts them, so lists filled in the engine's order compare
    // against a fixed expectation.
    std::vector<std::string> texts;
    for (const CheckItem& item : list.items) {
        // A freshly filled list starts with every item checked. The streamed text names the first
        // item that is not.
        EXPECT_TRUE(item.checked) << item.text;
        texts.push_back(item.text);
    }
    std::sort(texts.begin(), texts.end());  // the engine's order is not fixed
    return texts;
}

// ClickDirection rebuilds the user list: senders for Sent, recipients for Received, each checked
// again. Initialize resets the page to Sent with its matching caption.
TEST_F(ReportRequestFlow, UserListFollowsTheDirection) {
    UserCountryReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    EXPECT_EQ(request.TargetCaption(), texts::kTargetCountriesSent);
    // luis's messages pass both local domains, yet he is listed once.
    EXPECT_EQ(Texts(request.users), (std::vector<std::string>{"ana", "luis", "maria", "pedro"}));
    // Unmarked so that AllChecked below proves the switch rebuilt the list and checked it again.
    request.users.UnmarkAll();
    request.ClickDirection(Direction::Received);
    EXPECT_EQ(request.TargetCaption(), texts::kTargetCountriesReceived);
    EXPECT_EQ(Texts(request.users), (std::vector<std::string>{"ana", "luis"}));
    EXPECT_TRUE(request.users.AllChecked());
    EXPECT_FALSE(request.IsSent());
    // A new window starts over with sent messages.
    request.Initialize();
    // Initialize on the same object puts the direction back to Sent.
    EXPECT_TRUE(request.IsSent());
    EXPECT_EQ(request.TargetCaption(), texts::kTargetCountriesSent);
    EXPECT_TRUE(prompts.prompts.empty());
}

// A message whose sender and recipient have no host still enters both user lists, as "root" among
// the senders and "cron" among the recipients.
TEST_F(ReportRequestFlow, LocalDeliveriesCountThroughThePlaceholderDomain) {
    // Sender "root", 50 bytes, one recipient "cron"; neither name carries a host part.
    test::AddMessage("q10", "root", 50, test::At(2006, 3, 8, 0, 0, 0), {"cron"});
    UserReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    EXPECT_EQ(Texts(request.users),
              (std::vector<std::string>{"ana", "luis", "maria", "pedro", "root"}));
    EXPECT_EQ(request.TargetCaption(), texts::kTargetDomainsSent);
    request.ClickDirection(Direction::Received);
    EXPECT_EQ(request.TargetCaption(), texts::kTargetDomainsReceived);
    EXPECT_EQ(Texts(request.users), (std::vector<std::string>{"ana", "cron", "luis"}));
}

// With only a local domain that no message uses, the user list is empty. The request still
// succeeds, with no usuarios restriction.
TEST_F(ReportRequestFlow, WithoutLocalSendersThereIsNoUserRestriction) {
    // SetLocalDomains together with the DELETE leaves nowhere.example as the only row in
    // localdomains.
    test::SetLocalDomains({"nowhere.example"});
    DatabaseConnection.ExecuteNative(
        "DELETE FROM localdomains WHERE localdomain <> 'nowhere.example'");
    UserReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    EXPECT_TRUE(request.users.items.empty());
    ASSERT_TRUE(request.RequestReport());
    // Both join slots after the localdomains join stay empty, "localdomain) ) ) WHERE", so neither
    // usuarios nor dominios is joined.
    EXPECT_NE(Query("MensajesPorUsuarios").find("localdomain) ) ) WHERE"), std::string::npos);
}

// The country list holds one item per row of the domains table, each one checked, with the country
// name as the item's detail.
TEST_F(ReportRequestFlow, CountryListHoldsEveryDomainChecked) {
    CountryReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    EXPECT_EQ(request.TargetCaption(), texts::kTargetCountriesSent);
    const auto domains = test::QueryRows("SELECT count(*) FROM domains");
    // The count comes back from the engine as text, so the size is turned into a string before
    // comparing.
    EXPECT_EQ(std::to_string(request.countries.items.size()), domains.at(0).at(0));
    auto fr = std::find_if(request.countries.items.begin(), request.countries.items.end(),
                           [](const CheckItem& i) { return i.text == "fr"; });
    ASSERT_NE(fr, request.countries.items.end());
    EXPECT_EQ(fr->detail, "Francia");
    EXPECT_TRUE(request.countries.AllChecked());
}

// With an empty domains table there is nothing to uncheck, so dominios is not rewritten, and the
// inner join on domains yields no rows.
TEST_F(ReportRequestFlow, EmptyCountryTableMeansNoRestrictionAndNoRows) {
    DatabaseConnection.ExecuteNative("DELETE FROM domains");
    CountryReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    EXPECT_TRUE(request.countries.items.empty());
    ASSERT_TRUE(request.RequestReport());
    EXPECT_TRUE(test::NamedQueryRows("MensajesPorPaises").empty());
    EXPECT_TRUE(test::Column("dominios", "dominio").empty());
}

// Initialize proposes the span from the earliest to the latest message date in the sample: q8 at
// 23:59:58 on 6 March through q6 at 00:00:00 on 9 March.
TEST_F(ReportRequestFlow, ProposedRangeRunsFromTheEarliestToTheLatestMessage) {
    DomainReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    EXPECT_EQ(request.range.initial, test::At(2006, 3, 6, 23, 59, 58));
    EXPECT_EQ(request.range.final, test::At(2006, 3, 9, 0, 0, 0));
}

// With the connection closed, Initialize reports three failures. The first two use the page
// caption and the last uses the application name, and the range falls back to now on both ends.
TEST_F(ReportRequestFlow, DatabaseFailuresAtInitialisationAreToldAndTheRangeIsNow) {
    DatabaseConnection.Close();
    UserCountryReportRequest request(DatabaseConnection, launcher, prompts);
    // Reading the clock just before and just after Initialize lets the fallback be checked without
    // fixing the time.
    const DateTime before = DateTime::Now();
    request.Initialize();
    const DateTime after = DateTime::Now();
    EXPECT_EQ(Said(prompts),
              (std::vector<std::string>{PageError(texts::kDatabaseAccessError),
                                        PageError(texts::kDatabaseAccessError), StepError()}));
    EXPECT_EQ(request.range.initial, request.range.final);
    EXPECT_GE(request.range.initial, before);
    EXPECT_LE(request.range.initial, after);
}

// Runs without the fixture, on a fresh scratch database that holds no messages. The fallback range
// from now to now passes the date check.
TEST(ReportRange, EmptyDatabaseProposesNowOnBothEnds) {
    test::ScratchDatabase database;
    RecordingPrompts prompts;
    test::RecordingLauncher launcher;
    CountryReportRequest request(DatabaseConnection, launcher, prompts);
    const DateTime before = DateTime::Now();
    request.Initialize();
    EXPECT_EQ(request.range.initial, request.range.final);
    EXPECT_GE(request.range.initial, before);
    EXPECT_LE(request.range.initial, DateTime::Now());
    // Equal ends are accepted, so a request on an empty store succeeds without any prompt.
    EXPECT_TRUE(request.RequestReport());  // such a range is accepted
    EXPECT_TRUE(prompts.prompts.empty());
}

// A single message gives equal ends, both at its date.
TEST(ReportRange, SingleMessageGivesEqualEnds) {
    test::ScratchDatabase database;
    test::AddMessage("only", "ana@ejemplo.cu", 10, test::At(2010, 1, 2, 3, 4, 5), {"b@c.de"});
    RecordingPrompts prompts;
    test::RecordingLauncher launcher;
    DomainReportRequest request(DatabaseConnection, launcher, prompts);
    request.Initialize();
    EXPECT_EQ(request.range.initial, test::At(2010, 1, 2, 3, 4, 5));
    EXPECT_EQ(request.range.final, test::At(2010, 1, 2, 3, 4, 5));
}

// Position 0 gives an empty threshold; every other position gives a decimal byte count. For
// example, item 1, " 10 KBytes", gives "10000", which the users statement turns into size > 10000.
TEST(SizeThreshold, ItemsGiveDecimalByteCounts) {
    RecordingPrompts prompts;
    test::RecordingLauncher launcher;
    // The request is never initialised. Here SizeThreshold is read only through
    // sizeThresholdPosition.
    UserReportRequest request(DatabaseConnection, launcher, prompts);
    const char* expected[] = {"", "10000", "50000", "100000", "500000", "1000000", "2000000"};
    // Seven items, matching the loop bound below.
    ASSERT_EQ(SizeThresholdItems().size(), std::size(expected));
    for (int position = 0; position < 7; ++position) {
        request.sizeThresholdPosition = position;
        EXPECT_EQ(request.SizeThreshold(), expected[position]);
    }
    // A position of -1 also gives an empty threshold, the same as position 0.
    request.sizeThresholdPosition = -1;  // nothing chosen
    EXPECT_EQ(request.SizeThreshold(), "");
    EXPECT_EQ(SizeThresholdItems()[1].text, " 10 KBytes");
}

}  // namespace
}  // namespace morvax
