// SPDX-License-Identifier: MIT
// Copying a database file into a server database: messages and recipients read side by side
// in email_id order, handed to the bulk writer of the importer.
#include "import/DatabaseCopy.h"

#include <chrono>

#include "db/Connection.h"
#include "db/Database.h"
#include "db/Statement.h"
#include "import/ServerMessageWriter.h"

namespace morvax {

namespace {

std::string TextOf(const db::Statement& row, int column) {
    return row.ColumnIsNull(column) ? std::string() : std::string(row.ColumnText(column));
}

// A message text as the importer stores it, ASCII letters in lower case: the server compares
// the messages' texts byte by byte, where the file ignored the case of ASCII letters.
std::string FoldedTextOf(const db::Statement& row, int column) {
    std::string text = TextOf(row, column);
    for (char& c : text) {
        c = db::detail::FoldAscii(c);
    }
    return text;
}

}  // namespace

CopyTotals CopyMessages(db::Database& file, db::Database& server,
                        const std::function<void(long long)>& progress) {
    CopyTotals totals;
    {
        db::Statement domains(file, "SELECT localdomain FROM localdomains");
        db::Statement insert(server,
                             "INSERT INTO localdomains (localdomain) VALUES (?1) "
                             "ON CONFLICT DO NOTHING");
        while (domains.Step()) {
            if (!domains.ColumnIsNull(0)) {
                insert.BindText(1, domains.ColumnText(0));
                totals.localDomainsAdded += insert.Execute();
            }
        }
    }

    ServerMessageWriter writer(server, std::chrono::milliseconds{0});
    db::Statement emails(file,
                         "SELECT email_id, checksum, from_user, from_host, from_domain, size, "
                         "date FROM emails ORDER BY email_id");
    db::Statement rcpts(file,
                        "SELECT email_id, to_user, to_host, to_domain, delay FROM rcpts "
                        "ORDER BY email_id, rowid");
    bool rcptReady = rcpts.Step();
    long long read = 0;
    auto settle = [&] {
        const ServerMessageWriter::Repeated repeated = writer.TakeRepeated();
        totals.repeated += repeated.messages;
        totals.copied -= repeated.messages;
        if (progress) {
            progress(read);
        }
    };
    while (emails.Step()) {
        const std::int64_t id = emails.ColumnInt(0);
        MessageRecord m;
        m.checksum = FoldedTextOf(emails, 1);
        m.sender.user = FoldedTextOf(emails, 2);
        m.sender.host = FoldedTextOf(emails, 3);
        m.sender.domain = FoldedTextOf(emails, 4);
        m.size = TextOf(emails, 5);
        const db::Variant date = emails.ColumnValue(6);
        if (const auto* value = std::get_if<DateTime>(&date)) {
            m.date = *value;
        }
        // Recipients of messages that are gone (none in a file of ours) are passed over.
        while (rcptReady && rcpts.ColumnInt(0) < id) {
            rcptReady = rcpts.Step();
        }
        while (rcptReady && rcpts.ColumnInt(0) == id) {
            MailAddress to;
            to.user = FoldedTextOf(rcpts, 1);
            to.host = FoldedTextOf(rcpts, 2);
            to.domain = FoldedTextOf(rcpts, 3);
            m.recipients.push_back(std::move(to));
            m.delays.push_back(TextOf(rcpts, 4));
            rcptReady = rcpts.Step();
        }
        ++read;
        if (writer.Add(m)) {
            ++totals.copied;
        } else {
            ++totals.repeated;
        }
        if (read % ServerMessageWriter::kMessagesPerStatement == 0) {
            settle();
        }
    }
    writer.Store();
    settle();
    return totals;
}

}  // namespace morvax
