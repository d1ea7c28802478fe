// SPDX-License-Identifier: MIT
// Seeded generator of a mail server's syslog: a small event simulation in which SMTP sessions,
// queue runs and neighbouring daemons schedule the lines they would log, emitted in time order.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "tools/genlog/LogFormat.h"

namespace morvax::genlog {

// The mail domains the generated server treats as its own. Imports of generated logs register
// them as local domains so that reports split the traffic the way it was generated.
[[nodiscard]] std::span<const std::string_view> LocalDomains();

class LogGenerator {
  public:
    // The seed fixes everything: start date (in 2025), traffic, names and order of lines. The
    // style changes only how each line is dressed (header layout, Sendmail's tag), never which
    // lines there are or what follows their tags.
    explicit LogGenerator(std::uint64_t seed, LineStyle style = {});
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
