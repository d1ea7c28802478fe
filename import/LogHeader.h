// SPDX-License-Identifier: MIT
// The header of a log line as today's syslog daemons write it, brought to the classic layout
// the extractors read ("Mon dd hh:mm:ss host tag[pid]: ..."). Runs on the raw bytes of one line,
// before decoding and lower-casing; the header itself is plain ASCII in every layout.
#pragma once

#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace morvax {

enum class HeaderLayout {
    Classic,          // "Dec  8 10:15:01 host ..."
    ClassicFraction,  // "Dec  8 10:15:01.123456 host ..." (journalctl short-precise)
    Iso,              // "2025-12-08T10:15:01.123456+01:00 host ..." (RFC 3339, short-iso)
    Rfc5424,          // "<22>1 2025-12-08T10:15:01Z host app procid msgid [sd] msg"
    Unknown,          // none of the above: the line is left as it is
};

struct ClassicHeader {
    HeaderLayout layout = HeaderLayout::Unknown;
    // The line in classic layout: the input itself, or `buffer` when it had to be rewritten.
    std::string_view line;
    // The time stamp as written, for layouts that carry a year; invalid for the classic ones,
    // whose year the import supplies.
    DateTime dated;
};

// Recognises the header of `raw` and gives the line in classic layout. Only a line that needs
// rewriting (a modern header, a fraction, a Solaris "[ID n facility.level] " tag) is copied,
// into `buffer`. A line whose header matches no layout, or whose stamp names a day that does
// not exist, comes back unchanged as Unknown. Never fails.
[[nodiscard]] ClassicHeader ReadLogHeader(std::string_view raw, std::string& buffer);

// The month of a lower-case three-letter name, English or Spanish ("jan" and "ene" are 1, "dic"
// is 12); -1 for anything else.
[[nodiscard]] int MonthNumber(std::string_view threeLetters);

// True when the line carries the program tag of a Sendmail process: "sendmail[pid]:" or
// "sendmail:", "sm-mta[pid]:" or "sm-msp-queue[pid]:", standing at the start of the line or
// after a blank or a colon; in an RFC 5424 line, one of those names as its APP-NAME.
[[nodiscard]] bool HasSendmailTag(std::string_view line);

// True when the line names a Sendmail process other than by the word "sendmail": the tags
// "sm-mta[pid]:" and "sm-msp-queue[pid]:" at the start of the line or after a blank or a colon.
[[nodiscard]] bool HasSendmailDaemonTag(std::string_view line);

}  // namespace morvax
