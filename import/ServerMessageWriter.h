// SPDX-License-Identifier: MIT
// Puts complete messages into a shared database on a PostgreSQL server, in bulk: messages are
// gathered and stored a few thousand at a time by one statement, which is its own
// transaction, so a message is stored whole or not at all and a failure loses at most the
// gathered ones (importing the log again stores them). Several importers (one per relay) may
// write at once: a message already stored, by this one or another, is skipped by its
// checksum. Each statement takes the checksums in sorted order, so two importers never wait
// for each other in a circle.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "import/MessageRecord.h"

namespace morvax {

namespace db {
class Database;
}

class ServerMessageWriter {
  public:
    // Messages gathered before they are stored, whatever the time.
    static constexpr std::size_t kMessagesPerStatement = 2000;

    ServerMessageWriter(db::Database& db, std::chrono::milliseconds batchTime);

    // False when the checksum is among the gathered messages already (a repeated message);
    // otherwise the message is gathered and counts as stored until the statement tells
    // otherwise (TakeRepeated). Stores the gathered messages when there are enough: throws
    // db::DbError when that fails (they then count as lost).
    bool Add(const MessageRecord& message);
    [[nodiscard]] bool StoreDue() const;
    // Stores what is gathered. Throws db::DbError; the gathered messages then count as lost.
    void Store();

    // Gathered messages the statement found stored already (by another importer, or before),
    // and how many of them had no date, since the last call.
    struct Repeated {
        long long messages = 0;
        long long undated = 0;
    };
    [[nodiscard]] Repeated TakeRepeated();
    [[nodiscard]] long long TakeLost();

  private:
    struct Pending {
        std::string checksum;
        std::string fromUser, fromHost, fromDomain;
        std::string size;
        DateTime date;
        std::vector<MailAddress> recipients;
        std::vector<std::string> delays;
    };

    db::Database& db_;
    std::chrono::milliseconds batchTime_;
    std::chrono::steady_clock::time_point firstAdded_;
    std::vector<Pending> pending_;
    std::unordered_set<std::string> checksums_;
    Repeated repeated_;
    long long lost_ = 0;
};

}  // namespace morvax
