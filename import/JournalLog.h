// SPDX-License-Identifier: MIT
// The Sendmail entries of the systemd journal as text log lines, one per entry, written as
// `journalctl -q -o short-iso` prints them, so that the import reads them like a log file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvax {

struct JournalQuery {
    std::string directory;             // a journal directory; empty: this machine's journal
    std::optional<std::string> since;  // local wall-clock time, see ParseJournalTime
    std::optional<std::string> until;
};

struct JournalLogResult {
    bool ok = false;
    long long entries = 0;  // entries written, one line each (more when MESSAGE holds newlines)
    std::string error;      // the Spanish reason when !ok
};

// Microseconds since the epoch of a local wall-clock time "YYYY-MM-DD HH:MM:SS" or
// "YYYY-MM-DD" (midnight). Nothing when the text is not such a time or names no real date.
[[nodiscard]] std::optional<std::uint64_t> ParseJournalTime(std::string_view text);

// Writes to `fd` every entry whose SYSLOG_IDENTIFIER is sendmail, sm-mta or sm-msp-queue and
// whose realtime timestamp lies in [since, until] (to the microsecond, both ends included, as
// journalctl --since/--until), in journal order. Each line is
//   2025-03-08T02:05:01+0100 HOSTNAME IDENT[PID]: MESSAGE
// with journalctl's choices: the time is _SOURCE_REALTIME_TIMESTAMP when the entry has a valid
// one (else the entry's own), in local time; the PID is _PID, else SYSLOG_PID; a tab in MESSAGE
// becomes eight blanks; a MESSAGE with newlines continues on further lines indented to the
// column where it began. One difference, on purpose: a MESSAGE that journalctl hides as
// "[... blob data]" (not UTF-8, or holding control bytes) is written as it is, because the
// import decodes Windows-1252 too and must not lose a delivery.
// Never throws for journal problems; `error` tells why it failed (a bad date, a directory
// that cannot be opened or holds no journal, a read or write error).
[[nodiscard]] JournalLogResult WriteJournalLog(const JournalQuery& query, int fd);

}  // namespace morvax
