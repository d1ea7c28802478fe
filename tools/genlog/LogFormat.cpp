// SPDX-License-Identifier: MIT
// Syslog headers in the layouts genlog writes, and the re-tagging of Sendmail's processes.
#include "tools/genlog/LogFormat.h"

#include <charconv>

#include "tools/genlog/Random.h"

namespace morvax::genlog {

namespace {

// Seconds per day; CivilFromSeconds splits a timestamp with it into whole days and the second
// within the day.
constexpr std::int64_t kDay = 86'400;
constexpr std::string_view kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Writes exactly `width` digits, zero-padded on the left, and drops any higher digits: value 7
// with width 2 gives "07", and 2025 with width 4 gives "2025". The width must not exceed the
// 20-character buffer.
void PutDigits(std::string& s, std::uint64_t value, int width) {
    char digits[20];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    s.append(digits, static_cast<std::size_t>(width));
}

// Writes the value in just as many digits as it needs, with no padding; 20 characters hold the
// largest 64-bit value.
void PutNumber(std::string& s, std::uint64_t value) {
    char digits[20];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    s.append(digits, result.ptr);
}

// Syslog facility of a program's lines: the neighbours log under their own, so an RFC 5424
// reader meets more than one PRI value.
int Facility(std::string_view program) {
    if (program == "kernel") {
        return 0;
    }
    if (program == "systemd") {
        return 3;  // daemon
    }
    if (program == "CRON") {
        return 9;
    }
    if (program == "sshd") {
        return 10;  // authpriv
    }
    // Append writes PRI as facility * 8 + severity. A Sendmail info line gives 2 * 8 + 6 = 22, the
    // "<22>" of the header example, and an sshd warning gives 10 * 8 + 4 = 84.
    return 2;  // mail: Sendmail and dovecot
}

}  // namespace

// Counts days since 1970 in 400-year eras of 146'097 days, using years that begin on 1 March so
// that the leap day falls last. The month mapping and the year bump for January and February undo
// that shift. Time 0 gives 1970-01-01 00:00:00.
CivilTime CivilFromSeconds(std::int64_t time) {
    const std::int64_t days = time / kDay;
    const std::int64_t secondOfDay = time % kDay;
    const std::int64_t z = days + 719'468;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t dayOfEra = z - era * 146'097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // mp counts months from March: 0 is March and 11 is February, which is why 3 is added below 10
    // and 9 is taken away from 10 on.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    CivilTime t;
    t.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    t.second = static_cast<int>(secondOfDay % 60);
    return t;
}

// plain_ is fixed here, so the common style pays for no hashing, tag splitting or fraction per
// line.
LineFormat::LineFormat(LineStyle style, std::uint64_t seed)
    : style_(style),
      plain_(style.format == LogFormat::Classic && style.program == LogProgram::Sendmail) {
    // Salts of their own: the dress never draws from the traffic's random stream, which is
    // what keeps the lines of every style the same.
    std::uint64_t state = seed ^ 0xd2e55ed2e55edULL;
    // Both salts are drawn from one SplitMix64 state in this order. Swapping them would change
    // every fraction, offset, structured datum and mixed tag of a seed.
    lineSalt_ = SplitMix64(state);
    pidSalt_ = SplitMix64(state);
}

// Rebuilds the cached stamp only when the second changes. Classic and Precise pad a one-digit day
// with a space ("Dec  8"), while the ISO layouts write "2025-12-08T"; all of them end in hh:mm:ss.
void LineFormat::SetSecond(std::int64_t time) {
    const CivilTime t = CivilFromSeconds(time);
    stamp_.clear();
    if (style_.format == LogFormat::Classic || style_.format == LogFormat::Precise) {
        stamp_.append(kMonthNames[t.month - 1]);
        stamp_.push_back(' ');
        if (t.day < 10) {
            stamp_.push_back(' ');
            PutDigits(stamp_, static_cast<std::uint64_t>(t.day), 1);
        } else {
            PutDigits(stamp_, static_cast<std::uint64_t>(t.day), 2);
        }
        stamp_.push_back(' ');
    } else {
        PutDigits(stamp_, static_cast<std::uint64_t>(t.year), 4);
        stamp_.push_back('-');
        PutDigits(stamp_, static_cast<std::uint64_t>(t.month), 2);
        stamp_.push_back('-');
        PutDigits(stamp_, static_cast<std::uint64_t>(t.day), 2);
        stamp_.push_back('T');
    }
    PutDigits(stamp_, static_cast<std::uint64_t>(t.hour), 2);
    stamp_.push_back(':');
    PutDigits(stamp_, static_cast<std::uint64_t>(t.minute), 2);
    stamp_.push_back(':');
    PutDigits(stamp_, static_cast<std::uint64_t>(t.second), 2);
    second_ = time;
}

// Splits at the first ": ". "sendmail[123]: abc: to=x" gives name "sendmail", pid "123" and
// message "abc: to=x". A name with no bracketed pid stays whole, as with "dovecot". Text with no
// ": " becomes all message, with an empty name and pid.
LineFormat::Tag LineFormat::SplitTag(std::string_view text) {
    const std::size_t colon = text.find(": ");
    if (colon == std::string_view::npos) {
        return Tag{{}, {}, text};
    }
    Tag tag{text.substr(0, colon), {}, text.substr(colon + 2)};
    const std::size_t open = tag.name.find('[');
    if (open != std::string_view::npos && tag.name.back() == ']') {
        tag.pid = tag.name.substr(open + 1, tag.name.size() - open - 2);
        tag.name = tag.name.substr(0, open);
    }
    return tag;
}

// Only Sendmail's own tag is renamed; every other program keeps its name.
std::string_view LineFormat::ProgramName(const Tag& tag) const {
    if (tag.name != "sendmail") {
        return tag.name;
    }
    switch (style_.program) {
        case LogProgram::Sendmail:
            return "sendmail";
        case LogProgram::SmMta:
            return "sm-mta";
        case LogProgram::Mixed:
            break;
    }
    // One name per process, so the lines of one message carry the names of the processes
    // that handled it: the daemon that received it, a queue runner that delivered it.
    std::uint64_t pid = 0;
    // A pid that does not parse leaves 0, so all such lines share one name.
    std::from_chars(tag.pid.data(), tag.pid.data() + tag.pid.size(), pid);
    std::uint64_t state = pidSalt_ ^ pid;
    // Hashing the salt with the pid fixes one name per process for the whole log. Rolls 0-4 give
    // sm-mta, 5-7 give sendmail, and 8-9 give sm-msp-queue.
    const std::uint64_t roll = SplitMix64(state) % 10;
    return roll < 5 ? "sm-mta" : roll < 8 ? "sendmail" : "sm-msp-queue";
}

void LineFormat::PutFraction(std::string& out) const {
    out.push_back('.');
    PutDigits(out, fraction_, 6);
}

// The line hash's bits from 20 up choose the offset, and 85 of 100 rolls give +01:00. `colon`
// selects the ISO forms ("+01:00", "Z") over the compact ones ("+0100", "+0000").
void LineFormat::PutOffset(std::string& out, std::uint64_t hash, bool colon) const {
    const std::uint64_t roll = (hash >> 20) % 100;
    if (roll < 85) {
        out.append(colon ? "+01:00" : "+0100");
    } else if (roll < 92) {
        out.append(colon ? "-05:00" : "-0500");
    } else if (roll < 97) {
        out.append(colon ? "Z" : "+0000");
    } else {
        out.append(colon ? "+05:30" : "+0530");
    }
}

// Mostly none. The elements that do appear hold what a reader has to step over with care:
// several elements in a row, and values with escaped ']', '"' and '\', one of them "\] "
// that ends nothing.
void LineFormat::PutStructuredData(std::string& out, std::uint64_t hash) const {
    // The bits from 40 up choose the element, apart from the offset's bits. Only rolls below 95 of
    // 1000 write data; the rest write "-".
    const std::uint64_t roll = (hash >> 40) % 1000;
    if (roll < 40) {
        out.append(R"([timeQuality tzKnown="1" isSynced="1"])");
    } else if (roll < 55) {
        out.append(R"([timeQuality tzKnown="1" isSynced="0"])");
    } else if (roll < 70) {
        out.append(
            R"([timeQuality tzKnown="1" isSynced="1" syncAccuracy="250000"][meta sequenceId=")");
        PutNumber(out, line_);
        out.append(R"("])");
    } else if (roll < 80) {
        out.append(R"([origin ip="192.0.2.1" software="rsyslogd" swVersion="8.2312.0"])");
    } else if (roll < 88) {
        out.append(R"([origin ip="192.0.2.1" software="x\]y"])");
    } else if (roll < 95) {
        out.append(R"([meta sequenceId=")");
        PutNumber(out, line_);
        out.append(R"("][exampleSDID@32473 iut="3" eventSource="relay\] 2" )"
                   R"(note="\"spool\" C:\\queue\\"])");
    } else {
        out.push_back('-');
    }
}

void LineFormat::Append(std::string& out, std::int64_t time, std::string_view text,
                        Severity severity) {
    // This is compared before SetSecond moves second_, so the fraction step below knows whether
    // this is the second's first line.
    const bool newSecond = time != second_;
    if (newSecond) {
        SetSecond(time);
    }
    // Plain lines return before line_ and the hash advance. The line count and the fractions
    // therefore cover only the dressed styles.
    if (plain_) {
        out.append(stamp_);
        out.push_back(' ');
        out.append(kLogHost);
        out.push_back(' ');
        out.append(text);
        out.push_back('\n');
        return;
    }

    std::uint64_t state = lineSalt_ ^ ++line_;
    const std::uint64_t hash = SplitMix64(state);
    if (newSecond) {
        // The first line of a second lands in its first quarter, 0 to 249'999 microseconds.
        fraction_ = static_cast<std::uint32_t>(hash % 250'000);
    } else {
        // A step of up to a quarter of what is left keeps a busy second's forty lines apart.
        const std::uint32_t room = 999'999 - fraction_;
        // The fraction rises strictly while there is room and never passes 999'999. At 200'000 the
        // room is 799'999 and the step is 1 to 199'999. Once room/4 is 1 the step is 1, and at
        // 999'999 the fraction stays put.
        if (room >= 4) {
            fraction_ += 1 + static_cast<std::uint32_t>(hash % (room / 4));
        } else if (room > 0) {
            ++fraction_;
        }
    }

    const Tag tag = SplitTag(text);
    const std::string_view program = ProgramName(tag);
    const LogFormat format = style_.format;
    // PRI uses the original tag's name, so renamed Sendmail processes keep the mail facility. A
    // line with no tag falls to the mail default.
    if (format == LogFormat::Rfc5424) {
        out.push_back('<');
        PutNumber(out,
                  static_cast<std::uint64_t>(Facility(tag.name) * 8 + static_cast<int>(severity)));
        out.append(">1 ");
    }
    out.append(stamp_);
    // Precise, Iso and Rfc5424 carry microseconds; Classic and ShortIso carry only whole seconds.
    if (format == LogFormat::Precise || format == LogFormat::Iso || format == LogFormat::Rfc5424) {
        PutFraction(out);
    }
    if (format == LogFormat::Iso || format == LogFormat::Rfc5424) {
        PutOffset(out, hash, true);
    } else if (format == LogFormat::ShortIso) {
        PutOffset(out, hash, false);
    }
    out.push_back(' ');
    out.append(kLogHost);
    out.push_back(' ');
    // RFC 5424 gives the app name and process id their own fields, with "-" when missing, then "-"
    // for MSGID and the structured data. The other layouts rebuild "name[pid]: ", or write no tag
    // when the text had none.
    if (format == LogFormat::Rfc5424) {
        out.append(program.empty() ? "-" : program);
        out.push_back(' ');
        out.append(tag.pid.empty() ? "-" : tag.pid);
        out.append(" - ");
        PutStructuredData(out, hash);
        out.push_back(' ');
    } else if (!program.empty()) {
        out.append(program);
        if (!tag.pid.empty()) {
            out.push_back('[');
            out.append(tag.pid);
            out.push_back(']');
        }
        out.append(": ");
    }
    out.append(tag.message);
    out.push_back('\n');
}

}  // namespace morvax::genlog
