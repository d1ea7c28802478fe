// SPDX-License-Identifier: MIT
// How a generated line is dressed: the syslog header layouts servers write today and the name
// Sendmail's processes log under. The traffic is the same in every dress; only headers and tags
// change, so logs of one seed differ in nothing the importer stores.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvax::genlog {

// Host name in every line's syslog header; the server calls itself "correo.ejemplo.cu".
inline constexpr std::string_view kLogHost = "correo";

struct CivilTime {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Seconds since 1 January 1970 in the server's local time (no zone changes) to calendar time.
[[nodiscard]] CivilTime CivilFromSeconds(std::int64_t time);

enum class LogFormat {
    Classic,   // Dec  8 10:15:01 correo sendmail[123]: ...
    Precise,   // Dec  8 10:15:01.123456 correo sendmail[123]: ...      (journalctl short-precise)
    Iso,       // 2025-12-08T10:15:01.123456+01:00 correo sendmail[123]: ...    (rsyslog's default)
    ShortIso,  // 2025-12-08T10:15:01+0100 correo sendmail[123]: ...    (journalctl short-iso)
    Rfc5424,   // <22>1 2025-12-08T10:15:01.123456+01:00 correo sendmail 123 - - ...
};

// The tag of Sendmail's lines: always "sendmail", always "sm-mta" (Debian's daemon), or a mix
// of those and "sm-msp-queue" chosen per process id, as one host running all three logs.
enum class LogProgram { Sendmail, SmMta, Mixed };

template <class T>
struct Named {
    std::string_view name;
    T value;
};

// The option values genlog accepts, in the order its usage text lists them.
inline constexpr std::array<Named<LogFormat>, 5> kLogFormats = {{
    {"classic", LogFormat::Classic},
    {"precise", LogFormat::Precise},
    {"iso", LogFormat::Iso},
    {"short-iso", LogFormat::ShortIso},
    {"rfc5424", LogFormat::Rfc5424},
}};
inline constexpr std::array<Named<LogProgram>, 3> kLogPrograms = {{
    {"sendmail", LogProgram::Sendmail},
    {"sm-mta", LogProgram::SmMta},
    {"mixed", LogProgram::Mixed},
}};

struct LineStyle {
    LogFormat format = LogFormat::Classic;
    LogProgram program = LogProgram::Sendmail;
};

// Syslog severities of the generated lines; RFC 5424 headers carry them in PRI.
enum class Severity : std::uint8_t { Warning = 4, Notice = 5, Info = 6 };

// Writes lines in one style. Fractions of seconds, time offsets and RFC 5424 structured data
// come from the seed and the line's number, never from a clock, and the fractions grow within
// a second, so a log read in order stays in time order.
class LineFormat {
  public:
    LineFormat(LineStyle style, std::uint64_t seed);

    // Appends one line, LF included. `time` is the wall-clock second (seconds since 1970, local
    // time, never decreasing from call to call); `text` is what follows the host name in the
    // classic layout: a tag "name[pid]: " or "name: " and the message.
    void Append(std::string& out, std::int64_t time, std::string_view text, Severity severity);

  private:
    struct Tag {
        std::string_view name;
        std::string_view pid;  // empty for a tag without a process id
        std::string_view message;
    };

    static Tag SplitTag(std::string_view text);
    std::string_view ProgramName(const Tag& tag) const;
    void SetSecond(std::int64_t time);
    void PutFraction(std::string& out) const;
    void PutOffset(std::string& out, std::uint64_t hash, bool colon) const;
    void PutStructuredData(std::string& out, std::uint64_t hash) const;

    LineStyle style_;
    bool plain_;  // classic layout with Sendmail's own tag: today's lines, written unchanged
    std::uint64_t lineSalt_;
    std::uint64_t pidSalt_;
    std::uint64_t line_ = 0;      // lines written so far
    std::int64_t second_ = -1;    // the second `stamp_` holds
    std::string stamp_;           // "Dec  8 10:15:01" or "2025-12-08T10:15:01"
    std::uint32_t fraction_ = 0;  // microseconds of the last line
};

}  // namespace morvax::genlog
