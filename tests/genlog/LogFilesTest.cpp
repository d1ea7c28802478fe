// SPDX-License-Identifier: MIT
// The genlog command: argument reading, exact line counts over K files, file names, messages
// that straddle two files, and the built program writing what the library generates.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestFolder.h"
#include "tools/genlog/LogFiles.h"

namespace morvax::genlog {
namespace {

ParsedArguments Parse(std::vector<std::string_view> arguments) {
    return ParseArguments(arguments);
}

TEST(Arguments, AcceptsTheOptionsInAnyOrderAndBothSpellings) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::uint64_t lines;
        std::uint64_t seed;
        const char* output;
        unsigned files;
    };
    const Case cases[] = {
        {{"--lines", "100", "--seed", "7", "--output", "a.log"}, 100, 7, "a.log", 1},
        {{"--output", "b", "--files", "4", "--seed", "0", "--lines", "0"}, 0, 0, "b", 4},
        {{"--lines=5", "--seed=18446744073709551615", "--output=/tmp/x y", "--files=1000"},
         5,
         18'446'744'073'709'551'615ULL,
         "/tmp/x y",
         1000},
    };
    for (const Case& c : cases) {
        const ParsedArguments parsed = Parse(c.arguments);
        ASSERT_EQ(parsed.status, ArgumentsStatus::Ok) << parsed.message;
        EXPECT_EQ(parsed.options.lines, c.lines);
        EXPECT_EQ(parsed.options.seed, c.seed);
        EXPECT_EQ(parsed.options.output, c.output);
        EXPECT_EQ(parsed.options.files, c.files);
    }
    EXPECT_EQ(Parse({"--lines", "1", "--help"}).status, ArgumentsStatus::Help);
}

TEST(Arguments, RefusesBadInputWithASpanishMessage) {
    struct Case {
        std::vector<std::string_view> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{}, "genlog: falta --lines"},
        {{"--lines", "10", "--seed", "1"}, "genlog: falta --output"},
        {{"--lines", "10", "--output", "f"}, "genlog: falta --seed"},
        {{"--lines", "-3", "--seed", "1", "--output", "f"},
         "genlog: valor no válido para --lines: «-3»"},
        {{"--lines", "12x", "--seed", "1", "--output", "f"},
         "genlog: valor no válido para --lines: «12x»"},
        {{"--lines", "1", "--seed", "18446744073709551616", "--output", "f"},
         "genlog: valor no válido para --seed: «18446744073709551616»"},
        {{"--lines", "1", "--seed", "1", "--output", "f", "--files", "0"},
         "genlog: valor no válido para --files: «0»"},
        {{"--lines", "1", "--seed", "1", "--output", "f", "--files", "1001"},
         "genlog: valor no válido para --files: «1001»"},
        {{"--lines", "1", "--seed", "1", "--output="}, "genlog: valor no válido para --output: «»"},
        {{"--lines", "1", "--seed", "1", "--output"}, "genlog: falta el valor de --output"},
        {{"--lines", "1", "--lines", "2"}, "genlog: --lines aparece dos veces"},
        {{"--count", "1"}, "genlog: opción desconocida «--count»"},
        {{"-n=1"}, "genlog: opción desconocida «-n=1»"},
    };
    for (const Case& c : cases) {
        const ParsedArguments parsed = Parse(c.arguments);
        EXPECT_EQ(parsed.status, ArgumentsStatus::Error) << c.message;
        EXPECT_EQ(parsed.message, c.message);
    }
}

TEST(Arguments, ReadsTheLayoutAndTheProgramTag) {
    struct Case {
        std::vector<std::string_view> extra;
        LogFormat format;
        LogProgram program;
        const char* message;  // empty when accepted
    };
    const Case cases[] = {
        {{}, LogFormat::Classic, LogProgram::Sendmail, ""},
        {{"--format=precise"}, LogFormat::Precise, LogProgram::Sendmail, ""},
        {{"--program", "sm-mta", "--format", "iso"}, LogFormat::Iso, LogProgram::SmMta, ""},
        {{"--format", "short-iso", "--program=mixed"}, LogFormat::ShortIso, LogProgram::Mixed, ""},
        {{"--format", "rfc5424"}, LogFormat::Rfc5424, LogProgram::Sendmail, ""},
        {{"--format", "ISO"}, {}, {}, "genlog: valor no válido para --format: «ISO»"},
        {{"--format="}, {}, {}, "genlog: valor no válido para --format: «»"},
        {{"--program", "postfix"}, {}, {}, "genlog: valor no válido para --program: «postfix»"},
        {{"--program", "mixed", "--program=mixed"}, {}, {}, "genlog: --program aparece dos veces"},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> arguments = {"--lines", "1", "--seed", "1", "--output", "f"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const ParsedArguments parsed = Parse(arguments);
        EXPECT_EQ(parsed.message, c.message);
        if (std::string_view(c.message).empty()) {
            ASSERT_EQ(parsed.status, ArgumentsStatus::Ok) << parsed.message;
            EXPECT_EQ(parsed.options.format, c.format) << c.extra.size();
            EXPECT_EQ(parsed.options.program, c.program) << c.extra.size();
        } else {
            EXPECT_EQ(parsed.status, ArgumentsStatus::Error) << c.message;
        }
    }
}

TEST(FileSplit, LinesAddUpExactlyAndFilesAreNamedInTimeOrder) {
    struct Case {
        std::uint64_t lines;
        unsigned files;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{7, 3}, Case{2, 5}, Case{1000, 7},
                         Case{20'000, 1}, Case{20'000, 6}}) {
        Options options;
        options.lines = c.lines;
        options.seed = 99;
        options.output = "maillog";
        options.files = c.files;
        const std::vector<std::string> files = GenerateLog(options);
        ASSERT_EQ(files.size(), c.files);
        std::uint64_t total = 0;
        std::string joined;
        for (unsigned f = 0; f < c.files; ++f) {
            const auto count =
                static_cast<std::uint64_t>(std::count(files[f].begin(), files[f].end(), '\n'));
            EXPECT_EQ(count, LinesInFile(c.lines, c.files, f));
            // Even split: no file holds more than one line above another.
            EXPECT_LE(count, c.lines / c.files + 1);
            EXPECT_GE(count, c.lines / c.files);
            if (!files[f].empty()) {
                EXPECT_EQ(files[f].back(), '\n');
                EXPECT_EQ(files[f].find("\n\n"), std::string::npos);
            }
            total += count;
            joined += files[f];
        }
        EXPECT_EQ(total, c.lines) << c.lines << " in " << c.files;
        // The split cuts one stream: K files read in order are the single-file log.
        options.files = 1;
        EXPECT_EQ(joined, GenerateLog(options).front()) << c.lines << " in " << c.files;
    }
    EXPECT_EQ(OutputFileName("maillog", 1, 0), "maillog");
    EXPECT_EQ(OutputFileName("/tmp/maillog", 3, 0), "/tmp/maillog.1");
    EXPECT_EQ(OutputFileName("/tmp/maillog", 3, 2), "/tmp/maillog.3");
    EXPECT_EQ(OutputFileName("m.log", 12, 9), "m.log.10");
}

// Queue ids of sender lines (with recipients) and of delivery lines in one file's text.
void CollectQueueIds(const std::string& text, std::set<std::string>& senders,
                     std::set<std::string>& deliveries) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t tag = line.find(" sendmail[");
        if (tag == std::string::npos) {
            continue;
        }
        const std::size_t idStart = line.find("]: ", tag) + 3;
        const std::size_t idEnd = line.find(": ", idStart);
        if (idEnd == std::string::npos) {
            continue;
        }
        const std::string id = line.substr(idStart, idEnd - idStart);
        if (line.find(": from=", idEnd) == idEnd && line.find("nrcpts=0,") == std::string::npos) {
            senders.insert(id);
        } else if (line.find(": to=", idEnd) == idEnd) {
            deliveries.insert(id);
        }
    }
}

TEST(FileSplit, SomeMessagesStartInOneFileAndAreDeliveredInTheNext) {
    // The importer drops such messages; the generated files have to contain the case.
    for (const std::uint64_t seed : {1ULL, 2ULL, 3ULL}) {
        Options options;
        options.lines = 20'000;
        options.seed = seed;
        options.output = "maillog";
        options.files = 4;
        const std::vector<std::string> files = GenerateLog(options);
        int straddling = 0;
        for (unsigned f = 0; f + 1 < files.size(); ++f) {
            std::set<std::string> senders, deliveries, nextSenders, nextDeliveries;
            CollectQueueIds(files[f], senders, deliveries);
            CollectQueueIds(files[f + 1], nextSenders, nextDeliveries);
            for (const std::string& id : nextDeliveries) {
                if (senders.contains(id) && !nextSenders.contains(id)) {
                    ++straddling;
                }
            }
        }
        EXPECT_GE(straddling, 3) << "seed " << seed;
    }
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class GenlogProgram : public ::testing::Test {
  protected:
    int Run(const std::string& arguments) {
        const std::string command = std::string("'") + GENLOG_PROGRAM + "' " + arguments + " >'" +
                                    (folder_ / "stdout").string() + "' 2>'" +
                                    (folder_ / "stderr").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const test::TempFolder temp_{"genlog-test"};
    const std::filesystem::path folder_ = temp_.Path();
};

TEST_F(GenlogProgram, WritesTheGeneratedLinesSilently) {
    const std::filesystem::path base = folder_ / "maillog";
    ASSERT_EQ(Run("--lines 30001 --seed 5 --files 3 --output '" + base.string() + "'"), 0);
    EXPECT_EQ(ReadFile(folder_ / "stdout"), "");
    EXPECT_EQ(ReadFile(folder_ / "stderr"), "");
    EXPECT_FALSE(std::filesystem::exists(base));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "maillog.4"));

    Options options;
    options.lines = 30'001;
    options.seed = 5;
    options.output = base.string();
    options.files = 3;
    const std::vector<std::string> expected = GenerateLog(options);
    for (unsigned f = 0; f < 3; ++f) {
        EXPECT_EQ(ReadFile(OutputFileName(base.string(), 3, f)), expected[f]) << f;
    }
}

TEST_F(GenlogProgram, WritesTheChosenLayoutAndTag) {
    const std::filesystem::path base = folder_ / "maillog";
    ASSERT_EQ(Run("--lines 5000 --seed 6 --files 2 --format rfc5424 --program mixed --output '" +
                  base.string() + "'"),
              0);
    Options options{5000, 6, base.string(), 2, LogFormat::Rfc5424, LogProgram::Mixed};
    const std::vector<std::string> expected = GenerateLog(options);
    for (unsigned f = 0; f < 2; ++f) {
        EXPECT_EQ(ReadFile(OutputFileName(base.string(), 2, f)), expected[f]) << f;
    }
    EXPECT_EQ(expected[0].substr(0, 4), "<22>");
}

TEST_F(GenlogProgram, ReportsUsageAndWriteErrorsInSpanish) {
    EXPECT_EQ(Run("--lines 10 --seed x --output '" + (folder_ / "m").string() + "'"), 2);
    EXPECT_EQ(ReadFile(folder_ / "stderr"),
              "genlog: valor no válido para --seed: «x»\n" + std::string(kUsage) + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "m"));

    EXPECT_EQ(Run("--help"), 0);
    EXPECT_EQ(ReadFile(folder_ / "stdout"), std::string(kUsage) + "\n");

    const std::string missing = (folder_ / "no-such-folder" / "m").string();
    EXPECT_EQ(Run("--lines 10 --seed 1 --output '" + missing + "'"), 1);
    EXPECT_EQ(ReadFile(folder_ / "stderr"),
              "genlog: no se puede crear el fichero «" + missing + "»\n");
}

}  // namespace
}  // namespace morvax::genlog
