// SPDX-License-Identifier: MIT
// The traffic model behind the generated log: which sessions arrive when, what Sendmail logs for
// each (sender line, deliveries, deferrals and retries, bounces and their notices) and the noise.
#include "tools/genlog/LogGenerator.h"

#include <algorithm>
#include <charconv>
#include <concepts>
#include <utility>
#include <vector>

#include "tools/genlog/Pools.h"
#include "tools/genlog/Random.h"

namespace morvax::genlog {

// Entry 0 of this pool is the main domain, used by message ids, alias addresses and internal host
// names.
std::span<const std::string_view> LocalDomains() {
    return pools::kLocalDomains;
}

namespace {

using namespace std::string_view_literals;

// Full server name used in message ids and in cron mail addresses; kLogHost in the headers is its
// short form.
constexpr std::string_view kServerName = "correo.ejemplo.cu";
// Sendmail writes the date and time parts of a queue id in this base-60 alphabet.
constexpr std::string_view kBase60 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";
// Alphabet for the random parts of message ids, session ids, key fingerprints and SMTP replies.
constexpr std::string_view kAlphanumerics =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

constexpr std::int64_t kDay = 86'400;
// A deferred message is retried at the next multiple of this, counted from the epoch.
constexpr std::int64_t kQueueInterval = 30 * 60;  // "queueing@00:30:00"
// Age from receipt to a queue run at which a deferred message earns its one delay warning.
constexpr std::int64_t kWarnAfter = 4 * 3600;     // delay warning to the sender

// ---- Text building: appends without temporaries, the hot path of a million-line run.

void Put(std::string& s, std::string_view text) {
    s.append(text);
}
void Put(std::string& s, char c) {
    s.push_back(c);
}
// Integers go out in decimal through to_chars. char and bool are left out, so a char still goes to
// the overload above as one character rather than as its code.
template <std::integral T>
requires(!std::same_as<T, char> && !std::same_as<T, bool>) void Put(std::string& s, T value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    s.append(digits, result.ptr);
}
// Appends each part in order through the Put overloads: Cat(s, "pc", 12, '.', d) appends "pc12."
// followed by d.
template <class... Parts>
void Cat(std::string& s, const Parts&... parts) {
    (Put(s, parts), ...);
}

// Expects 0 to 99; hour, minute, second, month and day all fit.
void PutTwoDigits(std::string& s, std::int64_t value) {
    s.push_back(static_cast<char>('0' + value / 10));
    s.push_back(static_cast<char>('0' + value % 10));
}

// Sendmail's delay format: hh:mm:ss, with a "days+" part from one day on.
void PutDelay(std::string& s, std::int64_t seconds) {
    // Whole days go before a "+": 90'061 seconds give "1+01:01:01", and 59 seconds give
    // "00:00:59".
    if (seconds >= kDay) {
        Put(s, seconds / kDay);
        s.push_back('+');
        seconds %= kDay;
    }
    PutTwoDigits(s, seconds / 3600);
    s.push_back(':');
    PutTwoDigits(s, seconds / 60 % 60);
    s.push_back(':');
    PutTwoDigits(s, seconds % 60);
}

// ---- Calendar: seconds since 1 January 1970 in the server's local time (no zone changes).

constexpr std::int64_t DaysFromCivil(int year, int month, int day) {
    // Inverse of the calendar step in CivilFromSeconds, with years again counted from March;
    // DaysFromCivil(1970, 1, 1) is 0.
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return std::int64_t{era} * 146'097 + dayOfEra - 719'468;
}

// Stable per-domain values (server addresses, host name forms): the same correspondent keeps
// its servers through the whole log and across seeds.
std::uint64_t Hash(std::uint64_t value) {
    // Used where a value must follow from its input alone, without drawing from the simulation's
    // random stream.
    return SplitMix64(value);
}

// Each octet takes its own byte of the hash. The first octet is 11 + (0 to 212), so 11 to 223,
// with 127 moved to 128, so 128 comes up twice as often. The last octet is 1 to 254.
void PutAddress(std::string& s, std::uint64_t hash) {
    // Public-looking unicast: first octet 11-223, never 127.
    std::uint64_t first = 11 + hash % 213;
    if (first == 127) {
        first = 128;
    }
    Cat(s, first, '.', (hash >> 8) % 256, '.', (hash >> 16) % 256, '.', 1 + (hash >> 24) % 254);
}

// A recipient or sender address. `user` indexes kLocalUsers for mailboxes of this server.
struct Address {
    // Deduplication compares this text exactly, so two casings of one address count as different.
    std::string text;  // user@domain, as written (case included), without brackets
    // Set by LocalAddress, and needed for ctladdr uids and program forwarding; addresses built by
    // RemoteAddress keep -1.
    int user = -1;
    int domain = -1;  // index into kRemoteDomains, -1 for local addresses
};

// What the later lines of one message need to know about it.
struct Message {
    std::string queueId;
    std::string sender;  // the from= value as logged: <a@b>, <>, or a bare name
    Address senderAddress;
    // Set for messages from <>. They get no delay warning, and a return of one goes to the
    // postmaster instead of the sender.
    bool senderIsBounce = false;
    // Every delay= of the message counts from this second.
    std::int64_t received = 0;
    std::uint64_t size = 0;
    // Logged as nrcpts; every priority is 30'000 per recipient plus the size.
    int recipients = 0;
};

}  // namespace

// Sessions schedule all their lines into a heap as soon as they start, and AppendLine releases
// them one at a time in time order. All traffic randomness is drawn from random_ in a fixed
// sequence, so adding, removing or moving a draw changes every later line of a seed.
class LogGenerator::Simulation {
  public:
    // Members initialise in declaration order, format_ first and random_ second; salt_ hashes the
    // seed without drawing from random_.
    Simulation(std::uint64_t seed, LineStyle style)
        : format_(style, seed),
          random_(seed),
          salt_(Hash(seed ^ 0x5eed5eed5eedULL)),
          remoteDomains_(pools::kRemoteDomains.size()),
          localUsers_(pools::kLocalUsers.size()) {
        // These draws come first from random_ and set the start: one of the first 300 days of
        // 2025, at a random second of that day.
        const std::int64_t startDay = DaysFromCivil(2025, 1, 1) + random_.Below(300);
        now_ = startDay * kDay + random_.Below(static_cast<std::uint32_t>(kDay));
        nextArrival_ = now_;
        pid_ = 1000 + random_.Below(30'000);
        daemonPid_ = 400 + random_.Below(600);
        // Boot lies 1 hour to 40 days before the start, so kernel uptimes are positive and grow
        // with time.
        bootTime_ = now_ - random_.Between(3600, 40 * 86'400);
        queueSequence_ = random_.Below(3600);
        localRelayField_ = random_.Chance(500);
        // Each alias gets 3 to 8 distinct members. The loop draws again on duplicates, so it ends
        // only if the user pool holds at least that many users.
        for (std::size_t a = 0; a < pools::kAliases.size(); ++a) {
            std::vector<int> members;
            const int count = random_.Between(3, 8);
            while (static_cast<int>(members.size()) < count) {
                const int user = static_cast<int>(localUsers_.Pick(random_));
                if (std::find(members.begin(), members.end(), user) == members.end()) {
                    members.push_back(user);
                }
            }
            aliasMembers_.push_back(std::move(members));
            // Marks aliases that also forward to an outside mailbox, used by ListMessage.
            aliasForwardsOut_.push_back(random_.Chance(300));
        }
    }

    void AppendLine(std::string& out) {
        // Starts sessions until the earliest pending line is no later than the next arrival. Every
        // session schedules its lines at or after its start, and arrivals only move forward, so no
        // later session can produce a line before the one popped. Output times therefore never
        // decrease, as LineFormat::Append requires. An empty heap always starts a session.
        while (heap_.empty() || heap_.front().time > nextArrival_) {
            StartSession(nextArrival_);
            nextArrival_ += ArrivalGap(nextArrival_);
        }
        // pop_heap with Later moves the earliest (time, order) entry to the back.
        std::pop_heap(heap_.begin(), heap_.end(), Later{});
        Scheduled line = std::move(heap_.back());
        heap_.pop_back();
        // Kept for LastTime.
        now_ = line.time;
        format_.Append(out, now_, line.text, line.severity);
    }

    CivilTime LastTime() const { return CivilFromSeconds(now_); }

  private:
    struct Scheduled {
        std::int64_t time;
        // Sequence number from order_, breaking ties between lines of the same second.
        std::uint64_t order;
        std::string text;  // everything after "Mon dd hh:mm:ss host " in the classic layout
        Severity severity;
    };
    // Min-heap on (time, order); the order number keeps lines of one instant in the order they
    // were scheduled, so the output never depends on the heap's tie handling.
    struct Later {
        // Inverted so the std heap algorithms, which keep the greatest element in front, keep the
        // earliest line in front.
        bool operator()(const Scheduled& a, const Scheduled& b) const {
            return a.time != b.time ? a.time > b.time : a.order > b.order;
        }
    };

    // Defaults to Info; rejections and some daemon and kernel lines pass Notice or Warning.
    void At(std::int64_t time, std::string text, Severity severity = Severity::Info) {
        heap_.push_back(Scheduled{time, order_++, std::move(text), severity});
        std::push_heap(heap_.begin(), heap_.end(), Later{});
    }

    // Seconds to the next session: busy office hours, quiet nights and weekends.
    std::int64_t ArrivalGap(std::int64_t time) {
        // Mean gap in seconds for each hour of the day, index 0 being midnight.
        static constexpr int kMeanGap[24] = {6, 7, 8, 8, 8, 6, 4, 2, 1, 1, 1, 1,
                                             1, 1, 1, 1, 1, 2, 2, 3, 3, 4, 5, 5};
        const std::int64_t days = time / kDay;
        // Day 0, 1 January 1970, was a Thursday; adding 4 makes 0 Sunday and 6 Saturday.
        const bool weekend = (days + 4) % 7 == 0 || (days + 4) % 7 == 6;  // Sunday, Saturday
        int mean = kMeanGap[time % kDay / 3600];
        if (weekend) {
            mean *= 3;
        }
        // A weekday at 10:00 has mean 1 and gaps drawn between 0 and 2, while a Saturday at 03:00
        // has mean 24 and gaps between 0 and 48. A gap of 0 starts another session in the same
        // second.
        return random_.Between(0, 2 * mean);
    }

    void StartSession(std::int64_t t) {
        // Out of 1000 rolls: 330 inbound, 230 outbound, 70 internal, 40 list, 40 cron, 80
        // rejected, 40 daemon notices and 170 lines of other programs.
        const std::uint32_t roll = random_.Below(1000);
        if (roll < 330) {
            InboundMessage(t);
        } else if (roll < 560) {
            OutboundMessage(t);
        } else if (roll < 630) {
            InternalMessage(t);
        } else if (roll < 670) {
            ListMessage(t);
        } else if (roll < 710) {
            CronMail(t);
        } else if (roll < 790) {
            RejectedSession(t);
        } else if (roll < 830) {
            SendmailNotice(t);
        } else {
            OtherDaemon(t);
        }
    }

    // ---- Identifiers

    std::uint32_t NewPid() {
        // Pids climb by 1 to 25. Past 99'999 they restart somewhere from 300 to 799.
        pid_ += random_.Between(1, 25);
        if (pid_ > 99'999) {
            pid_ = 300 + random_.Below(500);
        }
        return pid_;
    }

    // The queue runner started at a given half hour: one process id per run.
    std::uint32_t RunnerPid(std::int64_t runTime) const {
        // Derived from the run's start time and salt_ only, so every retry that falls in one run
        // shares a pid, in the range 300 to 99'299.
        return 300 + static_cast<std::uint32_t>(Hash(salt_ ^ static_cast<std::uint64_t>(runTime)) %
                                                99'000);
    }

    // Sendmail's queue id: year, month, day, hour, minute, second in base 60, a two-character
    // sequence, then the process id in six digits.
    std::string NewQueueId(std::int64_t time, std::uint32_t pid) {
        const CivilTime t = CivilFromSeconds(time);
        std::string id;
        id.reserve(14);
        // 2025 - 1900 = 125 and 125 % 60 = 5, so 2025 gives '5'. The month is 0-based here, and
        // day, hour, minute and second are all below 60 and fit the alphabet.
        id.push_back(kBase60[(t.year - 1900) % 60]);
        id.push_back(kBase60[t.month - 1]);
        id.push_back(kBase60[t.day]);
        id.push_back(kBase60[t.hour]);
        id.push_back(kBase60[t.minute]);
        id.push_back(kBase60[t.second]);
        // A counter shared by all messages, 0 to 3599, written as two base-60 characters, so ids
        // made in the same second still differ.
        id.push_back(kBase60[queueSequence_ / 60 % 60]);
        id.push_back(kBase60[queueSequence_ % 60]);
        queueSequence_ = (queueSequence_ + 1) % 3600;
        char digits[8];
        // Six decimal digits, zero-padded: pid 1234 gives "001234", which makes the id 14
        // characters in all.
        const std::uint32_t shown = pid % 1'000'000;
        for (int i = 5; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + (shown / Power10(5 - i)) % 10);
        }
        id.append(digits, 6);
        return id;
    }

    // 10 to the power n; n runs from 0 to 5 here.
    static std::uint32_t Power10(int n) {
        std::uint32_t p = 1;
        while (n-- > 0) {
            p *= 10;
        }
        return p;
    }

    void PutRandomText(std::string& s, int length, std::string_view alphabet) {
        for (int i = 0; i < length; ++i) {
            s.push_back(alphabet[random_.Below(static_cast<std::uint32_t>(alphabet.size()))]);
        }
    }

    // Writes YYYYMMDDhhmm, the leading part of the Sendmail-style message ids built here and in
    // the notices.
    void PutStamp(std::string& s, std::int64_t time) {
        const CivilTime t = CivilFromSeconds(time);
        Put(s, t.year);
        PutTwoDigits(s, t.month);
        PutTwoDigits(s, t.day);
        PutTwoDigits(s, t.hour);
        PutTwoDigits(s, t.minute);
    }

    // Message ids as the usual mail programs write them.
    std::string MessageId(std::int64_t time, std::string_view queueId, std::string_view domain) {
        std::string id = "<";
        // Five forms with equal odds. Only case 0 with the main local domain embeds our own queue
        // id and server name.
        switch (random_.Below(5)) {
            case 0:  // added by a Sendmail: ours (local mail) or the sender's
                PutStamp(id, time);
                if (domain == pools::kLocalDomains[0]) {
                    Cat(id, '.', queueId, '@', kServerName);
                } else {
                    id.push_back('.');
                    PutRandomText(id, 14, kAlphanumerics);
                    Cat(id, "@mail.", domain);
                }
                break;
            case 1:  // UUID-style, desktop clients
                PutRandomText(id, 8, "0123456789abcdef");
                for (const int part : {4, 4, 4, 12}) {
                    id.push_back('-');
                    PutRandomText(id, part, "0123456789abcdef");
                }
                Cat(id, '@', domain);
                break;
            case 2:  // Outlook-style
                PutRandomText(id, 12, "0123456789abcdef");
                id.push_back('$');
                PutRandomText(id, 8, "0123456789abcdef");
                id.push_back('$');
                PutRandomText(id, 8, "0123456789abcdef");
                Cat(id, "$@", domain);
                break;
            case 3:  // webmail
                id.append("CA");
                PutRandomText(id, 36, kAlphanumerics);
                Cat(id, "@mail.", domain);
                break;
            default:
                PutRandomText(id, 10, kAlphanumerics);
                Cat(id, '.', random_.Between(1000, 99'999), '@', domain);
                break;
        }
        id.push_back('>');
        return id;
    }

    // Of 100 rolls, 50 give 700 to 8000 bytes, 30 give up to 60'000, 15 give up to 1.5 MB and 5
    // give up to 12 MB.
    std::uint64_t MessageSize() {
        const std::uint32_t roll = random_.Below(100);
        if (roll < 50) {
            return static_cast<std::uint64_t>(random_.Between(700, 8000));
        }
        if (roll < 80) {
            return static_cast<std::uint64_t>(random_.Between(8000, 60'000));
        }
        if (roll < 95) {
            return static_cast<std::uint64_t>(random_.Between(60'000, 1'500'000));
        }
        return static_cast<std::uint64_t>(random_.Between(1'500'000, 12'000'000));
    }

    int RecipientCount(int most) {
        const std::uint32_t roll = random_.Below(100);
        // Of 100 rolls, 64 give 1, 18 give 2, 8 give 3 and the rest give 4 to 10. `most` caps the
        // result, which bounds the callers' loops for distinct recipients.
        const int n = roll < 64 ? 1 : roll < 82 ? 2 : roll < 90 ? 3 : random_.Between(4, 10);
        return std::min(n, most);
    }

    // ---- Addresses

    static void Capitalize(std::string& s, std::size_t from, std::size_t to) {
        bool wordStart = true;
        for (std::size_t i = from; i < to; ++i) {
            const char c = s[i];
            if (wordStart && c >= 'a' && c <= 'z') {
                s[i] = static_cast<char>(c - 'a' + 'A');
            }
            wordStart = c == '.' || c == '-';
        }
    }

    // Uppercases everything from `from` to the end, here the whole domain or relay name.
    static void Upper(std::string& s, std::size_t from) {
        for (std::size_t i = from; i < s.size(); ++i) {
            if (s[i] >= 'a' && s[i] <= 'z') {
                s[i] = static_cast<char>(s[i] - 'a' + 'A');
            }
        }
    }

    Address LocalAddress(int user) {
        const std::uint32_t roll = random_.Below(100);
        // The main domain is chosen 82 times in 100 and the next three 10, 5 and 3 times, so the
        // pool needs at least four entries.
        const std::string_view domain = roll < 82   ? pools::kLocalDomains[0]
                                        : roll < 92 ? pools::kLocalDomains[1]
                                        : roll < 97 ? pools::kLocalDomains[2]
                                                    : pools::kLocalDomains[3];
        // domain -1 marks the address as local; Deliver and ReturnToSender branch on it.
        Address a{std::string(pools::kLocalUsers[user]), user, -1};
        Cat(a.text, '@', domain);
        // Capitalizes across the whole text, domain included.
        if (random_.Chance(30)) {
            Capitalize(a.text, 0, a.text.size());
        }
        return a;
    }

    Address RandomLocalAddress() {
        return LocalAddress(static_cast<int>(localUsers_.Pick(random_)));
    }

    // Local-part forms out of 20 draws: 8 first.last, 4 initial plus last, 3 firstlast with a
    // two-digit number, 2 first_last, 1 first name with a number and 2 role names. The names are
    // drawn before the form, even when a role name ends up used.
    Address RemoteAddress(int domain) {
        Address a;
        a.domain = domain;
        std::string& s = a.text;
        const std::string_view first = random_.Pick(pools::kFirstNames);
        const std::string_view last = random_.Pick(pools::kLastNames);
        switch (random_.Below(20)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5:
            case 6:
            case 7:
                Cat(s, first, '.', last);
                break;
            case 8:
            case 9:
            case 10:
            case 11:
                Cat(s, first[0], last);
                break;
            case 12:
            case 13:
            case 14:
                Cat(s, first, last, random_.Between(50, 99));
                break;
            case 15:
            case 16:
                Cat(s, first, '_', last);
                break;
            case 17:
                Cat(s, first, random_.Between(1, 2025));
                break;
            default:
                Cat(s, random_.Pick(pools::kRoleNames));
                break;
        }
        // Where the domain begins, so that the local part and the domain are cased separately.
        const std::size_t at = s.size();
        Cat(s, '@', pools::kRemoteDomains[domain]);
        if (random_.Chance(50)) {
            Capitalize(s, 0, at);
        }
        // When the domain's casing changes, it is usually capitalized word by word and only
        // sometimes all upper case.
        if (random_.Chance(20)) {
            if (random_.Chance(500)) {
                Upper(s, at + 1);
            } else {
                Capitalize(s, at + 1, s.size());
            }
        }
        return a;
    }

    int RemoteDomain() { return static_cast<int>(remoteDomains_.Pick(random_)); }

    // "host.domain [a.b.c.d]" of a correspondent's outgoing server, as the daemon logs it.
    std::string ClientRelay(int domain) {
        // The domain's hash fixes the host prefix and the address. Xoring a draw of 0 to 3 into it
        // gives each correspondent at most four addresses.
        const std::uint64_t h = Hash(static_cast<std::uint64_t>(domain) + 1);
        std::string relay;
        const std::uint32_t roll = random_.Below(100);
        // Of 100 rolls, 0-3 give a bare "[a.b.c.d]", 4-6 an upper-case host name, and 98-99 the
        // "(may be forged)" note.
        if (roll < 4) {  // no reverse lookup
            relay.push_back('[');
            PutAddress(relay, h ^ random_.Below(4));
            relay.push_back(']');
            return relay;
        }
        Cat(relay, pools::kClientHostPrefixes[h % pools::kClientHostPrefixes.size()],
            pools::kRemoteDomains[domain]);
        if (roll < 7) {
            Upper(relay, 0);
        }
        relay.append(" [");
        PutAddress(relay, h ^ random_.Below(4));
        relay.push_back(']');
        if (roll >= 98) {
            relay.append(" (may be forged)");
        }
        return relay;
    }

    // The mail exchanger of a correspondent's domain: name with Sendmail's trailing dot.
    static std::string Exchanger(int domain) {
        // Depends on the domain alone, so every attempt and notice names the same exchanger.
        // ExchangerRelay takes its address from the same hash shifted by three bits, which keeps
        // one address per exchanger.
        const std::uint64_t h = Hash(static_cast<std::uint64_t>(domain) + 7777);
        std::string mx;
        Cat(mx, pools::kExchangerPrefixes[h % pools::kExchangerPrefixes.size()],
            pools::kRemoteDomains[domain], '.');
        return mx;
    }

    static std::string ExchangerRelay(int domain) {
        std::string relay = Exchanger(domain);
        relay.append(" [");
        PutAddress(relay, Hash(static_cast<std::uint64_t>(domain) + 7777) >> 3);
        relay.push_back(']');
        return relay;
    }

    // A machine of the organisation's network handing mail to the server.
    std::string InternalClientRelay() {
        std::string relay;
        // Of 100 rolls, 55 give a named PC whose 192.168.1 address matches its number, 25 give
        // localhost, and the rest an unnamed 10.0 address.
        const std::uint32_t roll = random_.Below(100);
        if (roll < 55) {
            const int host = random_.Between(2, 240);
            Cat(relay, "pc", host, '.', pools::kLocalDomains[0], " [192.168.1.", host, ']');
        } else if (roll < 80) {
            relay = "localhost [127.0.0.1]";
        } else {
            Cat(relay, "[10.0.", random_.Between(0, 15), '.', random_.Between(2, 250), ']');
        }
        return relay;
    }

    // Lines are built in the classic dress; LineFormat gives them another tag and header.
    std::string Tag(std::uint32_t pid) {
        std::string s;
        // Reserved for a whole line, so the appends that follow rarely reallocate.
        s.reserve(320);
        Cat(s, "sendmail[", pid, "]: ");
        return s;
    }

    // Gives "sendmail[pid]: qid: ", the prefix of every line about one message.
    std::string Tag(std::uint32_t pid, std::string_view queueId) {
        std::string s = Tag(pid);
        Cat(s, queueId, ": ");
        return s;
    }

    // ---- Sessions

    Message NewMessage(std::int64_t t, std::uint32_t pid, int recipients) {
        Message m;
        // Takes the next queue sequence value, so the order in which messages are created decides
        // their ids.
        m.queueId = NewQueueId(t, pid);
        m.received = t;
        m.size = MessageSize();
        m.recipients = recipients;
        return m;
    }

    // Keeps both the logged "<...>" and the Address, whose user and domain decide where a return
    // goes.
    void SetSender(Message& m, Address sender) {
        m.sender.clear();
        Cat(m.sender, '<', sender.text, '>');
        m.senderAddress = std::move(sender);
    }

    // "qid: from=..., size=..., class=0, nrcpts=..., msgid=..." followed by `tail`.
    void LogSender(std::int64_t at, std::uint32_t pid, const Message& m, std::string_view msgid,
                   std::string_view tail) {
        std::string s = Tag(pid, m.queueId);
        // Field order follows Sendmail's from= line; msgid= is left out entirely when empty.
        Cat(s, "from=", m.sender, ", size=", m.size, ", class=0, nrcpts=", m.recipients);
        if (!msgid.empty()) {
            Cat(s, ", msgid=", msgid);
        }
        // Only envelopes that kept a recipient can carry bodytype; rejected sessions with nrcpts=0
        // never do.
        if (m.recipients > 0 && random_.Chance(250)) {
            s.append(", bodytype=8BITMIME");
        }
        s.append(tail);
        At(at, std::move(s));
    }

    // The message id of a received message: most carry one, a few arrive without.
    std::string ReceivedMessageId(const Message& m, std::string_view domain) {
        // An empty result makes LogSender leave out msgid= altogether.
        if (random_.Chance(30)) {
            return {};
        }
        return MessageId(m.received, m.queueId, domain);
    }

    void InboundMessage(std::int64_t t) {
        const std::uint32_t pid = NewPid();
        const int domain = RemoteDomain();
        const std::string relay = ClientRelay(domain);
        std::vector<Address> recipients;
        // Recipients are distinct by user, because one user may come under several domains and
        // casings. Up to 8 are taken, so the user pool needs at least 8.
        const int count = RecipientCount(8);
        while (static_cast<int>(recipients.size()) < count) {
            Address a = RandomLocalAddress();
            if (std::none_of(recipients.begin(), recipients.end(),
                             [&](const Address& r) { return r.user == a.user; })) {
                recipients.push_back(std::move(a));
            }
        }
        Message m = NewMessage(t, pid, count);
        // A <> sender leaves senderAddress with user and domain -1. A full mailbox in Deliver then
        // returns the message, and ReturnToSender sends it to the postmaster.
        if (random_.Chance(30)) {
            m.sender = "<>";
            m.senderIsBounce = true;
        } else {
            SetSender(m, RemoteAddress(domain));
        }
        if (random_.Chance(300)) {
            std::string s = Tag(pid);
            Cat(s, "STARTTLS=server, relay=", relay,
                ", version=TLSv1.3, verify=NO, cipher=", random_.Pick(pools::kTlsCiphers),
                ", bits=256/256");
            At(t, std::move(s));
        }
        std::string tail;
        // The checks nest: ESMTP if the first chance hits, otherwise ESMTPS if the second does,
        // otherwise SMTP.
        Cat(tail, ", proto=",
            random_.Chance(600)   ? "ESMTP"sv
            : random_.Chance(500) ? "ESMTPS"sv
                                  : "SMTP"sv,
            ", daemon=MTA, relay=", relay);
        // Scheduled before Deliver runs, so at equal times the from= line precedes the deliveries
        // through its lower order number.
        LogSender(t, pid, m, ReceivedMessageId(m, pools::kRemoteDomains[domain]), tail);
        Deliver(m, t, recipients);
    }

    void OutboundMessage(std::int64_t t) {
        const std::uint32_t pid = NewPid();
        const int count = RecipientCount(10);
        std::vector<Address> recipients;
        while (static_cast<int>(recipients.size()) < count) {
            // Distinct by text here, since remote addresses carry no user index.
            Address a = random_.Chance(150) ? RandomLocalAddress() : RemoteAddress(RemoteDomain());
            if (std::none_of(recipients.begin(), recipients.end(),
                             [&](const Address& r) { return r.text == a.text; })) {
                recipients.push_back(std::move(a));
            }
        }
        Message m = NewMessage(t, pid, count);
        SetSender(m, RandomLocalAddress());
        std::string tail;
        if (random_.Chance(150)) {  // a travelling user, authenticated on the submission port
            std::string relay;
            relay.push_back('[');
            PutAddress(relay, random_.Next());
            relay.push_back(']');
            std::string s = Tag(pid, m.queueId);
            // authid is the sender's user name; RandomLocalAddress always sets user, so the index
            // is valid.
            Cat(s, "AUTH=server, relay=", relay,
                ", authid=", pools::kLocalUsers[m.senderAddress.user], ", mech=PLAIN, bits=0");
            At(t, std::move(s));
            Cat(tail, ", proto=ESMTPSA, daemon=MSA, relay=", relay);
        } else {
            Cat(tail, ", proto=ESMTP, daemon=MTA, relay=", InternalClientRelay());
        }
        LogSender(t, pid, m, ReceivedMessageId(m, pools::kLocalDomains[0]), tail);
        Deliver(m, t, recipients);
    }

    void InternalMessage(std::int64_t t) {
        const std::uint32_t pid = NewPid();
        const int count = RecipientCount(5);
        Address sender = RandomLocalAddress();
        std::vector<Address> recipients;
        while (static_cast<int>(recipients.size()) < count) {
            Address a = RandomLocalAddress();
            // The sender never receives its own message, and at most 5 recipients are drawn.
            if (a.user != sender.user &&
                std::none_of(recipients.begin(), recipients.end(),
                             [&](const Address& r) { return r.user == a.user; })) {
                recipients.push_back(std::move(a));
            }
        }
        Message m = NewMessage(t, pid, count);
        SetSender(m, std::move(sender));
        std::string tail;
        Cat(tail, ", proto=ESMTP, daemon=MTA, relay=", InternalClientRelay());
        LogSender(t, pid, m, ReceivedMessageId(m, pools::kLocalDomains[0]), tail);
        Deliver(m, t, recipients);
    }

    // One address on the envelope, expanded by the aliases file into several mailboxes.
    void ListMessage(std::int64_t t) {
        const std::uint32_t pid = NewPid();
        const std::size_t alias = random_.Below(static_cast<std::uint32_t>(pools::kAliases.size()));
        // One envelope recipient, so nrcpts=1 however many members the alias expands to.
        Message m = NewMessage(t, pid, 1);
        std::string tail;
        std::string_view msgidDomain = pools::kLocalDomains[0];
        if (random_.Chance(550)) {
            const int domain = RemoteDomain();
            SetSender(m, RemoteAddress(domain));
            msgidDomain = pools::kRemoteDomains[domain];
            Cat(tail, ", proto=ESMTP, daemon=MTA, relay=", ClientRelay(domain));
        } else {
            SetSender(m, RandomLocalAddress());
            Cat(tail, ", proto=ESMTP, daemon=MTA, relay=", InternalClientRelay());
        }
        LogSender(t, pid, m, ReceivedMessageId(m, msgidDomain), tail);

        const std::uint32_t deliveryPid = NewPid();
        std::int64_t at = t + random_.Below(2);
        std::string aliasAddress;
        Cat(aliasAddress, '<', pools::kAliases[alias], '@', pools::kLocalDomains[0], '>');
        std::vector<int> mailboxes;
        for (const int user : aliasMembers_[alias]) {
            // Members who forward into a program get a prog line; the rest go to mailboxes.
            if (ForwardsToProgram(user)) {
                LogProgramDelivery(at, deliveryPid, m, LocalAddress(user));
                at += random_.Below(2);
            } else {
                mailboxes.push_back(user);
            }
        }
        if (random_.Chance(500)) {
            // The local mailer takes the whole list in one call.
            std::string to;
            for (const int user : mailboxes) {
                Cat(to, to.empty() ? ""sv : ","sv, pools::kLocalUsers[user]);
            }
            // A combined call lists bare user names and carries no ctladdr.
            LogLocalDelivery(at, deliveryPid, m, to, {});
        } else {
            for (const int user : mailboxes) {
                std::string to;
                Cat(to, pools::kLocalUsers[user]);
                // Each per-member line names the alias as controlling address, with "(8/0)" as its
                // uid and gid.
                LogLocalDelivery(at, deliveryPid, m, to, aliasAddress + " (8/0)");
                at += random_.Below(2);
            }
        }
        if (aliasForwardsOut_[alias]) {
            // A member who keeps the list's mail in an outside mailbox.
            const int domain = static_cast<int>(alias % 5);
            // The outside copy goes to the first name at the alias's index, at one of the first
            // five remote domains. kFirstNames needs at least as many entries as kAliases.
            const Address outside{std::string(pools::kFirstNames[alias]) + '@' +
                                      std::string(pools::kRemoteDomains[domain]),
                                  -1, domain};
            RemoteAttempt(m, at + random_.Between(1, 5), deliveryPid, {outside});
        }
    }

    // A scheduled job mails its output: the submission program hands it to the daemon over
    // SMTP on localhost, and the daemon delivers it to the account's mailbox.
    void CronMail(std::int64_t t) {
        const pools::SystemAccount& account = random_.Pick(pools::kSystemAccounts);
        std::string cron;
        Cat(cron, "CRON[", NewPid(), "]: (", account.name, ") CMD (",
            random_.Pick(pools::kCronCommands), ')');
        At(t, std::move(cron));

        // The job's output reaches the submission program 1 to 40 seconds after the CRON line.
        const std::int64_t t1 = t + random_.Between(1, 40);
        const std::uint32_t submitPid = NewPid();
        Message first;
        first.queueId = NewQueueId(t1, submitPid);
        first.received = t1;
        first.size = static_cast<std::uint64_t>(random_.Between(300, 9000));
        first.recipients = 1;
        // The submission program logs the bare account name as sender, without brackets.
        first.sender = std::string(account.name);
        std::string msgid = "<";
        PutStamp(msgid, t1);
        Cat(msgid, '.', first.queueId, '@', kServerName, '>');
        std::string tail;
        Cat(tail, ", relay=", account.name, "@localhost");
        LogSender(t1, submitPid, first, msgid, tail);

        const std::int64_t t2 = t1 + random_.Below(2);
        const std::uint32_t daemonChild = NewPid();
        Message second;
        second.queueId = NewQueueId(t2, daemonChild);
        second.received = t2;
        // The daemon's copy is 200 to 300 bytes larger and gets its own queue id from the daemon
        // child's pid.
        second.size = first.size + static_cast<std::uint64_t>(random_.Between(200, 300));
        second.recipients = 1;
        Cat(second.sender, '<', account.name, '@', kServerName, '>');
        // Both from= lines carry the same msgid; only the queue ids, senders and sizes differ.
        LogSender(t2, daemonChild, second, msgid,
                  ", proto=ESMTP, daemon=MTA, relay=localhost [127.0.0.1]");

        // Delivery line of the submission program: relayed to the daemon on localhost, with the
        // daemon's queue id quoted in stat.
        std::string relayed = Tag(submitPid, first.queueId);
        Cat(relayed, "to=", account.name, ", ctladdr=", account.name, " (", account.ids,
            "), delay=");
        PutDelay(relayed, t2 - t1);
        relayed.append(", xdelay=");
        PutDelay(relayed, t2 - t1);
        // With one recipient, pri is 30'000 plus the size, the same rule used elsewhere.
        Cat(relayed, ", mailer=relay, pri=", 30'000 + first.size,
            ", relay=[127.0.0.1] [127.0.0.1], dsn=2.0.0, stat=Sent (", second.queueId,
            " Message accepted for delivery)");
        At(t2, std::move(relayed));

        const std::int64_t t3 = t2 + random_.Below(2);
        // The local delivery runs in a fresh daemon process and carries the second queue id.
        std::string local = Tag(NewPid(), second.queueId);
        Cat(local, "to=<", account.name, '@', kServerName, ">, ctladdr=<", account.name, '@',
            kServerName, "> (", account.ids, "), delay=");
        PutDelay(local, t3 - t2);
        local.append(", xdelay=");
        PutDelay(local, t3 - t2);
        Cat(local, ", mailer=local, pri=", 30'000 + second.size);
        if (localRelayField_) {
            local.append(", relay=local");
        }
        local.append(", dsn=2.0.0, stat=Sent");
        At(t3, std::move(local));
    }

    // A session that never delivers anything: refused recipients, then the envelope with no
    // recipient left (nrcpts=0); or a connection refused before any queue id exists.
    void RejectedSession(std::int64_t t) {
        const std::uint32_t pid = NewPid();
        // One random value supplies both the client's address and the octets of its dynamic host
        // name.
        const std::uint64_t client = random_.Next();
        std::string ip;
        PutAddress(ip, client);
        std::string host;
        if (random_.Chance(500)) {
            Cat(host, "host-", client % 256, '-', (client >> 8) % 256, ".dynamic.",
                pools::kRemoteDomains[RemoteDomain()]);
        }
        std::string relay;
        // The relay is "name [ip]", or "[ip]" alone when no name was drawn.
        Cat(relay, host, host.empty() ? "["sv : " ["sv, ip, ']');
        const std::uint32_t roll = random_.Below(100);
        // Of 100 rolls, 60 give an envelope with refused recipients, 20 a blacklist refusal at
        // connect, and 20 a client that never sent MAIL.
        if (roll < 60) {
            // nrcpts=0 and size=0, since no recipient was accepted.
            Message m = NewMessage(t, pid, 0);
            SetSender(m, RemoteAddress(RemoteDomain()));
            m.size = 0;
            std::int64_t at = t;
            // Usually one refused recipient; sometimes 2 to 5, spaced a few seconds apart.
            const int attempts = random_.Chance(300) ? random_.Between(2, 5) : 1;
            for (int i = 0; i < attempts; ++i) {
                std::string s = Tag(pid, m.queueId);
                if (random_.Chance(600)) {
                    std::string victim;
                    Cat(victim, random_.Pick(pools::kFirstNames), random_.Between(1, 99), '@',
                        pools::kLocalDomains[0]);
                    Cat(s, "ruleset=check_rcpt, arg1=<", victim, ">, relay=", relay,
                        ", reject=550 5.1.1 <", victim, ">... User unknown");
                } else {
                    const Address victim = RemoteAddress(RemoteDomain());
                    Cat(s, "ruleset=check_rcpt, arg1=<", victim.text, ">, relay=", relay,
                        ", reject=550 5.7.1 <", victim.text, ">... Relaying denied");
                    // Only a client without a reverse name gets the lookup note.
                    if (relay.front() == '[') {
                        Cat(s, ". IP name lookup failed ", relay);
                    }
                }
                At(at, std::move(s), Severity::Notice);
                at += random_.Below(3);
            }
            if (random_.Chance(200)) {
                std::string s = Tag(pid, m.queueId);
                Cat(s, "lost input channel from ", relay, " to MTA after rcpt");
                At(at, std::move(s), Severity::Notice);
            }
            std::string tail;
            Cat(tail, random_.Chance(500) ? ", proto=SMTP"sv : ", proto=ESMTP"sv,
                ", daemon=MTA, relay=", relay);
            // The from= line comes after every refusal and the optional lost-channel line, at the
            // last of their times.
            LogSender(at, pid, m, {}, tail);
        } else if (roll < 80) {
            std::string s = Tag(pid);
            Cat(s, "NOQUEUE: ruleset=check_relay, arg1=", host.empty() ? relay : host,
                ", arg2=", ip, ", relay=", relay);
            s.append(", reject=554 5.7.1 Rejected: listed at bl.spamlist.example.net");
            At(t, std::move(s), Severity::Notice);
        } else {
            std::string s = Tag(pid);
            Cat(s, "NOQUEUE: ", relay,
                " did not issue MAIL/EXPN/VRFY/ETRN during connection to MTA");
            // Logged when the connection ends, 5 to 60 seconds after it opened.
            At(t + random_.Between(5, 60), std::move(s));
        }
    }

    // Lines of the daemon that belong to no message.
    void SendmailNotice(std::int64_t t) {
        std::string s;
        Severity severity = Severity::Info;
        // Ten kinds: 3 of 10 are server TLS, 2 are reverse-lookup failures, and 1 each go to
        // client TLS, a load pause, a connect, a timeout and a daemon start.
        switch (random_.Below(10)) {
            case 0:
            case 1:
            case 2: {
                const int domain = RemoteDomain();
                s = Tag(NewPid());
                Cat(s, "STARTTLS=server, relay=", ClientRelay(domain),
                    ", version=TLSv1.2, verify=NO, cipher=", random_.Pick(pools::kTlsCiphers),
                    ", bits=256/256");
                break;
            }
            case 3:
            case 4: {
                // The listening daemon's pid, fixed for the whole log, unlike the per-session pids
                // from NewPid.
                s = Tag(daemonPid_);
                s.append("gethostbyaddr(");
                PutAddress(s, random_.Next());
                s.append(") failed: 1");
                severity = Severity::Warning;
                break;
            }
            case 5: {
                s = Tag(NewPid());
                s.append("STARTTLS=client, relay=");
                s.append(Exchanger(RemoteDomain()));
                s.append(
                    ", version=TLSv1.3, verify=FAIL, cipher=TLS_AES_256_GCM_SHA384, "
                    "bits=256/256");
                break;
            }
            case 6: {
                s = Tag(daemonPid_);
                const int load = random_.Between(12, 25);
                Cat(s, "rejecting connections on daemon MTA: load average: ", load);
                // A load pause writes two lines. The refusal is scheduled now; the recovery goes
                // to the common At below, 5 to 60 seconds later, because t is moved.
                At(t, std::move(s), Severity::Notice);
                s = Tag(daemonPid_);
                s.append("accepting connections again for daemon MTA");
                severity = Severity::Notice;
                t += random_.Between(5, 60);
                break;
            }
            case 7: {
                s = Tag(NewPid());
                s.append("NOQUEUE: connect from ");
                s.append(ClientRelay(RemoteDomain()));
                break;
            }
            case 8: {
                s = Tag(NewPid());
                s.append("timeout waiting for input from ");
                s.append(ClientRelay(RemoteDomain()));
                s.append(" during server cmd read");
                severity = Severity::Notice;
                break;
            }
            default: {
                s = Tag(daemonPid_);
                s.append("starting daemon (8.17.1): SMTP+queueing@00:30:00");
                break;
            }
        }
        At(t, std::move(s), severity);
    }

    // Neighbours in the same syslog file: the importer has to step over them.
    void OtherDaemon(std::int64_t t) {
        std::string s;
        Severity severity = Severity::Info;
        // Of 100 rolls, 18 give kernel firewall lines, 18 cron, 24 sshd, 32 dovecot and 8 systemd.
        // Each starts with its program's tag, which LineFormat maps to a facility.
        const std::uint32_t roll = random_.Below(100);
        if (roll < 18) {
            // Uptime counts from bootTime_, which lies before the start, so it is positive and
            // grows with t.
            const std::int64_t uptime = t - bootTime_;
            s = "kernel: [";
            Put(s, uptime);
            s.push_back('.');
            PutRandomText(s, 6, "0123456789");
            s.append(
                "] [UFW BLOCK] IN=eth0 OUT= MAC=52:54:00:12:34:56:00:1a:2b:3c:4d:5e:08:00 SRC=");
            PutAddress(s, random_.Next());
            Cat(s, " DST=200.55.128.10 LEN=44 TOS=0x00 PREC=0x00 TTL=", random_.Between(40, 250),
                " ID=", random_.Between(1, 65'535),
                " PROTO=TCP SPT=", random_.Between(1024, 65'535),
                " DPT=", random_.Chance(500) ? 23 : 3389, " WINDOW=1024 RES=0x00 SYN URGP=0");
            severity = Severity::Warning;
        } else if (roll < 36) {
            const std::uint32_t pid = NewPid();
            s = "CRON[";
            Put(s, pid);
            if (random_.Chance(500)) {
                Cat(s, "]: (root) CMD (", random_.Pick(pools::kCronCommands), ')');
            } else {
                s.append(
                    "]: pam_unix(cron:session): session opened for user root(uid=0) by (uid=0)");
            }
        } else if (roll < 60) {
            s = "sshd[";
            Put(s, NewPid());
            s.append("]: ");
            const int port = random_.Between(30'000, 65'000);
            switch (random_.Below(5)) {
                case 0:
                    Cat(s, "Accepted publickey for admin from 192.168.1.", random_.Between(2, 40),
                        " port ", port, " ssh2: RSA SHA256:");
                    PutRandomText(s, 43, kAlphanumerics);
                    break;
                case 1:
                    s.append("Failed password for root from ");
                    PutAddress(s, random_.Next());
                    Cat(s, " port ", port, " ssh2");
                    break;
                case 2:
                    Cat(s, "Failed password for invalid user ",
                        random_.Pick(pools::kAttackedAccounts), " from ");
                    PutAddress(s, random_.Next());
                    Cat(s, " port ", port, " ssh2");
                    break;
                case 3:
                    Cat(s, "Invalid user ", random_.Pick(pools::kAttackedAccounts), " from ");
                    PutAddress(s, random_.Next());
                    Cat(s, " port ", port);
                    break;
                default:
                    s.append("Connection closed by authenticating user root ");
                    PutAddress(s, random_.Next());
                    Cat(s, " port ", port, " [preauth]");
                    break;
            }
        } else if (roll < 92) {
            // Uses the same user pool as mail recipients, so logins name real mailboxes.
            const std::string_view user = pools::kLocalUsers[localUsers_.Pick(random_)];
            const int host = random_.Between(2, 240);
            std::string session;
            PutRandomText(session, 16, kAlphanumerics);
            const std::uint32_t kind = random_.Below(4);
            if (kind == 0) {
                Cat(s, "dovecot: imap-login: Login: user=<", user,
                    ">, method=PLAIN, rip=192.168.1.", host, ", lip=192.168.1.1, mpid=", NewPid(),
                    ", TLS, session=<", session, '>');
            } else if (kind == 1) {
                Cat(s, "dovecot: pop3-login: Login: user=<", user,
                    ">, method=PLAIN, rip=192.168.1.", host, ", lip=192.168.1.1, mpid=", NewPid(),
                    ", session=<", session, '>');
            } else if (kind == 2) {
                Cat(s, "dovecot: imap(", user, ")<", NewPid(), "><", session,
                    ">: Logged out in=", random_.Between(50, 3000),
                    " out=", random_.Between(500, 900'000));
            } else {
                Cat(s,
                    "dovecot: imap-login: Disconnected (auth failed, 1 attempts in 2 secs): "
                    "user=<",
                    user, ">, method=PLAIN, rip=");
                PutAddress(s, random_.Next());
                Cat(s, ", lip=192.168.1.1, TLS, session=<", session, '>');
            }
        } else {
            // The "..." ending is chosen independently of Starting or Finished.
            Cat(s, "systemd[1]: ", random_.Chance(500) ? "Starting "sv : "Finished "sv,
                random_.Pick(pools::kSystemdUnits), random_.Chance(1000) ? "..."sv : "."sv);
        }
        At(t, std::move(s), severity);
    }

    // ---- Deliveries

    static bool ForwardsToProgram(int user) { return user % 6 == 4; }

    // Local mailboxes first (a second or so), then one SMTP connection per remote domain.
    void Deliver(const Message& m, std::int64_t t, const std::vector<Address>& recipients) {
        // One delivery process per message. Its pid goes on every local line and on the first
        // attempt for each remote domain.
        const std::uint32_t pid = NewPid();
        std::int64_t at = t + random_.Below(2);
        std::vector<const Address*> mailboxes;
        for (const Address& r : recipients) {
            // Remote recipients are skipped here and grouped by domain below.
            if (r.domain >= 0) {
                continue;
            }
            // ForwardsToProgram picks users whose index is 4 mod 6 (4, 10, 16, ...). The choice
            // depends only on the index, so such a user forwards in every message.
            if (ForwardsToProgram(r.user)) {
                LogProgramDelivery(at, pid, m, r);
                at += random_.Below(2);
            } else {
                mailboxes.push_back(&r);
            }
        }
        // A combined local call needs at least two mailboxes.
        if (mailboxes.size() >= 2 && random_.Chance(250)) {
            std::string to;
            const bool bare = random_.Chance(400);
            for (const Address* r : mailboxes) {
                if (!to.empty()) {
                    to.push_back(',');
                }
                if (bare) {
                    to.append(pools::kLocalUsers[r->user]);
                } else {
                    Cat(to, '<', r->text, '>');
                }
            }
            LogLocalDelivery(at, pid, m, to, {});
        } else {
            for (const Address* r : mailboxes) {
                std::string to;
                if (random_.Chance(500)) {
                    to.append(pools::kLocalUsers[r->user]);
                } else {
                    Cat(to, '<', r->text, '>');
                }
                std::string ctladdr;
                Cat(ctladdr, '<', r->text, "> (", 1001 + r->user, '/', 1001 + r->user, ')');
                // Happens only when the sender is not a local user, which covers outside senders
                // and <>. The refusal is logged and the message returned; a <> sender's return
                // goes to the postmaster.
                if (m.senderAddress.user < 0 && random_.Chance(20)) {
                    // A full mailbox: the message goes back to the outside sender.
                    std::string s = Tag(pid, m.queueId);
                    Cat(s, "to=", to, ", ctladdr=", ctladdr, ", ");
                    PutTimes(s, m, at, random_.Below(2));
                    Cat(s, ", mailer=local, pri=",
                        30'000 * static_cast<std::uint64_t>(m.recipients) + m.size,
                        ", dsn=5.2.2, stat=Service unavailable");
                    At(at, std::move(s));
                    ReturnToSender(m, at, pid, "Service unavailable");
                } else {
                    LogLocalDelivery(at, pid, m, to, ctladdr);
                }
                at += random_.Below(2);
            }
        }

        // Domains are kept in order of first appearance, with one SMTP connection and one
        // RemoteAttempt each.
        std::vector<int> domains;
        for (const Address& r : recipients) {
            if (r.domain >= 0 &&
                std::find(domains.begin(), domains.end(), r.domain) == domains.end()) {
                domains.push_back(r.domain);
            }
        }
        // Remote attempts start 1 to 4 seconds after receipt, apart from the local lines' clock,
        // and the later domains follow a few seconds apart.
        std::int64_t remoteAt = t + random_.Between(1, 4);
        for (const int domain : domains) {
            std::vector<Address> group;
            for (const Address& r : recipients) {
                if (r.domain == domain) {
                    group.push_back(r);
                }
            }
            RemoteAttempt(m, remoteAt, pid, std::move(group));
            remoteAt += random_.Below(3);
        }
    }

    // delay counts from receipt, and xdelay is the transfer capped at the delay. Received at 100
    // and logged at 101 with transfer 1, both read 00:00:01; a transfer of 5 would still log
    // 00:00:01.
    void PutTimes(std::string& s, const Message& m, std::int64_t at, std::int64_t transfer) {
        s.append("delay=");
        PutDelay(s, at - m.received);
        s.append(", xdelay=");
        PutDelay(s, std::min(transfer, at - m.received));
    }

    // `to` is the recipient list as logged; `ctladdr` the controlling user, if any.
    void LogLocalDelivery(std::int64_t at, std::uint32_t pid, const Message& m, std::string_view to,
                          std::string_view ctladdr) {
        // pri is 30'000 per envelope recipient plus the size, whichever mailbox this line names.
        std::string s = Tag(pid, m.queueId);
        Cat(s, "to=", to, ", ");
        if (!ctladdr.empty()) {
            Cat(s, "ctladdr=", ctladdr, ", ");
        }
        PutTimes(s, m, at, random_.Below(2));
        Cat(s, ", mailer=local, pri=", 30'000 * static_cast<std::uint64_t>(m.recipients) + m.size);
        if (localRelayField_) {
            s.append(", relay=local");
        }
        s.append(", dsn=2.0.0, stat=Sent");
        At(at, std::move(s));
    }

    // A mailbox whose forward file pipes mail into a program: the program is the recipient as
    // logged, the mailbox owner stands in ctladdr.
    void LogProgramDelivery(std::int64_t at, std::uint32_t pid, const Message& m,
                            const Address& owner) {
        std::string s = Tag(pid, m.queueId);
        // The program is chosen by the user index modulo the pool, so each user always pipes into
        // the same program. The uid and gid shown are 1001 + index.
        Cat(s, "to=", pools::kPrograms[owner.user % pools::kPrograms.size()], ", ctladdr=");
        if (random_.Chance(100)) {
            s.append(pools::kLocalUsers[owner.user]);
        } else {
            Cat(s, '<', owner.text, '>');
        }
        Cat(s, " (", 1001 + owner.user, '/', 1001 + owner.user, "), ");
        PutTimes(s, m, at, random_.Below(2));
        s.append(", mailer=prog, ");
        if (random_.Chance(400)) {
            Cat(s, "pri=", 30'000 * static_cast<std::uint64_t>(m.recipients) + m.size,
                ", dsn=2.0.0, ");
        }
        s.append("stat=Sent");
        At(at, std::move(s));
    }

    void PutRecipientList(std::string& s, const std::vector<Address>& group) {
        // One choice covers the whole list: every address bare, or every one in brackets.
        const bool bare = random_.Chance(100);
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (i > 0) {
                s.push_back(',');
            }
            if (bare) {
                s.append(group[i].text);
            } else {
                Cat(s, '<', group[i].text, '>');
            }
        }
    }

    void PutSentReply(std::string& s, std::string_view msgid) {
        // Six reply styles. Only the last depends on msgid; with an empty one it reads "Message
        // accepted for delivery".
        switch (random_.Below(6)) {
            case 0:
                Cat(s, "ok ", 1'700'000'000 + random_.Below(90'000'000), " qp ",
                    random_.Between(1000, 30'000));
                break;
            case 1:
                s.append("OK id=");
                PutRandomText(s, 6, kAlphanumerics);
                s.push_back('-');
                PutRandomText(s, 6, kAlphanumerics);
                s.push_back('-');
                PutRandomText(s, 2, kAlphanumerics);
                break;
            case 2:
                s.append("2.0.0 Ok: queued as ");
                PutRandomText(s, 10, "0123456789ABCDEF");
                break;
            case 3:
                Cat(s, "ok:  Message ", random_.Between(10'000'000, 99'999'999), " accepted");
                break;
            case 4:
                Cat(s, "ok queued as ", random_.Between(10'000, 99'999));
                break;
            default:
                if (msgid.empty()) {
                    s.append("Message accepted for delivery");
                } else {
                    Cat(s, "Queued! ", msgid);
                }
                break;
        }
    }

    enum class Outcome { Sent, Deferred, Bounced };

    // Delivery of `group` (all in one domain) starting at `start`: sent at once, deferred and
    // retried by later queue runs, or refused for good and returned to the sender.
    void RemoteAttempt(const Message& m, std::int64_t start, std::uint32_t pid,
                       std::vector<Address> group) {
        // Callers always pass one domain's recipients, at least one, so front() is valid and gives
        // the domain of all of them.
        const int domain = group.front().domain;
        const std::uint32_t roll = random_.Below(1000);
        // Out of 1000 rolls: 880 sent, 70 deferred and 50 bounced.
        Outcome outcome = roll < 880   ? Outcome::Sent
                          : roll < 950 ? Outcome::Deferred
                                       : Outcome::Bounced;
        if (outcome == Outcome::Bounced && group.size() > 1) {
            outcome = Outcome::Sent;  // refusals are logged one recipient at a time
        }
        const std::uint64_t pri = 30'000 * static_cast<std::uint64_t>(m.recipients) + m.size;
        // ctladdr is decided once, so every line of this delivery agrees; only local senders have
        // a uid to show.
        const bool ctladdr = m.senderAddress.user >= 0 && random_.Chance(250);

        // Builds the part every attempt line shares: tag, recipient list, optional ctladdr, then
        // delay and xdelay.
        const auto begin = [&](std::uint32_t linePid, std::int64_t at, std::int64_t transfer) {
            std::string s = Tag(linePid, m.queueId);
            s.append("to=");
            PutRecipientList(s, group);
            s.append(", ");
            if (ctladdr) {
                Cat(s, "ctladdr=", m.sender, " (", 1001 + m.senderAddress.user, '/',
                    1001 + m.senderAddress.user, "), ");
            }
            PutTimes(s, m, at, transfer);
            return s;
        };

        if (random_.Chance(200)) {
            std::string tls = Tag(pid);
            Cat(tls, "STARTTLS=client, relay=", Exchanger(domain),
                ", version=TLSv1.3, verify=OK, "
                "cipher=",
                random_.Pick(pools::kTlsCiphers), ", bits=256/256");
            At(start, std::move(tls));
        }

        std::int64_t at = start;
        std::uint32_t linePid = pid;
        int attempt = 0;
        if (outcome == Outcome::Deferred) {
            const std::uint32_t length = random_.Below(100);
            // Of 100 rolls, 70 fail once, 25 fail two or three times and 5 fail eight to eleven
            // times. Each failure moves on to the next half-hour run, so only the long series can
            // reach kWarnAfter.
            const int failures = length < 70   ? 1
                                 : length < 95 ? random_.Between(2, 3)
                                               : random_.Between(8, 11);
            // One reason covers every failure of this delivery, so the retries repeat the same
            // stat.
            const std::uint32_t reason = random_.Below(5);
            bool warned = false;
            for (; attempt < failures; ++attempt) {
                // Timeouts take 30 to 75 seconds; the other failures take up to 5.
                const std::int64_t transfer =
                    reason == 1 ? random_.Between(30, 75) : random_.Between(0, 5);
                at += transfer;
                std::string s = begin(linePid, at, transfer);
                // pri rises by 90'000 with each attempt: 30'000 * nrcpts + size first, then 90'000
                // more on each retry.
                Cat(s, ", mailer=esmtp, pri=", pri + 90'000 * static_cast<std::uint64_t>(attempt),
                    ", relay=");
                const std::string mx = Exchanger(domain);
                switch (reason) {
                    case 0:
                        Cat(s, mx, ", dsn=4.0.0, stat=Deferred: Connection refused by ", mx);
                        break;
                    case 1:
                        Cat(s, mx, ", dsn=4.0.0, stat=Deferred: Connection timed out with ", mx);
                        break;
                    case 2:
                        Cat(s, ExchangerRelay(domain),
                            ", dsn=4.7.1, stat=Deferred: 450 4.7.1 Greylisted, please try again "
                            "later");
                        break;
                    case 3:
                        Cat(s, ExchangerRelay(domain),
                            ", dsn=4.2.2, stat=Deferred: 452 4.2.2 Mailbox full");
                        break;
                    default:
                        Cat(s, ExchangerRelay(domain),
                            ", dsn=4.3.0, stat=Deferred: 421 4.3.0 Service not available, closing "
                            "transmission channel");
                        break;
                }
                At(at, std::move(s));
                // Next queue run. At 37'025 seconds into a day (10:17:05), 37'025 / 1800 = 20, so
                // the run starts at 21 * 1800 = 37'800, which is 10:30:00. Days are whole
                // multiples of 1800, so the same holds for absolute times.
                const std::int64_t run = (at / kQueueInterval + 1) * kQueueInterval;
                // Retries are logged under the queue runner's pid, not the delivery process's.
                linePid = RunnerPid(run);
                // `warned` allows one warning per delivery, and <> senders never get one.
                if (!warned && !m.senderIsBounce && run - m.received >= kWarnAfter) {
                    warned = true;
                    ReturnToSender(m, run, linePid,
                                   "Warning: could not send message for past 4 hours");
                }
                // The next attempt starts 1 to 90 seconds into the run.
                at = run + random_.Between(1, 90);
            }
        }

        const std::int64_t transfer =
            random_.Chance(900) ? random_.Between(0, 8) : random_.Between(9, 45);
        at += transfer;
        std::string s = begin(linePid, at, transfer);
        // attempt now equals the number of failures, so a success after retries carries the raised
        // pri.
        Cat(s, ", mailer=esmtp, pri=", pri + 90'000 * static_cast<std::uint64_t>(attempt));
        if (outcome == Outcome::Bounced) {
            std::string reason = "User unknown";
            // Out of 6 draws: 1 policy refusal, 1 unknown host logged without relay=, and 4
            // unknown users.
            switch (random_.Below(6)) {
                case 0:
                    Cat(s, ", relay=", ExchangerRelay(domain), ", dsn=5.7.1, stat=");
                    reason = "Service unavailable";
                    break;
                case 1:
                    s.append(", dsn=5.1.2, stat=");
                    reason.clear();
                    Cat(reason, "Host unknown (Name server: ", Exchanger(domain),
                        ": host not found)");
                    break;
                default:
                    Cat(s, ", relay=", ExchangerRelay(domain), ", dsn=5.1.1, stat=");
                    break;
            }
            s.append(reason);
            At(at, std::move(s));
            // The refusal line is scheduled before the notice's lines of the same second, so it
            // precedes them.
            ReturnToSender(m, at, linePid, reason);
            return;
        }
        Cat(s, ", relay=", ExchangerRelay(domain), ", dsn=2.0.0, stat=Sent (");
        // Passes an empty msgid, so the last reply style reads "Message accepted for delivery".
        PutSentReply(s, {});
        s.push_back(')');
        At(at, std::move(s));
    }

    // Sendmail's delivery status notification: a new message from <> to the original sender.
    // When the sender is itself <>, nobody can be told but the postmaster.
    void ReturnToSender(const Message& m, std::int64_t at, std::uint32_t pid,
                        std::string_view reason) {
        // The notice is sent with senderIsBounce set. If it fails in turn, this branch sends it to
        // the postmaster, so returns never chain further.
        if (m.senderIsBounce) {
            NotifyPostmaster(m, at, pid, reason);
            return;
        }
        // The notice is a new message with the failing line's pid, queued at the time of the
        // failure.
        Message dsn = NewMessage(at, pid, 1);
        dsn.sender = "<>";
        dsn.senderIsBounce = true;
        // 2000 bytes plus a quarter of the original, counting at most 60'000: a 100'000-byte
        // message gives 2000 + 15'000 = 17'000.
        dsn.size = 2000 + std::min<std::uint64_t>(m.size, 60'000) / 4;
        std::string notice = Tag(pid, m.queueId);
        // Logged under the original queue id, naming the notice's own id.
        Cat(notice, dsn.queueId, ": DSN: ", reason);
        At(at, std::move(notice));
        std::string msgid = "<";
        PutStamp(msgid, at);
        Cat(msgid, '.', dsn.queueId, '@', kServerName, '>');
        LogSender(at, pid, dsn, msgid, ", proto=ESMTP, daemon=MTA, relay=localhost");

        const Address& sender = m.senderAddress;
        const std::int64_t next = at + random_.Below(2);
        // A local sender gets the notice in its mailbox, with ctladdr uids from its user index.
        if (sender.domain < 0) {
            std::string ctladdr;
            Cat(ctladdr, m.sender, " (", 1001 + sender.user, '/', 1001 + sender.user, ')');
            LogLocalDelivery(next, pid, dsn, m.sender, ctladdr);
        } else if (random_.Chance(750)) {
            // A remote sender gets a normal remote delivery of the notice, which may itself be
            // deferred or bounced.
            RemoteAttempt(dsn, next, pid, {sender});
        } else {
            // The sender address was made up: the notice itself is refused.
            std::string s = Tag(pid, dsn.queueId);
            Cat(s, "to=", m.sender, ", ");
            // The refusal lands 2 seconds later, with 2 seconds of transfer.
            PutTimes(s, dsn, next + 2, 2);
            Cat(s, ", mailer=esmtp, pri=", 30'000 + dsn.size,
                ", relay=", ExchangerRelay(sender.domain), ", dsn=5.1.1, stat=User unknown");
            At(next + 2, std::move(s));
            NotifyPostmaster(dsn, next + 2, pid, "User unknown");
        }
    }

    void NotifyPostmaster(const Message& m, std::int64_t at, std::uint32_t pid,
                          std::string_view reason) {
        // Built like a return, but starting from 3000 bytes and always delivered to the local
        // postmaster, which ends every chain of notices.
        Message notice = NewMessage(at, pid, 1);
        notice.sender = "<>";
        notice.senderIsBounce = true;
        notice.size = 3000 + std::min<std::uint64_t>(m.size, 60'000) / 4;
        std::string s = Tag(pid, m.queueId);
        Cat(s, notice.queueId, ": postmaster notify: ", reason);
        At(at, std::move(s));
        std::string msgid = "<";
        PutStamp(msgid, at);
        Cat(msgid, '.', notice.queueId, '@', kServerName, '>');
        LogSender(at, pid, notice, msgid, ", proto=ESMTP, daemon=MTA, relay=localhost");
        // The postmaster is written as a bare name with no ctladdr.
        LogLocalDelivery(at + random_.Below(2), pid, notice, "postmaster", {});
    }

    // Dresses each popped line; its own salts keep it off random_.
    LineFormat format_;
    // The single stream every traffic decision draws from, in a fixed order.
    Random random_;
    // Seed-derived salt for RunnerPid, so runner pids need no draws.
    std::uint64_t salt_;
    ZipfPicker remoteDomains_;
    ZipfPicker localUsers_;
    // Pending lines, kept as a heap under Later.
    std::vector<Scheduled> heap_;
    std::uint64_t order_ = 0;
    // Time of the last line written, or the start time before any.
    std::int64_t now_ = 0;
    // Start time of the next session not yet generated; AppendLine generates up to it.
    std::int64_t nextArrival_ = 0;
    std::int64_t bootTime_ = 0;
    // Last pid handed out by NewPid.
    std::uint32_t pid_ = 0;
    // Pid of the listening daemon, 400 to 999, fixed for the log.
    std::uint32_t daemonPid_ = 0;
    // Counter behind the two sequence characters of queue ids, 0 to 3599.
    std::uint32_t queueSequence_ = 0;
    bool localRelayField_ = false;  // this server's local mailer logs "relay=local"
    // Member user indexes of each alias, fixed at construction.
    std::vector<std::vector<int>> aliasMembers_;
    std::vector<bool> aliasForwardsOut_;
};

// The simulation sits behind a pointer; moves carry it over, and the members are defaulted here,
// where Simulation is a complete type.
LogGenerator::LogGenerator(std::uint64_t seed, LineStyle style)
    : simulation_(std::make_unique<Simulation>(seed, style)) {}
LogGenerator::~LogGenerator() = default;
LogGenerator::LogGenerator(LogGenerator&&) noexcept = default;
LogGenerator& LogGenerator::operator=(LogGenerator&&) noexcept = default;

void LogGenerator::AppendLine(std::string& out) {
    simulation_->AppendLine(out);
}

// Time of the last line appended, or the start time if none has been.
CivilTime LogGenerator::LastTime() const {
    return simulation_->LastTime();
}

}  // namespace morvax::genlog
