// SPDX-License-Identifier: MIT
// Header layouts of syslog lines. The classic layout is by far the most common and is told by
// a few fixed positions without copying; the others are rewritten once into a buffer.
#include "import/LogHeader.h"

#include <array>
#include <cstring>

namespace morvax {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The three letters packed into one number, so the month is one switch, not 16 compares.
constexpr unsigned Pack(const char (&m)[4]) {
    return static_cast<unsigned char>(m[0]) << 16 | static_cast<unsigned char>(m[1]) << 8 |
           static_cast<unsigned char>(m[2]);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Digits at [p, p + n) of s, as a number; -1 when any of them is not a digit or s is short.
int Digits(std::string_view s, std::size_t p, std::size_t n) {
    if (p + n > s.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = p; i < p + n; ++i) {
        if (!IsDigit(s[i])) {
            return -1;
        }
        value = value * 10 + (s[i] - '0');
    }
    return value;
}

// A month name of the line parser, English or Spanish, in any case.
bool IsMonthName(std::string_view s) {
    if (s.size() < 3) {
        return false;
    }
    const char m[3] = {Lower(s[0]), Lower(s[1]), Lower(s[2])};
    return MonthNumber(std::string_view(m, 3)) > 0;
}

// "Mon dd hh:mm:ss" at the start: the classic stamp's fixed positions (the time's digits are
// left to the date parser, which rejects what is not a time).
bool IsClassicStamp(std::string_view s) {
    return s.size() >= 15 && IsMonthName(s) && s[3] == ' ' && (s[4] == ' ' || IsDigit(s[4])) &&
           IsDigit(s[5]) && s[6] == ' ' && s[9] == ':' && s[12] == ':';
}

struct IsoStamp {
    DateTime date;
    std::size_t end = 0;  // position of the blank after the stamp
};

// "YYYY-MM-DD", 'T' or a blank, "hh:mm:ss", an optional fraction ('.' or ',' and digits), an
// optional zone ('Z', or a sign and hh, hhmm or hh:mm), then a blank. The date is the wall-clock
// time as written: the zone is not applied and the fraction is dropped.
bool ReadIsoStamp(std::string_view s, std::size_t p, IsoStamp& stamp) {
    const int year = Digits(s, p, 4);
    if (year < 0 || s.size() < p + 19 || s[p + 4] != '-' || s[p + 7] != '-' ||
        (s[p + 10] != 'T' && s[p + 10] != 't' && s[p + 10] != ' ') || s[p + 13] != ':' ||
        s[p + 16] != ':') {
        return false;
    }
    const int month = Digits(s, p + 5, 2);
    const int day = Digits(s, p + 8, 2);
    const int hour = Digits(s, p + 11, 2);
    const int minute = Digits(s, p + 14, 2);
    const int second = Digits(s, p + 17, 2);
    if (month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) {
        return false;
    }
    std::size_t i = p + 19;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        const std::size_t digits = ++i;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
        }
        if (i == digits) {
            return false;
        }
    }
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (Digits(s, i + 1, 2) < 0) {
            return false;
        }
        i += 3;
        if (i < s.size() && s[i] == ':') {
            if (Digits(s, i + 1, 2) < 0) {
                return false;
            }
            i += 3;
        } else if (Digits(s, i, 2) >= 0) {
            i += 2;
        }
    }
    if (i >= s.size() || s[i] != ' ') {
        return false;
    }
    stamp.date = DateTime::FromParts(year, month, day, hour, minute, second);
    stamp.end = i;
    return stamp.date.IsValid();
}

// The classic stamp of a date: "Mon dd hh:mm:ss", a one-digit day after a blank.
void AppendClassicStamp(std::string& out, const DateTime& d) {
    char stamp[16];
    const std::string_view month = kMonthNames[static_cast<std::size_t>(d.Month() - 1)];
    std::memcpy(stamp, month.data(), 3);
    stamp[3] = ' ';
    stamp[4] = d.Day() < 10 ? ' ' : static_cast<char>('0' + d.Day() / 10);
    stamp[5] = static_cast<char>('0' + d.Day() % 10);
    stamp[6] = ' ';
    const int parts[3] = {d.Hour(), d.Minute(), d.Second()};
    for (int k = 0; k < 3; ++k) {
        stamp[7 + 3 * k] = static_cast<char>('0' + parts[k] / 10);
        stamp[8 + 3 * k] = static_cast<char>('0' + parts[k] % 10);
        if (k < 2) {
            stamp[9 + 3 * k] = ':';
        }
    }
    out.append(stamp, 15);
}

// The next blank-separated field of an RFC 5424 header from p; p moves past its blank.
bool NextField(std::string_view s, std::size_t& p, std::string_view& field) {
    const std::size_t blank = s.find(' ', p);
    if (blank == std::string_view::npos || blank == p) {
        return false;
    }
    field = s.substr(p, blank - p);
    p = blank + 1;
    return true;
}

// Skips the structured data at p: "-", or one or more "[...]" elements whose quoted values may
// hold "\]", '\"' and "\\". p ends on what follows (a blank before the message, or the end).
bool SkipStructuredData(std::string_view s, std::size_t& p) {
    if (p < s.size() && s[p] == '-') {
        ++p;
        return true;
    }
    if (p >= s.size() || s[p] != '[') {
        return false;
    }
    while (p < s.size() && s[p] == '[') {
        bool quoted = false;
        std::size_t i = p + 1;
        for (; i < s.size(); ++i) {
            if (quoted && s[i] == '\\') {
                ++i;
            } else if (s[i] == '"') {
                quoted = !quoted;
            } else if (!quoted && s[i] == ']') {
                break;
            }
        }
        if (i >= s.size()) {
            return false;
        }
        p = i + 1;
    }
    return true;
}

// "<PRI>1 TIMESTAMP HOSTNAME APP-NAME PROCID MSGID STRUCTURED-DATA MSG" as
// "Mon dd hh:mm:ss HOSTNAME APP-NAME[PROCID]: MSG" ("APP-NAME: MSG" when PROCID is "-").
bool ReadRfc5424(std::string_view s, std::string& out, DateTime& dated) {
    std::size_t p = 1;
    while (p < s.size() && p <= 4 && IsDigit(s[p])) {
        ++p;
    }
    if (p == 1 || p + 2 >= s.size() || s[p] != '>' || s[p + 1] != '1' || s[p + 2] != ' ') {
        return false;
    }
    IsoStamp stamp;
    if (!ReadIsoStamp(s, p + 3, stamp)) {
        return false;
    }
    p = stamp.end + 1;
    std::string_view host;
    std::string_view app;
    std::string_view procId;
    std::string_view msgId;
    if (!NextField(s, p, host) || !NextField(s, p, app) || !NextField(s, p, procId) ||
        !NextField(s, p, msgId) || !SkipStructuredData(s, p)) {
        return false;
    }
    std::string_view message;
    if (p < s.size()) {
        if (s[p] != ' ') {
            return false;
        }
        message = s.substr(p + 1);
        if (message.substr(0, 3) == "\xEF\xBB\xBF") {
            message.remove_prefix(3);
        }
    }
    out.clear();
    out.reserve(s.size());
    AppendClassicStamp(out, stamp.date);
    out.append(" ").append(host).append(" ").append(app);
    if (procId != "-") {
        out.append("[").append(procId).append("]");
    }
    out.append(": ").append(message);
    dated = stamp.date;
    return true;
}

// Length of a Solaris message-ID tag "[ID 123456 mail.info] " at p; 0 when there is none.
std::size_t SolarisTagLength(std::string_view s, std::size_t p) {
    if (s.substr(p, 4) != "[ID ") {
        return 0;
    }
    std::size_t i = p + 4;
    const std::size_t digits = i;
    while (i < s.size() && IsDigit(s[i])) {
        ++i;
    }
    if (i == digits || i >= s.size() || s[i] != ' ') {
        return 0;
    }
    const std::size_t close = s.find("] ", i + 1);
    if (close == std::string_view::npos) {
        return 0;
    }
    const std::string_view level = s.substr(i + 1, close - i - 1);
    const std::size_t dot = level.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == level.size() ||
        level.find(' ') != std::string_view::npos) {
        return 0;
    }
    return close + 2 - p;
}

// Drops a Solaris tag standing right after the program tag's ": " of a classic line (found as
// the queue id extractor finds it: the first colon after the stamp). `line` may be `buffer`.
std::string_view DropSolarisTag(std::string_view line, std::string& buffer) {
    const std::size_t colon = line.find(':', 15);
    if (colon == std::string_view::npos || colon + 2 >= line.size() || line[colon + 2] != '[') {
        return line;
    }
    const std::size_t at = colon + 2;
    const std::size_t length = SolarisTagLength(line, at);
    if (length == 0) {
        return line;
    }
    if (line.data() == buffer.data()) {
        buffer.erase(at, length);
        return buffer;
    }
    buffer.assign(line.substr(0, at));
    buffer.append(line.substr(at + length));
    return buffer;
}

// A program tag "name[digits]:" (or "name:" when the pid may be missing) at p of s, standing at
// the start of the line or after a blank or a colon.
bool IsTagAt(std::string_view s, std::size_t p, std::string_view name, bool pidOptional) {
    if (p > 0 && s[p - 1] != ' ' && s[p - 1] != ':') {
        return false;
    }
    std::size_t i = p + name.size();
    if (i < s.size() && s[i] == ':') {
        return pidOptional;
    }
    if (i >= s.size() || s[i] != '[') {
        return false;
    }
    const std::size_t digits = ++i;
    while (i < s.size() && IsDigit(s[i])) {
        ++i;
    }
    return i > digits && i + 1 < s.size() && s[i] == ']' && s[i + 1] == ':';
}

bool HasTag(std::string_view s, std::string_view name, bool pidOptional) {
    for (std::size_t p = s.find(name); p != std::string_view::npos; p = s.find(name, p + 1)) {
        if (IsTagAt(s, p, name, pidOptional)) {
            return true;
        }
    }
    return false;
}

}  // namespace

int MonthNumber(std::string_view m) {
    if (m.size() != 3) {
        return -1;
    }
    const unsigned key = static_cast<unsigned char>(m[0]) << 16 |
                         static_cast<unsigned char>(m[1]) << 8 | static_cast<unsigned char>(m[2]);
    switch (key) {
        case Pack("jan"):
        case Pack("ene"):
            return 1;
        case Pack("feb"):
            return 2;
        case Pack("mar"):
            return 3;
        case Pack("apr"):
        case Pack("abr"):
            return 4;
        case Pack("may"):
            return 5;
        case Pack("jun"):
            return 6;
        case Pack("jul"):
            return 7;
        case Pack("aug"):
        case Pack("ago"):
            return 8;
        case Pack("sep"):
            return 9;
        case Pack("oct"):
            return 10;
        case Pack("nov"):
            return 11;
        case Pack("dec"):
        case Pack("dic"):
            return 12;
        default:
            return -1;
    }
}

ClassicHeader ReadLogHeader(std::string_view raw, std::string& buffer) {
    ClassicHeader header;
    header.line = raw;
    if (IsClassicStamp(raw)) {
        if (raw.size() == 15 || raw[15] == ' ') {
            header.layout = HeaderLayout::Classic;
        } else if (raw[15] == '.' || raw[15] == ',') {
            std::size_t i = 16;
            while (i < raw.size() && IsDigit(raw[i])) {
                ++i;
            }
            if (i == 16 || (i < raw.size() && raw[i] != ' ')) {
                return header;
            }
            buffer.assign(raw.substr(0, 15));
            buffer.append(raw.substr(i));
            header.layout = HeaderLayout::ClassicFraction;
            header.line = buffer;
        } else {
            return header;
        }
    } else if (!raw.empty() && raw[0] == '<') {
        if (!ReadRfc5424(raw, buffer, header.dated)) {
            return header;
        }
        header.layout = HeaderLayout::Rfc5424;
        header.line = buffer;
    } else {
        IsoStamp stamp;
        if (!ReadIsoStamp(raw, 0, stamp)) {
            return header;
        }
        buffer.clear();
        AppendClassicStamp(buffer, stamp.date);
        buffer.append(raw.substr(stamp.end));
        header.layout = HeaderLayout::Iso;
        header.line = buffer;
        header.dated = stamp.date;
    }
    header.line = DropSolarisTag(header.line, buffer);
    return header;
}

bool HasSendmailDaemonTag(std::string_view line) {
    for (std::size_t p = line.find("sm-m"); p != std::string_view::npos;
         p = line.find("sm-m", p + 1)) {
        if (IsTagAt(line, p, "sm-mta", false) || IsTagAt(line, p, "sm-msp-queue", false)) {
            return true;
        }
    }
    return false;
}

bool HasSendmailTag(std::string_view line) {
    if (HasTag(line, "sendmail", true) || HasSendmailDaemonTag(line)) {
        return true;
    }
    if (!line.empty() && line[0] == '<') {
        // RFC 5424: the APP-NAME is the fourth blank-separated field.
        std::size_t p = 0;
        for (int field = 0; field < 3 && p != std::string_view::npos; ++field) {
            p = line.find(' ', p);
            if (p != std::string_view::npos) {
                ++p;
            }
        }
        if (p != std::string_view::npos) {
            const std::string_view rest = line.substr(p);
            for (std::string_view name : {"sendmail ", "sm-mta ", "sm-msp-queue "}) {
                if (rest.substr(0, name.size()) == name) {
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace morvax
