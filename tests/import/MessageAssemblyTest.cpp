// SPDX-License-Identifier: MIT
// Address splitting and the assembly of whole messages from sender and delivery lines.
#include <gtest/gtest.h>

#include "import/CSendmailImporter.h"
#include "resources/Placeholders.h"

namespace morvax {
namespace {

TEST(ParseAddress, SplitsUserHostAndDomain) {
    const std::string ext(ExternalDomainPlaceholder.substr(1));  // without the "@"
    const std::string extTld = ext.substr(ext.rfind('.') + 1);
    struct Case {
        std::string in, full, user, host, domain;
    };
    const Case cases[] = {
        {"<u@a.b.c>", "u@a.b.c", "u", "a.b.c", "c"},
        {"u", "u", "u", "", ""},
        {"<u>", "u@" + ext, "u", ext, extTld},
        {"<>", "@" + ext, "", ext, extTld},
        {"@r1:u@a.b", "u@a.b", "u", "a.b", "b"},
        {"<@r1,@r2:u@a.b>", "u@a.b", "u", "a.b", "b"},
        {"ERROR", "ERROR", "ERROR", "", ""},
        {"hosta!hostb!user", "user@hostb", "user", "hostb", ""},
        {"hosta!user@dom.es", "user@hosta", "user", "hosta", ""},
        {"<x.y!user>", "user@x.y", "user", "x.y", "y"},
        {"a:b!c", "c@a:b", "c", "a:b", ""},
        {"b!c:d@e.f", "c:d@e.f", "c:d", "e.f", "f"},
        {"user@host", "user@host", "user", "host", ""},
        {"<u@a@b.c>", "u@a@b.c", "u", "a@b.c", "c"},
        {"", "", "", "", ""},
        {"<", "<", "<", "", ""},
        {"<u@a.b", "<u@a.b", "<u", "a.b", "b"},
    };
    for (const Case& c : cases) {
        const MailAddress a = CSendmailImporter::ParseAddress(c.in);
        EXPECT_EQ(a.full, c.full) << c.in;
        EXPECT_EQ(a.user, c.user) << c.in;
        EXPECT_EQ(a.host, c.host) << c.in;
        EXPECT_EQ(a.domain, c.domain) << c.in;
    }
}

// Feeds normalised lines with a fixed clock.
class Assembly : public ::testing::Test {
  protected:
    CSendmailImporter importer{[] { return DateTime::FromParts(2026, 6, 1, 12, 0, 0); }};

    std::string Line(std::string_view text) { return importer.ProcessLine(text); }

    static std::string From(std::string_view q, int n, std::string_view extra = "") {
        return "jan  5 10:00:00 h sendmail[1]: " + std::string(q) + ": from=<u@a.b>, size=120, " +
               std::string(extra) + "class=0, nrcpts=" + std::to_string(n) +
               ", msgid=<m1@a.b>, proto=esmtp, relay=a.b";
    }
    static std::string To(std::string_view q, std::string_view rcpts, std::string_view xdelay,
                          std::string_view stat = "sent (ok)", std::string_view mailer = "esmtp") {
        return "jan  5 10:00:02 h sendmail[2]: " + std::string(q) + ": to=" + std::string(rcpts) +
               ", delay=00:00:02, xdelay=" + std::string(xdelay) +
               ", mailer=" + std::string(mailer) +
               ", pri=1, relay=c.d, dsn=2.0.0, stat=" + std::string(stat);
    }
};

TEST_F(Assembly, WorkedExampleCompletesOnOneDeliveryLine) {
    EXPECT_EQ(Line(From("q1", 2)), "");
    EXPECT_EQ(Line(To("q1", "<v@c.d>,<w@e.f>", "00:00:01")), "q1");
    const auto r = importer.TakePending("q1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->date.FormatIso(), "2026-01-05 10:00:00");
    EXPECT_EQ(r->checksum, "q1<m1@a.b>");
    EXPECT_EQ(r->sender.user, "u");
    EXPECT_EQ(r->sender.host, "a.b");
    EXPECT_EQ(r->sender.domain, "b");
    EXPECT_EQ(r->size, "120");
    EXPECT_EQ(r->recipientCount, 2);
    ASSERT_EQ(r->deliveredCount(), 2);
    EXPECT_EQ(r->recipients[0].full, "v@c.d");
    EXPECT_EQ(r->recipients[1].full, "w@e.f");
    EXPECT_EQ(r->delays, (std::vector<std::string>{"00:00:01", "00:00:01"}));
    EXPECT_EQ(importer.PendingCount(), 0u);
}

TEST_F(Assembly, CompletesByDistinctRecipientsOnly) {
    Line(From("q1", 2));
    EXPECT_EQ(Line(To("q1", "<v@c.d>", "00:00:01")), "");
    // The same recipient again replaces its delay and does not count twice.
    EXPECT_EQ(Line(To("q1", "<v@c.d>", "00:00:09")), "");
    // Deferred and bounced deliveries do not count.
    EXPECT_EQ(Line(To("q1", "<w@e.f>", "00:00:01", "deferred: connection refused")), "");
    EXPECT_EQ(Line(To("q1", "<w@e.f>", "00:00:01", "user unknown")), "");
    // An unreadable transmission delay changes nothing, even with status sent.
    EXPECT_EQ(Line(To("q1", "<w@e.f>", "1+00:00:01")), "");
    const MessageRecord* pending = importer.FindPending("q1");
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->deliveredCount(), 1);
    EXPECT_EQ(pending->delays[0], "00:00:09");

    EXPECT_EQ(Line(To("q1", "<w@e.f>", "00:00:03")), "q1");
    const auto r = importer.TakePending("q1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->delays, (std::vector<std::string>{"00:00:09", "00:00:03"}));
}

TEST_F(Assembly, AliasExpansionCompletesOnTheFirstDelivery) {
    Line(From("q2", 1));
    EXPECT_EQ(Line(To("q2", "ana", "00:00:00", "sent", "local")), "q2");
    importer.RemovePending("q2");
    // The other local deliveries of the expanded alias find nothing pending.
    EXPECT_EQ(Line(To("q2", "luis", "00:00:00", "sent", "local")), "");
    EXPECT_EQ(importer.PendingCount(), 0u);
}

TEST_F(Assembly, OneLineMayBringMoreRecipientsThanMissing) {
    Line(From("q3", 3));
    EXPECT_EQ(Line(To("q3", "<a@x.cu>", "00:00:01")), "");
    // Three items allowed by the limit; two are new, so the message ends with 3.
    EXPECT_EQ(Line(To("q3", "<a@x.cu>,<b@x.cu>,<c@x.cu>,<d@x.cu>", "00:00:02")), "q3");
    const auto r = importer.TakePending("q3");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->deliveredCount(), 3);
    EXPECT_EQ(r->recipients[2].full, "c@x.cu");
    EXPECT_EQ(r->delays[0], "00:00:02");

    // With one recipient still missing, two new ones on one line end above the count.
    Line(From("q3b", 2));
    Line(To("q3b", "<a@x.cu>", "00:00:01"));
    EXPECT_EQ(Line(To("q3b", "<b@x.cu>,<c@x.cu>", "00:00:02")), "q3b");
    EXPECT_EQ(importer.TakePending("q3b")->deliveredCount(), 3);
}

TEST_F(Assembly, SenderLineAgainDiscardsCollectedRecipients) {
    Line(From("q4", 2));
    Line(To("q4", "<v@c.d>", "00:00:01"));
    ASSERT_EQ(importer.FindPending("q4")->deliveredCount(), 1);
    Line(From("q4", 2));
    EXPECT_EQ(importer.FindPending("q4")->deliveredCount(), 0);
    // A rejected session (nrcpts=0) and a negative count leave the pending record alone.
    Line(To("q4", "<v@c.d>", "00:00:01"));
    Line(From("q4", 0));
    Line(From("q4", -2));
    EXPECT_EQ(importer.FindPending("q4")->deliveredCount(), 1);
}

TEST_F(Assembly, DeliveryWithoutSenderLineIsIgnored) {
    EXPECT_EQ(Line(To("qx", "<v@c.d>", "00:00:01")), "");
    EXPECT_EQ(importer.PendingCount(), 0u);
}

TEST_F(Assembly, ProgramMailerRecordsTheControllingAddress) {
    Line(From("q5", 2));
    const std::string prog =
        "jan  5 10:00:03 h sendmail[3]: q5: to=\"|/usr/bin/procmail\", ctladdr=<ana@ejemplo.cu> "
        "(1001/1001), delay=00:00:01, xdelay=00:00:01, mailer=prog, stat=sent";
    EXPECT_EQ(Line(prog), "");
    // No check against earlier recipients: the same user twice completes the message.
    EXPECT_EQ(Line(prog), "q5");
    const auto r = importer.TakePending("q5");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->recipients[0].user, "ana");
    EXPECT_EQ(r->recipients[1].host, "ejemplo.cu");

    // With fields between mailer=prog and stat= the line is an ordinary delivery to the
    // program text, and it counts as a recipient of its own.
    Line(From("q6", 1));
    EXPECT_EQ(Line("jan  5 10:00:03 h sendmail[3]: q6: to=\"|/usr/bin/procmail\", "
                   "ctladdr=<ana@ejemplo.cu> (1001/1001), delay=00:00:01, xdelay=00:00:01, "
                   "mailer=prog, pri=30000, dsn=2.0.0, stat=sent"),
              "q6");
    EXPECT_EQ(importer.TakePending("q6")->recipients[0].full, "\"|/usr/bin/procmail\"");
}

TEST_F(Assembly, ChecksumWithoutMessageIdIsTheQueueId) {
    Line("jan  5 10:00:00 h sendmail[1]: q7: from=root, size=10, class=0, nrcpts=1, proto=local");
    EXPECT_EQ(Line(To("q7", "<v@c.d>", "00:00:01")), "q7");
    const auto r = importer.TakePending("q7");
    EXPECT_EQ(r->checksum, "q7");
    EXPECT_EQ(r->sender.user, "root");
    EXPECT_EQ(r->sender.host, "");
}

TEST_F(Assembly, LinesThatAreNotUsable) {
    EXPECT_EQ(Line("jan  5 10:00:00 h postfix[1]: q8: from=<u@a.b>, nrcpts=1, msgid=<x>, x"), "");
    EXPECT_EQ(Line("jan  5 10:00:00 h sendmail[1]: starttls=client, relay=x"), "");
    EXPECT_EQ(Line("jan  5 10:00:00 h sendmail[1]: q9: dsn: user unknown"), "");
    EXPECT_EQ(Line("sendmail"), "");
    EXPECT_EQ(Line(""), "");
    EXPECT_EQ(importer.PendingCount(), 0u);
}

TEST(AssemblyAcrossFiles, PendingMessagesDoNotCarryOver) {
    // Each file gets its own importer: a delivery whose sender line was in the previous file
    // finds nothing pending.
    CSendmailImporter first;
    first.ProcessLine(
        "jan  5 10:00:00 h sendmail[1]: q1: from=<u@a.b>, size=1, nrcpts=1, msgid=<m>, x=y");
    EXPECT_EQ(first.PendingCount(), 1u);
    CSendmailImporter second;
    EXPECT_EQ(second.ProcessLine("jan  5 10:00:01 h sendmail[1]: q1: to=<v@c.d>, delay=00:00:01, "
                                 "xdelay=00:00:01, mailer=esmtp, stat=sent"),
              "");
}

// Messages of many recipients are looked up through an index; what is kept is the same as for
// a few: each address once, at its first place, with the delay of its last delivery.
TEST_F(Assembly, ManyRecipientsKeepTheirFirstPlaceAndTheirLastDelay) {
    const auto list = [](int from, int to) {
        std::string text;
        for (int i = from; i < to; ++i) {
            text += (text.empty() ? "<r" : ",<r") + std::to_string(i) + "@x.cu>";
        }
        return text;
    };
    Line(From("q1", 100));
    // r5 twice in one line; r30-r39 and r0 again on the next.
    EXPECT_EQ(Line(To("q1", list(0, 40) + ",<r5@x.cu>", "00:00:01")), "");
    EXPECT_EQ(Line(To("q1", list(30, 60) + ",<r0@x.cu>", "00:00:02")), "");
    // A program delivery is not looked up: the same user twice is two recipients.
    const std::string prog =
        "jan  5 10:00:03 h sendmail[3]: q1: to=\"|/usr/bin/procmail\", ctladdr=<ana@x.cu> "
        "(1001/1001), delay=00:00:03, xdelay=00:00:03, mailer=prog, stat=sent";
    Line(prog);
    Line(prog);
    // An ordinary delivery to that user finds the first of the two.
    EXPECT_EQ(Line(To("q1", "<ana@x.cu>,<r59@x.cu>,<r60@x.cu>", "00:00:04")), "");

    const MessageRecord* r = importer.FindPending("q1");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->deliveredCount(), 63);
    std::vector<std::string> full, delays;
    for (int i = 0; i < 60; ++i) {
        full.push_back("r" + std::to_string(i) + "@x.cu");
        delays.push_back(i == 0 || i >= 30 ? "00:00:02" : "00:00:01");
    }
    delays[59] = "00:00:04";
    full.insert(full.end(), {"ana@x.cu", "ana@x.cu", "r60@x.cu"});
    delays.insert(delays.end(), {"00:00:04", "00:00:03", "00:00:04"});
    std::vector<std::string> gotFull;
    for (const MailAddress& a : r->recipients) {
        gotFull.push_back(a.full);
    }
    EXPECT_EQ(gotFull, full);
    EXPECT_EQ(r->delays, delays);

    // Complete, and then one more delivery to known recipients: none is added.
    EXPECT_EQ(Line(To("q1", list(0, 100), "00:00:05")), "q1");
    EXPECT_EQ(importer.FindPending("q1")->deliveredCount(), 102);
    EXPECT_EQ(Line(To("q1", list(50, 100), "00:00:06")), "q1");
    EXPECT_EQ(importer.FindPending("q1")->deliveredCount(), 102);
    EXPECT_EQ(importer.FindPending("q1")->delays.back(), "00:00:06");
}

}  // namespace
}  // namespace morvax
