// SPDX-License-Identifier: MIT
// Rebuilds whole messages from the lines that share a queue id: a sender line opens a pending
// record, delivery lines with status "sent" add distinct recipients, and the message is
// complete when as many recipients are in as "nrcpts=" announced.
#include <algorithm>
#include <functional>

#include "import/CSendmailImporter.h"
#include "import/LogHeader.h"
#include "import/LogText.h"
#include "import/TextOps.h"
#include "resources/Placeholders.h"

namespace morvax {

using text::Find;
using text::FindLast;
using text::Left;
using text::Mid;
using text::Pos;

CSendmailImporter::CSendmailImporter(LocalClock clock) : clock_(std::move(clock)) {}

namespace {

// The lines the parser reads: those naming Sendmail (anywhere, as the word "sendmail" or as the
// tag of its daemon or queue runner).
bool IsSendmailLine(std::string_view line) {
    return text::Contains(line, "sendmail") || HasSendmailDaemonTag(line);
}

// Up to this many collected recipients a new one is looked for by a plain scan; past it
// through the record's index, or a list of n recipients in one "to=" would cost n² compares.
constexpr std::size_t kScannedRecipients = 16;
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

std::size_t LookUp(const MessageRecord& r, std::string_view full, std::size_t hash) {
    const auto [first, last] = r.recipientIndex.positions.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (r.recipients[it->second].full == full) {
            return it->second;
        }
    }
    return kNotFound;
}

// The position of the first recipient of `r` whose full address is `full`, or kNotFound.
std::size_t FindRecipient(MessageRecord& r, std::string_view full) {
    if (r.recipients.size() <= kScannedRecipients) {
        for (std::size_t i = 0; i < r.recipients.size(); ++i) {
            if (r.recipients[i].full == full) {
                return i;
            }
        }
        return kNotFound;
    }
    const std::hash<std::string_view> hash;
    // Recipients added since the last look-up join the index first. Program deliveries may
    // repeat an address; only its first position goes in, the one a scan would find.
    RecipientIndex& index = r.recipientIndex;
    for (; index.covered < r.recipients.size(); ++index.covered) {
        const std::string& known = r.recipients[index.covered].full;
        const std::size_t knownHash = hash(known);
        if (LookUp(r, known, knownHash) == kNotFound) {
            index.positions.emplace(knownHash, index.covered);
        }
    }
    return LookUp(r, full, hash(full));
}

}  // namespace

std::string CSendmailImporter::ProcessLine(std::string_view line) {
    return IsSendmailLine(line) ? ProcessLine(line, line, nullptr) : std::string();
}

std::string CSendmailImporter::ProcessLogLine(std::string_view raw) {
    const ClassicHeader header = ReadLogHeader(raw, headerBuffer_);
    if (header.layout == HeaderLayout::Unknown) {
        // Parsed as the classic layout all the same, but counted: a log whose Sendmail lines
        // all land here was not read at all, and the user must hear of it.
        if (HasSendmailTag(raw)) {
            ++headers_.unreadable;
        }
    }
    std::string_view asLogged = header.line;
    if (!NormalizeLogLine(header.line, normalised_)) {
        DecodeLogBytes(header.line, decoded_);
        asLogged = decoded_;
    }
    if (!IsSendmailLine(normalised_)) {
        return {};
    }
    if (header.layout != HeaderLayout::Unknown) {
        ++headers_.read;
    }
    const DateTime* dated = header.dated.IsValid() ? &header.dated : nullptr;
    return ProcessLine(normalised_, asLogged, dated);
}

std::string CSendmailImporter::ProcessLine(std::string_view line, std::string_view asLogged,
                                           const DateTime* dated) {
    // Only sender lines keep their date, so only they pay for reading it (and the clock);
    // the others just drop the time stamp, as reading it would.
    std::string_view rest = text::Mid(line, 15);
    const std::string_view queueId = ParseQueueId(rest);
    if (queueId.empty()) {
        return {};
    }
    // The same id in the case it was logged in: Sendmail's ids use both cases, and two ids
    // that differ only in case are two messages.
    const std::string_view loggedId =
        asLogged.substr(static_cast<std::size_t>(queueId.data() - line.data()), queueId.size());
    switch (ParseLineTag(rest)) {
        case TAG_FROM: {
            std::string_view stamp = line;
            const DateTime date = dated != nullptr ? *dated : ParseLogDate(stamp, clock_());
            ProcessSenderLine(rest, queueId, loggedId, date);
            return {};
        }
        case TAG_TO:
            return ProcessDeliveryLine(rest, loggedId) ? std::string(loggedId) : std::string();
        default:
            return {};
    }
}

void CSendmailImporter::ProcessSenderLine(std::string_view rest, std::string_view queueId,
                                          std::string_view loggedId, const DateTime& date) {
    MessageRecord r;
    r.date = date;
    r.sender = ParseAddress(ParseSenderValue(rest));
    r.size = ParseSize(rest);
    const int count = ParseRecipientCount(rest);
    // A count of 0 is a rejected session. Sendmail never logs a negative one; such a line is
    // ignored the same way. Either leaves a record already pending under the id untouched.
    if (count <= 0) {
        return;
    }
    r.recipientCount = count;
    r.queueId = loggedId;
    // The duplicate key stays lower case, as files stored by earlier versions hold it.
    r.checksum.reserve(queueId.size() + 48);
    r.checksum.append(queueId).append(ParseMessageId(rest));
    // The record holds only delivered recipients, so an absurd count costs no memory.
    r.recipients.reserve(static_cast<std::size_t>(std::min(count, 8)));
    r.delays.reserve(static_cast<std::size_t>(std::min(count, 8)));

    pending_.insert_or_assign(std::string(loggedId), std::move(r));
}

// Returns true when the line completed the message.
bool CSendmailImporter::ProcessDeliveryLine(std::string_view rest, std::string_view queueId) {
    if (ParseStatus(rest) != TAG_SENT) {
        return false;
    }
    auto it = pending_.find(queueId);
    if (it == pending_.end()) {
        return false;
    }
    MessageRecord& r = it->second;

    // The record is changed in place; every path that stores nothing returns before the
    // first change, so the record stays exactly as it was.
    if (ParseMailer(rest) == TAG_PROG) {
        // A program delivery names a program in "to="; the recipient is the controlling user.
        const std::string_view delay = ParseTransmissionDelay(rest);
        if (delay.empty()) {
            return false;
        }
        r.recipients.push_back(ParseAddress(ParseControllingAddress(rest)));
        r.delays.emplace_back(delay);
    } else {
        const std::vector<std::string_view> items = SplitRecipientList(rest, r.recipientCount);
        const std::string_view delay = ParseTransmissionDelay(rest);
        if (delay.empty()) {
            return false;
        }
        for (std::string_view item : items) {
            MailAddress a = ParseAddress(item);
            const std::size_t found = FindRecipient(r, a.full);
            if (found == kNotFound) {
                r.recipients.push_back(std::move(a));
                r.delays.emplace_back(delay);
            } else {
                r.delays[found] = delay;
            }
        }
    }
    if (r.deliveredCount() < r.recipientCount) {
        return false;
    }
    // The complete message goes to the store; a later line for it rebuilds the index.
    r.recipientIndex = RecipientIndex();
    return true;
}

MailAddress CSendmailImporter::ParseAddress(std::string_view address) {
    std::string_view a = address;
    const bool bracketed = Left(a, 1) == "<" && text::Right(a, 1) == ">";
    if (bracketed) {
        a = Mid(a, 1, text::Length(a) - 2);
    }

    MailAddress out;
    const Pos b = FindLast(a, '!');
    const Pos c = FindLast(a, ':');
    if (b < 0) {
        out.full = Mid(a, c + 1);  // a route prefix ending in ":" is dropped
    } else if (b < c) {
        out.full = Mid(a, b + 1);
    } else {
        // Bang path: "hosta!hostb!user" is user@hostb, "hosta!user@dom" is user@hosta.
        const Pos at = FindLast(a, '@');
        const std::string_view user = at >= 0 ? Mid(a, b + 1, at - b - 1) : Mid(a, b + 1);
        const std::string_view path = Left(a, b);
        const Pos b2 = FindLast(path, '!');
        const std::string_view host = b2 >= 0 ? Mid(path, b2 + 1) : path;
        out.full.reserve(user.size() + 1 + host.size());
        out.full.append(user).append("@").append(host);
    }
    // A NUL byte in a log line (a damaged file, or one a sender slipped in) is no part of a
    // name: it would cut the stored text short wherever it is read as a C string.
    std::erase(out.full, '\0');
    if (bracketed && out.full.find('@') == std::string::npos) {
        out.full.append(ExternalDomainPlaceholder);
    }

    const std::string_view full = out.full;
    if (const Pos p = Find(full, "@"); !full.empty() && p >= 0) {
        out.user = Left(full, p);
        out.host = Mid(full, p + 1);
    } else if (const Pos q = Find(full, "!"); !full.empty() && q >= 0) {
        out.user = Mid(full, q + 1);
        out.host = Left(full, q);
    } else {
        out.user = full;
    }
    if (const Pos d = FindLast(out.host, '.'); !out.host.empty() && d >= 0) {
        out.domain = Mid(out.host, d + 1);
    }
    return out;
}

const MessageRecord* CSendmailImporter::FindPending(std::string_view queueId) const {
    const auto it = pending_.find(queueId);
    return it == pending_.end() ? nullptr : &it->second;
}

std::optional<MessageRecord> CSendmailImporter::TakePending(std::string_view queueId) {
    const auto it = pending_.find(queueId);
    if (it == pending_.end()) {
        return std::nullopt;
    }
    std::optional<MessageRecord> r(std::move(it->second));
    pending_.erase(it);
    return r;
}

void CSendmailImporter::RemovePending(std::string_view queueId) {
    const auto it = pending_.find(queueId);
    if (it != pending_.end()) {
        pending_.erase(it);
    }
}

}  // namespace morvax
