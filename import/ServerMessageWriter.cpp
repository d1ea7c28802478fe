// SPDX-License-Identifier: MIT
// Bulk inserts into the server: one statement stores the emails rows (skipping stored
// checksums) and the recipients of those that went in, and answers with their checksums.
#include "import/ServerMessageWriter.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Statement.h"
#include "db/ValueConversion.h"
#include "resources/Placeholders.h"

namespace morvax {

namespace {

// The first CTE inserts one emails row per position of the parallel arrays ?1 to ?6 and returns
// email_id and checksum only for rows that went in. The second joins each recipient (arrays ?7 to
// ?11, one position per recipient) to those rows by checksum, so a message skipped by ON CONFLICT
// loses its recipients too. The final SELECT therefore lists only the checksums stored now.
constexpr std::string_view kBulkInsert = R"sql(
WITH e AS (
    INSERT INTO emails (checksum, from_user, from_host, from_domain, size, date)
    SELECT * FROM unnest(?1::text[], ?2::text[], ?3::text[], ?4::text[], ?5::bigint[],
                         ?6::timestamp[])
    ON CONFLICT (checksum) DO NOTHING
    RETURNING email_id, checksum),
r AS (
    INSERT INTO rcpts (email_id, to_user, to_host, to_domain, delay)
    SELECT e.email_id, u.to_user, u.to_host, u.to_domain, u.delay
    FROM unnest(?7::text[], ?8::text[], ?9::text[], ?10::text[], ?11::text[])
         WITH ORDINALITY AS u(checksum, to_user, to_host, to_domain, delay, n)
    JOIN e ON e.checksum = u.checksum
    ORDER BY u.n)
SELECT checksum FROM e)sql";

// An array literal of the server's text form: every element in double quotes, with '"' and
// '\' escaped; absent values as NULL.
class ArrayText {
  public:
    // Every element is quoted, so an empty text goes in as "" (an empty string), never as NULL;
    // a"b becomes "a\"b".
    void Add(std::string_view text) {
        Separate();
        out_ += '"';
        for (char c : text) {
            if (c == '"' || c == '\\') {
                out_ += '\\';
            }
            out_ += c;
        }
        out_ += '"';
    }
    // Unquoted, so the server reads it as SQL NULL rather than the text NULL.
    void AddNull() {
        Separate();
        out_ += "NULL";
    }
    // Call once, after the last element: the text is moved out. With no elements the result is {}.
    [[nodiscard]] std::string Take() {
        out_ += '}';
        return std::move(out_);
    }

  private:
    // Before the first element out_ holds only "{", so a comma goes in from the second on: two
    // elements give {"a","b"}.
    void Separate() { out_ += out_.size() > 1 ? "," : ""; }
    std::string out_ = "{";
};

// The view returned refers to `host` when it is not empty, so it must not outlive that string.
std::string_view HostOrPlaceholder(const std::string& host) {
    return host.empty() ? LocalHostPlaceholder : std::string_view(host);
}

// The size as the file engine stores it: blank or no number is NULL; a fraction is rounded.
void AddSize(ArrayText& sizes, std::string_view text) {
    // An integer is written as its decimal. A finite double below about 9.2e18 in magnitude, which
    // keeps llround inside long long, is rounded half away from zero (12.5 gives 13). Anything
    // else goes in as NULL.
    const db::detail::SqlValue value = db::detail::NumberFromText(text);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        sizes.Add(std::to_string(*integer));
    } else if (const auto* real = std::get_if<double>(&value);
               real != nullptr && std::isfinite(*real) && std::fabs(*real) < 9.2e18) {
        sizes.Add(std::to_string(std::llround(*real)));
    } else {
        sizes.AddNull();
    }
}

}  // namespace

// LIMIT 0 reads no rows: only whether both tables can be named matters.
ServerMessageWriter::ServerMessageWriter(db::Database& db, std::chrono::milliseconds batchTime)
    : db_(db), batchTime_(batchTime) {
    // A database without the tables fails here, before any import.
    db::Statement probe(db_, "SELECT 1 FROM emails, rcpts LIMIT 0");
    probe.Step();
}

// checksums_ only catches repeats within the gathered set; a checksum stored earlier, here or by
// another importer, is caught by ON CONFLICT and counted in Store. The sender's empty host is
// replaced now, the recipients' ones in Store.
bool ServerMessageWriter::Add(const MessageRecord& m) {
    if (!checksums_.insert(m.checksum).second) {
        return false;
    }
    // The clock starts at the first gathered message, so StoreDue measures the age of the oldest
    // one.
    if (pending_.empty()) {
        firstAdded_ = std::chrono::steady_clock::now();
    }
    pending_.push_back({m.checksum, m.sender.user, std::string(HostOrPlaceholder(m.sender.host)),
                        m.sender.domain, m.size, m.date, m.recipients, m.delays});
    // The store happens inside Add, so Add can throw here, and this message is then counted among
    // the lost.
    if (pending_.size() >= kMessagesPerStatement) {
        Store();
    }
    return true;
}

// With nothing gathered, firstAdded_ still holds an old batch's time; the emptiness check keeps
// that from making a store due.
bool ServerMessageWriter::StoreDue() const {
    return !pending_.empty() && std::chrono::steady_clock::now() - firstAdded_ >= batchTime_;
}

void ServerMessageWriter::Store() {
    if (pending_.empty()) {
        return;
    }
    // Sorted by checksum: concurrent importers then meet the same keys in the same order.
    std::vector<std::size_t> order(pending_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Only the indices are sorted; pending_ keeps the order the messages were added in.
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return pending_[a].checksum < pending_[b].checksum;
    });
    ArrayText checksum, fromUser, fromHost, fromDomain, size, date;
    ArrayText rcptChecksum, toUser, toHost, toDomain, delay;
    // Each message adds one element to each emails array and one element to each recipient array
    // per recipient, so each group of arrays stays the same length; a message without recipients
    // adds nothing to the second group.
    for (std::size_t index : order) {
        const Pending& p = pending_[index];
        checksum.Add(p.checksum);
        fromUser.Add(p.fromUser);
        fromHost.Add(p.fromHost);
        fromDomain.Add(p.fromDomain);
        AddSize(size, p.size);
        if (p.date.IsValid()) {
            date.Add(p.date.FormatIso());
        } else {
            date.AddNull();
        }
        for (std::size_t r = 0; r < p.recipients.size(); ++r) {
            rcptChecksum.Add(p.checksum);
            toUser.Add(p.recipients[r].user);
            toHost.Add(HostOrPlaceholder(p.recipients[r].host));
            toDomain.Add(p.recipients[r].domain);
            // A recipient without a matching delay gets an empty text, not NULL.
            delay.Add(r < p.delays.size() ? std::string_view(p.delays[r]) : std::string_view());
        }
    }
    std::unordered_set<std::string> stored;
    try {
        db::Statement insert(db_, kBulkInsert);
        insert.BindText(1, checksum.Take())
            .BindText(2, fromUser.Take())
            .BindText(3, fromHost.Take())
            .BindText(4, fromDomain.Take())
            .BindText(5, size.Take())
            .BindText(6, date.Take())
            .BindText(7, rcptChecksum.Take())
            .BindText(8, toUser.Take())
            .BindText(9, toHost.Take())
            .BindText(10, toDomain.Take())
            .BindText(11, delay.Take());
        while (insert.Step()) {
            stored.emplace(insert.ColumnText(0));
        }
    } catch (const db::DbError&) {
        lost_ += static_cast<long long>(pending_.size());
        pending_.clear();
        checksums_.clear();
        throw;
    }
    // A gathered checksum the server did not return was already stored: 2000 gathered and 1990
    // returned gives 10 repeated.
    for (const Pending& p : pending_) {
        if (stored.count(p.checksum) == 0) {
            ++repeated_.messages;
            repeated_.undated += p.date.IsValid() ? 0 : 1;
        }
    }
    pending_.clear();
    checksums_.clear();
}

// Returns the counts and resets them to zero, so each repeat is reported once.
ServerMessageWriter::Repeated ServerMessageWriter::TakeRepeated() {
    return std::exchange(repeated_, Repeated{});
}

long long ServerMessageWriter::TakeLost() {
    return std::exchange(lost_, 0);
}

}  // namespace morvax
