// SPDX-License-Identifier: MIT
// Seeded generator of a mail server's syslog: a small event simulation in which SMTP sessions,
// queue runs and neighbouring daemons schedule the lines they would log, emitted in time order.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace morvax::genlog {

// Host name in every line's syslog prefix; the server calls itself "correo.ejemplo.cu".
inline constexpr std::string_view kLogHost = "correo";

// The mail domains the generated server treats as its own. Imports of generated logs register
// them as local domains so that reports split the traffic the way it was generated.
[[nodiscard]] std::span<const std::string_view> LocalDomains();

struct CivilTime {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class LogGenerator {
  public:
    // The seed fixes everything: start date (in 2025), traffic, names and order of lines.
    explicit LogGenerator(std::uint64_t seed);
    ~LogGenerator();
    LogGenerator(LogGenerator&&) noexcept;
    LogGenerator& operator=(LogGenerator&&) noexcept;

    // Appends the next line of the log to `out`, LF included. The stream never ends and does
    // not depend on how many lines are taken from it, so a short log is a prefix of a long one.
    void AppendLine(std::string& out);

    // Time stamp of the line appended last (before the first line: the start of the log).
    [[nodiscard]] CivilTime LastTime() const;

  private:
    class Simulation;
    std::unique_ptr<Simulation> simulation_;
};

}  // namespace morvax::genlog
