// SPDX-License-Identifier: MIT
// Fuzz target: arbitrary bytes as a log, line by line through the header reader, normalising,
// the extractors and the assembly, and every line also as an address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "import/CSendmailImporter.h"
#include "import/LogText.h"

namespace {
morvax::DateTime FixedNow() {
    return morvax::DateTime::FromParts(2026, 1, 2, 10, 0, 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    morvax::CSendmailImporter importer(FixedNow);
    std::string line;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        const std::string_view raw = input.substr(start, end - start);
        const std::string q = importer.ProcessLogLine(raw);
        if (!q.empty()) {
            auto m = importer.TakePending(q);
            if (!m || m->recipients.size() != m->delays.size() ||
                m->deliveredCount() < m->recipientCount) {
                __builtin_trap();
            }
        }
        morvax::NormalizeLogLine(raw, line);
        const morvax::MailAddress a = morvax::CSendmailImporter::ParseAddress(line);
        if (a.user.size() > a.full.size() + 1 || a.host.size() > a.full.size()) {
            __builtin_trap();
        }
        start = end + 1;
    }
    return 0;
}
