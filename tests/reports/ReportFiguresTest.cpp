// SPDX-License-Identifier: MIT
// What the reports read after a request, on the known traffic of StoreSampleTraffic: which
// side counts as local, how overlapping local domains multiply rows, the countries' inner
// join, the size threshold and the ends of the range.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/UserPrompts.h"
#include "reports/DomainReports.h"
#include "reports/UserReports.h"
#include "store/DatabaseLocation.h"
#include "tests/support/ReportTestSupport.h"

namespace morvax {
namespace {

using test::Rows;

class ReportFigures : public ::testing::Test {
  protected:
    void SetUp() override { test::StoreSampleTraffic(); }

    // Initialises the page, sets the sample range and the direction, lets `adjust` change the
    // controls, requests the report and returns the rows of the page's named query.
    template <typename Request, typename Adjust>
    Rows Run(Direction direction, Adjust adjust) {
        Request request(DatabaseConnection, launcher, prompts);
        request.Initialize();
        request.ClickDirection(direction);
        request.range = test::SampleRange();
        adjust(request);
        EXPECT_TRUE(request.RequestReport());
        EXPECT_TRUE(prompts.prompts.empty());
        return test::NamedQueryRows(request.TargetFor(direction).queryName);
    }
    template <typename Request>
    Rows Run(Direction direction) {
        return Run<Request>(direction, [](Request&) {});
    }

    test::ScratchDatabase database;
    RecordingPrompts prompts;
    test::RecordingLauncher launcher;
};

TEST_F(ReportFigures, DomainsSentCountLocalSendersOnceForEachLocalDomainTheyEndWith) {
    // luis@correo.ejemplo.cu ends with both local domains: q3 counts twice. The sender host
    // ejemplo.cu.spam.net only contains a local domain (q4 does not count); q8 lies one second
    // before the range; q7 and q6 sit on its two ends.
    EXPECT_EQ(
        Run<DomainReportRequest>(Direction::Sent),
        (Rows{{"gmail.com", "6", "24001"}, {"site.zz", "1", "700"}, {"yahoo.fr", "1", "2000"}}));
}

TEST_F(ReportFigures, DomainsReceivedCountLocalRecipients) {
    EXPECT_EQ(Run<DomainReportRequest>(Direction::Received),
              (Rows{{"ejemplo.cu.spam.net", "1", "300"}, {"gmail.com", "3", "1200"}}));
}

TEST_F(ReportFigures, DomainListMatchesWholeHostNamesOnly) {
    auto rows = Run<DomainReportRequest>(Direction::Sent, [](DomainReportRequest& r) {
        r.domains.anyDomain = false;
        r.domains.list.EndEdit(r.domains.list.Add(), true, "yahoo.fr");
        r.domains.list.EndEdit(r.domains.list.Add(), true, "zz");  // a domain, not a host
    });
    EXPECT_EQ(rows, (Rows{{"yahoo.fr", "1", "2000"}}));
    EXPECT_EQ(test::Column("dominios", "dominio"), (std::vector<std::string>{"yahoo.fr", "zz"}));
}

TEST_F(ReportFigures, TypedHostsMatchWithoutRegardToCase) {
    auto rows = Run<DomainReportRequest>(Direction::Sent, [](DomainReportRequest& r) {
        r.domains.anyDomain = false;
        r.domains.list.EndEdit(r.domains.list.Add(), true, "YAHOO.FR");
    });
    EXPECT_EQ(rows, (Rows{{"yahoo.fr", "1", "2000"}}));
}

TEST_F(ReportFigures, CountriesLeaveOutDomainsMissingFromTheCountryTable) {
    // site.zz has no row in `domains`: q5 is in the domain report but in no country report.
    EXPECT_EQ(Run<CountryReportRequest>(Direction::Sent),
              (Rows{{"com", "6", "24001", "Comercial"}, {"fr", "1", "2000", "Francia"}}));
}

TEST_F(ReportFigures, CountryRestrictionKeepsTheCheckedCodes) {
    auto rows = Run<CountryReportRequest>(Direction::Sent, [](CountryReportRequest& r) {
        for (CheckItem& item : r.countries.items) {
            item.checked = item.text == "fr";
        }
    });
    EXPECT_EQ(rows, (Rows{{"fr", "1", "2000", "Francia"}}));
    EXPECT_EQ(test::Column("dominios", "dominio"), (std::vector<std::string>{"fr"}));
}

TEST_F(ReportFigures, UserDomainsGroupByUserLocalHostAndRemoteHost) {
    EXPECT_EQ(Run<UserDomainReportRequest>(Direction::Sent),
              (Rows{{"ana", "ejemplo.cu", "gmail.com", "3", "13000"},
                    {"ana", "ejemplo.cu", "yahoo.fr", "1", "2000"},
                    {"luis", "correo.ejemplo.cu", "gmail.com", "2", "1000"},
                    {"maria", "ejemplo.cu", "site.zz", "1", "700"},
                    {"pedro", "ejemplo.cu", "gmail.com", "1", "10001"}}));
    EXPECT_EQ(Run<UserDomainReportRequest>(Direction::Received),
              (Rows{{"ana", "ejemplo.cu", "ejemplo.cu.spam.net", "1", "300"},
                    {"ana", "ejemplo.cu", "gmail.com", "1", "400"},
                    {"luis", "correo.ejemplo.cu", "gmail.com", "2", "800"}}));
}

TEST_F(ReportFigures, UserCountriesJoinTheCountryNames) {
    EXPECT_EQ(Run<UserCountryReportRequest>(Direction::Sent),
              (Rows{{"ana", "ejemplo.cu", "Comercial", "3", "13000"},
                    {"ana", "ejemplo.cu", "Francia", "1", "2000"},
                    {"luis", "correo.ejemplo.cu", "Comercial", "2", "1000"},
                    {"pedro", "ejemplo.cu", "Comercial", "1", "10001"}}));
}

TEST_F(ReportFigures, UserRestrictionKeepsTheCheckedUsersUnderEveryLocalDomain) {
    auto rows = Run<UserDomainReportRequest>(Direction::Sent, [](UserDomainReportRequest& r) {
        for (CheckItem& item : r.users.items) {
            item.checked = item.text != "ana";
        }
    });
    EXPECT_EQ(rows, (Rows{{"luis", "correo.ejemplo.cu", "gmail.com", "2", "1000"},
                          {"maria", "ejemplo.cu", "site.zz", "1", "700"},
                          {"pedro", "ejemplo.cu", "gmail.com", "1", "10001"}}));
}

// The sizes of the users page's rows (its second column), sorted: rows with equal sort keys
// come in any order.
std::vector<long> Sizes(const Rows& rows) {
    std::vector<long> sizes;
    for (const auto& row : rows) {
        sizes.push_back(std::stol(row.at(1)));
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

TEST_F(ReportFigures, SizeThresholdIsStrictlyGreater) {
    struct Case {
        int position;
        std::vector<long> sizes;
    } cases[] = {
        // q7 (10001) passes " 10 KBytes"; q6 (10000 bytes exactly) does not.
        {1, {10001}},
        {0, {500, 500, 700, 1000, 2000, 2000, 10000, 10001}},
        {2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        auto rows = Run<UserReportRequest>(
            Direction::Sent, [&](UserReportRequest& r) { r.sizeThresholdPosition = c.position; });
        EXPECT_EQ(Sizes(rows), c.sizes);
    }
}

TEST_F(ReportFigures, RangeIncludesBothEndsToTheSecond) {
    struct Case {
        DateTime initial, final;
        std::string expected;  // rows counted for gmail.com
    } cases[] = {
        {test::At(2006, 3, 6, 23, 59, 59), test::At(2006, 3, 6, 23, 59, 59), "1"},  // q7 alone
        {test::At(2006, 3, 9, 0, 0, 0), test::At(2006, 3, 9, 0, 0, 0), "1"},        // q6 alone
        {test::At(2006, 3, 6, 23, 59, 58), test::At(2006, 3, 9, 0, 0, 0), "7"},     // q8 too
        {test::At(2006, 3, 7, 0, 0, 0), test::At(2006, 3, 8, 23, 59, 59), "4"},     // q1-q3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial.FormatIso());
        auto rows = Run<DomainReportRequest>(Direction::Sent, [&](DomainReportRequest& r) {
            r.range.initial = c.initial;
            r.range.final = c.final;
        });
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().at(0), "gmail.com");
        EXPECT_EQ(rows.front().at(1), c.expected);
    }
}

TEST_F(ReportFigures, UsersPageReadsEveryJoinedColumn) {
    auto rows = Run<UserReportRequest>(Direction::Received);
    // mensajes (8 columns) and localdomains; ana first, then luis twice (two local domains).
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].size(), 9u);
    EXPECT_EQ(rows[0][5], "ana");
    EXPECT_EQ(rows[2][5], "luis");
    EXPECT_EQ(rows[3][5], "luis");
}

}  // namespace
}  // namespace morvax
