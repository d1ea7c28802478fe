// SPDX-License-Identifier: MIT
// Parsing and message assembly over a log file, without the database: reads every line (of a
// compressed file, decompressed), brings its header to the classic layout, normalises it, runs
// it through the assembly and takes completed messages out.
// Usage: bench_parse FILE
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "import/CSendmailImporter.h"
#include "import/LogReader.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Uso: bench_parse FICHERO\n");
        return 2;
    }
    morvax::LogReader reader;
    if (!reader.Open(argv[1])) {
        std::fprintf(stderr, "No se puede abrir %s: %s\n", argv[1], reader.Error().c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    morvax::CSendmailImporter importer;
    std::string_view raw;
    long long lines = 0, messages = 0, recipients = 0;
    while (reader.Next(raw)) {
        ++lines;
        const std::string q = importer.ProcessLogLine(raw);
        if (!q.empty()) {
            if (auto m = importer.TakePending(q)) {
                ++messages;
                recipients += m->deliveredCount();
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("lines=%lld messages=%lld recipients=%lld pending_left=%zu seconds=%.3f\n", lines,
                messages, recipients, importer.PendingCount(), seconds);
    std::printf("unreadable_headers=%lld\n", importer.Headers().unreadable);
    std::printf("lines_per_second=%.0f peak_rss_mb=%.1f\n",
                seconds > 0 ? static_cast<double>(lines) / seconds : 0.0,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
