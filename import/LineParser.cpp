// SPDX-License-Identifier: MIT
// The field extractors of a Sendmail log line. Each one follows the line layout Sendmail
// writes ("from=", "size=", "nrcpts=", "msgid=" on sender lines; "to=" ... "xdelay=",
// "mailer=", "stat=" on delivery lines) and cuts `rest` exactly as the next extractor expects.
#include <ctime>

#include "import/CSendmailImporter.h"
#include "import/LogHeader.h"
#include "import/LogReader.h"
#include "import/TextOps.h"

namespace morvax {

using text::Find;
using text::FindLast;
using text::Left;
using text::Mid;
using text::Pos;

LocalClock SystemClock() {
    struct Cache {
        std::time_t second = -1;
        DateTime now;
    };
    return [cache = Cache{}]() mutable {
        const std::time_t t = std::time(nullptr);
        if (t != cache.second) {
            cache.second = t;
            cache.now = DateTime::Now();
        }
        return cache.now;
    };
}

LogCheck CSendmailImporter::CheckLogFile(LogReader& file, const std::function<void()>& accepted,
                                         const std::atomic<bool>* stop) {
    LogCheck check;
    std::string_view line;
    std::string buffer;
    while (file.Next(line)) {
        ++check.lines;
        if (!check.accepted) {
            // The daemon's tag is looked for in the classic layout, where an RFC 5424 header's
            // "sm-mta 1234" has become "sm-mta[1234]:".
            check.accepted = text::Contains(line, "sendmail") ||
                             HasSendmailDaemonTag(ReadLogHeader(line, buffer).line);
            if (check.accepted && accepted) {
                accepted();
            }
        }
        if (stop != nullptr && (check.lines & 0xFFF) == 0 &&
            stop->load(std::memory_order_relaxed)) {
            break;
        }
    }
    return check;
}

DateTime CSendmailImporter::ParseLogDate(std::string_view& rest, const DateTime& now) {
    const std::string_view line = rest;
    rest = Mid(line, 15);

    // A line whose first three characters name no month gets an invalid date.
    const int month = MonthNumber(Left(line, 3));
    const int day =
        Mid(line, 4, 1) == " " ? text::Number(Mid(line, 5, 1)) : text::Number(Mid(line, 4, 2));
    TimeOfDay time{-1, -1, -1};
    if (const auto t = ParseTimeOfDay(Mid(line, 7, 8))) {
        time = *t;
    }
    DateTime date =
        DateTime::FromParts(now.Year(), month, day, time.hour, time.minute, time.second);
    if (date.IsValid() && date > now) {
        date = DateTime::FromParts(now.Year() - 1, month, day, time.hour, time.minute, time.second);
    }
    if (!date.IsValid() && month == 2 && day == 29) {
        // The log of a leap year's 29 February read in another year: that day's most recent
        // occurrence, not a message without a date.
        for (int year = now.Year(); year > now.Year() - 8; --year) {
            const DateTime leap =
                DateTime::FromParts(year, month, day, time.hour, time.minute, time.second);
            if (leap.IsValid() && leap <= now) {
                return leap;
            }
        }
    }
    return date;
}

std::string_view CSendmailImporter::ParseQueueId(std::string_view& rest) {
    const Pos p = Find(rest, ":");
    if (p < 0) {
        return {};
    }
    rest = Mid(rest, p + 2);
    const Pos q = Find(rest, ":");
    if (q < 0) {
        return {};
    }
    const std::string_view id = Left(rest, q);
    rest = Mid(rest, q + 2);
    return id;
}

LineTag CSendmailImporter::ParseLineTag(std::string_view& rest) {
    if (const Pos p = Find(rest, "from="); p >= 0) {
        rest = Mid(rest, p + 5);
        return TAG_FROM;
    }
    if (const Pos p = Find(rest, "to="); p >= 0) {
        rest = Mid(rest, p + 3);
        return TAG_TO;
    }
    return TAG_NONE;
}

std::string_view CSendmailImporter::ParseSenderValue(std::string_view rest) {
    const Pos c = Find(rest, ",");
    if (c <= 0) {
        return "ERROR";
    }
    return Left(rest, c);
}

namespace {

// The keyed sender-line fields: "key=value," found at or after the start of `rest`; `rest`
// moves past the field. When the key is missing the value is empty and `rest` stays. When no
// comma follows, c = -1 makes the value empty and `rest` loses only its first character.
std::string_view KeyedField(std::string_view& rest, std::string_view key) {
    const Pos p = Find(rest, key);
    if (p < 0) {
        return {};
    }
    rest = Mid(rest, p);
    const Pos c = Find(rest, ",");
    const auto k = static_cast<Pos>(key.size());
    const std::string_view value = Mid(rest, k, c - k);
    rest = Mid(rest, c + 2);
    return value;
}

// The delivery-line fields read backwards from the last comma: the value runs from the key to
// the last comma of `rest`, and `rest` is cut before the blank that precedes the key.
std::string_view TrailingField(std::string_view& rest, std::string_view key) {
    const Pos p = Find(rest, key);
    const Pos c = FindLast(rest, ',');
    const auto k = static_cast<Pos>(key.size());
    const std::string_view value = Mid(rest, p + k, c - p - k);
    rest = Left(rest, p - 1);
    return value;
}

}  // namespace

std::string_view CSendmailImporter::ParseSize(std::string_view& rest) {
    return KeyedField(rest, "size=");
}

int CSendmailImporter::ParseRecipientCount(std::string_view& rest) {
    return text::Number(KeyedField(rest, "nrcpts="));
}

std::string_view CSendmailImporter::ParseMessageId(std::string_view& rest) {
    return KeyedField(rest, "msgid=");
}

LineTag CSendmailImporter::ParseStatus(std::string_view& rest) {
    const Pos p = Find(rest, "stat=");
    const bool sent = Mid(rest, p + 5, 4) == "sent";
    rest = Left(rest, p - 1);
    return sent ? TAG_SENT : TAG_NONE;
}

LineTag CSendmailImporter::ParseMailer(std::string_view& rest) {
    return TrailingField(rest, "mailer=") == "prog" ? TAG_PROG : TAG_NONE;
}

std::string_view CSendmailImporter::ParseTransmissionDelay(std::string_view& rest) {
    const std::string_view value = TrailingField(rest, "xdelay=");
    return ParseTimeOfDay(value) ? value : std::string_view{};
}

std::string_view CSendmailImporter::ParseControllingAddress(std::string_view& rest) {
    const Pos p = Find(rest, "ctladdr=");
    const std::string_view t = Mid(rest, p);
    const Pos s = Find(t, " ");
    rest = Left(rest, p - 1);
    return Mid(t, 8, s - 8);
}

std::vector<std::string_view> CSendmailImporter::SplitRecipientList(std::string_view rest,
                                                                    int limit) {
    std::vector<std::string_view> items;
    std::string_view list = Left(rest, Find(rest, ", "));
    for (;;) {
        const Pos c = Find(list, ",");
        if (list.empty() || c < 0) {
            items.push_back(text::TrimRight(list));
            break;
        }
        items.push_back(text::TrimRight(Left(list, c)));
        list = Mid(list, c + 1);
        if (static_cast<int>(items.size()) >= limit) {
            break;
        }
    }
    return items;
}

}  // namespace morvax
