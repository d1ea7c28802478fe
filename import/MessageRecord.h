// SPDX-License-Identifier: MIT
// A message as rebuilt from the log lines that share its queue id, and an address split into
// the parts the database stores.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/DateTime.h"

namespace morvax {

struct MailAddress {
    std::string full;    // after clean-up: brackets off, routing resolved, placeholder added
    std::string user;    // before the first "@" (or after the first "!")
    std::string host;    // after the first "@" (or before the first "!"); may be empty
    std::string domain;  // last label of host; empty when host has no "."

    friend bool operator==(const MailAddress&, const MailAddress&) = default;
};

// Where each distinct recipient of a message stands in its `recipients`, by a hash of `full`:
// the assembly's lookup once a message has more than a few recipients, since a single "to="
// may list thousands. Recipients [0, covered) are in it.
struct RecipientIndex {
    std::unordered_multimap<std::size_t, std::size_t> positions;
    std::size_t covered = 0;
};

struct MessageRecord {
    DateTime date;  // time stamp of the sender line; may be invalid
    std::string queueId;
    MailAddress sender;
    std::string size;        // "size=" text as logged, may be empty
    std::string checksum;    // duplicate key: queue id followed by the "msgid=" value
    int recipientCount = 0;  // "nrcpts=", at least 1
    // The delivered recipients, in order of delivery, and the "xdelay=" text of each
    // (parallel arrays). A message is complete when deliveredCount() reaches recipientCount.
    std::vector<MailAddress> recipients;
    std::vector<std::string> delays;
    // Kept by the assembly while the message is pending; empty for a message of few recipients.
    RecipientIndex recipientIndex;

    [[nodiscard]] int deliveredCount() const { return static_cast<int>(recipients.size()); }
};

}  // namespace morvax
