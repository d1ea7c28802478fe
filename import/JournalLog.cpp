// SPDX-License-Identifier: MIT
// Sendmail entries of the systemd journal to short-iso text lines through sd-journal: the
// matches, the time window and the line layout journalctl uses.
#include "import/JournalLog.h"

#include <systemd/sd-journal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "import/LogText.h"

namespace morvax {
namespace {

constexpr const char* kMatches[] = {"SYSLOG_IDENTIFIER=sendmail", "SYSLOG_IDENTIFIER=sm-mta",
                                    "SYSLOG_IDENTIFIER=sm-msp-queue"};

// journalctl leaves out a host name, identifier or PID this long or not printable.
constexpr std::size_t kPrintThreshold = 300;
// Timestamps at or past the year 10000 are not valid realtime values for journalctl either.
constexpr std::uint64_t kRealtimeLimit = 253402300800ULL * 1000000ULL;
constexpr std::size_t kFlushAt = 1 << 16;

struct JournalCloser {
    void operator()(sd_journal* j) const noexcept { sd_journal_close(j); }
};
using JournalHandle = std::unique_ptr<sd_journal, JournalCloser>;

std::string ErrnoText(int negativeErrno) {
    return std::strerror(negativeErrno < 0 ? -negativeErrno : negativeErrno);
}

// Reads exactly `digits` decimal digits at `pos`, then moves past them.
bool ReadNumber(std::string_view text, std::size_t& pos, std::size_t digits, int& value) {
    if (pos + digits > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    pos += digits;
    return true;
}

bool ReadChar(std::string_view text, std::size_t& pos, char expected) {
    if (pos >= text.size() || text[pos] != expected) {
        return false;
    }
    ++pos;
    return true;
}

// systemd's utf8_is_printable: valid UTF-8 without C0 or C1 controls but tab and newline.
bool IsPrintable(std::string_view text) {
    if (!IsValidUtf8(text)) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7F) {
            return false;
        }
        if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            return false;  // U+0080..U+009F
        }
    }
    return true;
}

bool ShallPrint(std::string_view text) {
    return text.size() < kPrintThreshold && IsPrintable(text);
}

std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
    if (text.empty() || text.size() > 19) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// The fields of one entry that the line shows. Copied out of sd-journal, whose data pointers
// last only until the next field is read; the strings keep their capacity from entry to entry.
struct EntryFields {
    std::string hostname, identifier, comm, pid, syslogPid, message, sourceRealtime;
    bool hasHostname = false, hasIdentifier = false, hasComm = false, hasPid = false,
         hasSyslogPid = false, hasMessage = false, hasSourceRealtime = false;

    void Clear() {
        hasHostname = hasIdentifier = hasComm = hasPid = hasSyslogPid = hasMessage =
            hasSourceRealtime = false;
    }

    // A repeated field keeps its last value, as in journalctl.
    void Take(std::string_view field) {
        struct Slot {
            std::string_view key;
            std::string* value;
            bool* present;
        };
        const Slot slots[] = {
            {"_PID=", &pid, &hasPid},
            {"_COMM=", &comm, &hasComm},
            {"MESSAGE=", &message, &hasMessage},
            {"_HOSTNAME=", &hostname, &hasHostname},
            {"SYSLOG_PID=", &syslogPid, &hasSyslogPid},
            {"SYSLOG_IDENTIFIER=", &identifier, &hasIdentifier},
            {"_SOURCE_REALTIME_TIMESTAMP=", &sourceRealtime, &hasSourceRealtime},
        };
        for (const Slot& slot : slots) {
            if (field.substr(0, slot.key.size()) == slot.key) {
                slot.value->assign(field.substr(slot.key.size()));
                *slot.present = true;
                return;
            }
        }
    }
};

void AppendExpandingTabs(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '\t') {
            out.append(8, ' ');
        } else {
            out.push_back(c);
        }
    }
}

// Appends the line of one entry; `realtime` is the entry's own timestamp.
void AppendLine(std::string& out, const EntryFields& e, std::uint64_t realtime) {
    std::uint64_t shown = realtime;
    if (e.hasSourceRealtime) {
        const std::optional<std::uint64_t> source = ParseDecimal(e.sourceRealtime);
        if (source && *source > 0 && *source < kRealtimeLimit) {
            shown = *source;
        }
    }
    const auto seconds = static_cast<std::time_t>(shown / 1000000);
    std::tm local{};
    char stamp[64];
    std::size_t stampLength = 0;
    if (::localtime_r(&seconds, &local) != nullptr) {
        stampLength = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S%z", &local);
    }
    const std::size_t lineStart = out.size();
    out.append(stamp, stampLength);
    if (e.hasHostname && ShallPrint(e.hostname)) {
        out += ' ';
        out += e.hostname;
    }
    if (e.hasIdentifier && ShallPrint(e.identifier)) {
        out += ' ';
        out += e.identifier;
    } else if (e.hasComm && ShallPrint(e.comm)) {
        out += ' ';
        out += e.comm;
    } else {
        out += " unknown";
    }
    if (e.hasPid && ShallPrint(e.pid)) {
        out += '[' + e.pid + ']';
    } else if (e.hasSyslogPid && ShallPrint(e.syslogPid)) {
        out += '[' + e.syslogPid + ']';
    }
    out += ": ";
    const std::size_t indent = out.size() - lineStart;

    // Continuation lines start under the first character of the message; a newline at the
    // very end opens no further line, and an empty message still ends its line.
    const std::string_view message = e.message;
    if (message.empty()) {
        out += '\n';
        return;
    }
    for (std::size_t pos = 0; pos < message.size();) {
        std::size_t end = message.find('\n', pos);
        if (end == std::string_view::npos) {
            end = message.size();
        }
        if (pos > 0) {
            out.append(indent, ' ');
        }
        AppendExpandingTabs(out, message.substr(pos, end - pos));
        out += '\n';
        pos = end + 1;
    }
}

bool WriteAll(int fd, const std::string& data, std::string& error) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = "No se pueden escribir las líneas: " + ErrnoText(errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ParseBound(const std::optional<std::string>& text, const char* which,
                std::optional<std::uint64_t>& usec, std::string& error) {
    if (!text) {
        return true;
    }
    usec = ParseJournalTime(*text);
    if (!usec) {
        error = std::string("La fecha ") + which + " «" + *text +
                "» no es válida; se espera AAAA-MM-DD HH:MM:SS en hora local";
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::uint64_t> ParseJournalTime(std::string_view text) {
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadNumber(text, pos, 4, year) || !ReadChar(text, pos, '-') ||
        !ReadNumber(text, pos, 2, month) || !ReadChar(text, pos, '-') ||
        !ReadNumber(text, pos, 2, day)) {
        return std::nullopt;
    }
    if (pos < text.size() &&
        (!ReadChar(text, pos, ' ') || !ReadNumber(text, pos, 2, hour) ||
         !ReadChar(text, pos, ':') || !ReadNumber(text, pos, 2, minute) ||
         !ReadChar(text, pos, ':') || !ReadNumber(text, pos, 2, second) || pos != text.size())) {
        return std::nullopt;
    }
    if (year < 1970 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 ||
        second > 59) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime carries 31 April over into May; such a date is refused. (An hour skipped by a
    // daylight-saving change moves on instead, as in journalctl.)
    if (t == static_cast<std::time_t>(-1) || tm.tm_mday != day || tm.tm_mon != month - 1 || t < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(t) * 1000000ULL;
}

JournalLogResult WriteJournalLog(const JournalQuery& query, int fd) {
    JournalLogResult result;
    ::tzset();
    std::optional<std::uint64_t> since, until;
    if (!ParseBound(query.since, "inicial", since, result.error) ||
        !ParseBound(query.until, "final", until, result.error)) {
        return result;
    }
    if (since && until && *since > *until) {
        result.error = "La fecha inicial es posterior a la final";
        return result;
    }

    sd_journal* raw = nullptr;
    int r = query.directory.empty() ? sd_journal_open(&raw, SD_JOURNAL_LOCAL_ONLY)
                                    : sd_journal_open_directory(&raw, query.directory.c_str(), 0);
    JournalHandle journal(raw);
    const std::string where = query.directory.empty() ? std::string("el diario del sistema")
                                                      : "«" + query.directory + "»";
    if (r < 0) {
        result.error = "No se puede abrir " + where + ": " + ErrnoText(r);
        return result;
    }
    // Files the user may not read are skipped by sd-journal without an error; with none left
    // the journal is empty, and an empty answer would hide the cause.
    std::uint64_t bytes = 0;
    if (sd_journal_get_usage(journal.get(), &bytes) < 0 || bytes == 0) {
        result.error = "No hay ningún fichero de diario que se pueda leer en " +
                       (query.directory.empty() ? std::string("este sistema") : where) +
                       " (¿no existe, o falta permiso? Hace falta ser root o del grupo "
                       "systemd-journal)";
        return result;
    }
    for (const char* match : kMatches) {
        r = sd_journal_add_match(journal.get(), match, 0);
        if (r < 0) {
            result.error = "Error de lectura: " + ErrnoText(r);
            return result;
        }
    }
    // Whole values, however long: sd-journal cuts fields at 64 KiB by default.
    (void)sd_journal_set_data_threshold(journal.get(), 0);
    r = since ? sd_journal_seek_realtime_usec(journal.get(), *since)
              : sd_journal_seek_head(journal.get());
    if (r < 0) {
        result.error = "Error de lectura: " + ErrnoText(r);
        return result;
    }

    EntryFields entry;
    std::string out;
    out.reserve(kFlushAt + 4096);
    while ((r = sd_journal_next(journal.get())) > 0) {
        std::uint64_t realtime = 0;
        if (sd_journal_get_realtime_usec(journal.get(), &realtime) < 0) {
            continue;
        }
        // Every entry is checked, not only the first past `until`: entries of several files
        // (or of a clock set back) do not come in strict time order.
        if ((since && realtime < *since) || (until && realtime > *until)) {
            continue;
        }
        entry.Clear();
        const void* data = nullptr;
        std::size_t length = 0;
        sd_journal_restart_data(journal.get());
        while ((r = sd_journal_enumerate_data(journal.get(), &data, &length)) > 0) {
            entry.Take(std::string_view(static_cast<const char*>(data), length));
        }
        // A damaged entry is passed over, as journalctl does.
        if (r == -EBADMSG || r == -EADDRNOTAVAIL) {
            continue;
        }
        if (r < 0) {
            result.error = "Error de lectura: " + ErrnoText(r);
            return result;
        }
        if (!entry.hasMessage) {
            continue;
        }
        AppendLine(out, entry, realtime);
        ++result.entries;
        if (out.size() >= kFlushAt) {
            if (!WriteAll(fd, out, result.error)) {
                return result;
            }
            out.clear();
        }
    }
    if (r < 0) {
        result.error = "Error de lectura: " + ErrnoText(r);
        return result;
    }
    if (!WriteAll(fd, out, result.error)) {
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace morvax
