// SPDX-License-Identifier: MIT
// Reading log files as bytes: line ends, decoding, lower-casing, very long lines and NUL bytes,
// and which files are accepted as Sendmail logs (real logs included).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "import/CSendmailImporter.h"
#include "import/LogReader.h"
#include "import/LogText.h"

namespace morvax {
namespace {

namespace fs = std::filesystem;

// Writes the given bytes to a file under the temporary directory and deletes it on destruction, so
// every test works on real files without leaving any behind.
class TempFile {
  public:
    explicit TempFile(const std::string& bytes) {
        static int counter = 0;
        // The process id plus a counter shared by all instances keeps names unique, both between
        // files of one run and between test processes running at the same time.
        path_ = fs::temp_directory_path() /
                ("morvax-logtext-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Binary mode keeps "\r\n" and NUL bytes exactly as given, and the temporary stream closes
        // at the end of the statement, so the file is complete before anyone opens it.
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~TempFile() { fs::remove(path_); }
    std::string Path() const { return path_.string(); }

  private:
    fs::path path_;
};

// Collects every line of the given bytes, copying each view into its own string so the result does
// not depend on the storage behind the view.
std::vector<std::string> ReadAll(const std::string& bytes) {
    TempFile f(bytes);
    LogReader r;
    EXPECT_TRUE(r.Open(f.Path()));
    std::vector<std::string> lines;
    std::string_view line;
    while (r.Next(line)) {
        lines.emplace_back(line);
    }
    // End of input and a read error both stop the loop; Failed tells them apart.
    EXPECT_FALSE(r.Failed());
    return lines;
}

TEST(LogReader, LineEnds) {
    using L = std::vector<std::string>;
    // A newline ends a line but does not start one: "\n" is a single empty line and "\n\n" is two,
    // while an unterminated last line like "b" is still returned.
    EXPECT_EQ(ReadAll(""), L{});
    EXPECT_EQ(ReadAll("\n"), L{""});
    EXPECT_EQ(ReadAll("a\nb"), (L{"a", "b"}));
    EXPECT_EQ(ReadAll("a\r\nb\r\n"), (L{"a", "b"}));
    // A lone carriage return is not a line end and stays inside the line.
    EXPECT_EQ(ReadAll("a\rb\n"), (L{"a\rb"}));
    EXPECT_EQ(ReadAll("\n\n"), (L{"", ""}));
    // The explicit length of 5 is needed so the NUL is not taken as the end of the literal; the
    // reader keeps it as an ordinary byte.
    EXPECT_EQ(ReadAll(std::string("a\0b\nc", 5)), (L{std::string("a\0b", 3), "c"}));
}

TEST(LogReader, LinesLongerThanTheBufferAndRewind) {
    // With "sendmail" appended the middle line is exactly kMaxLineBytes long, and the program name
    // sits at its very end, so acceptance shows the check saw the whole line.
    const std::string longLine(LogReader::kMaxLineBytes - 8, 'x');
    TempFile f("short\n" + longLine + "sendmail\nlast");
    LogReader r;
    ASSERT_TRUE(r.Open(f.Path()));
    const LogCheck check = CSendmailImporter::CheckLogFile(r);
    EXPECT_EQ(check.lines, 3);
    EXPECT_TRUE(check.accepted);
    // The check consumes the reader, so it must be rewound before lines are read again.
    ASSERT_TRUE(r.Rewind());
    std::string_view line;
    ASSERT_TRUE(r.Next(line));
    EXPECT_EQ(line, "short");
    ASSERT_TRUE(r.Next(line));
    EXPECT_EQ(line.size(), longLine.size() + 8);
    ASSERT_TRUE(r.Next(line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(r.Next(line));
    // After the last line, whose newline is missing, every byte of the file has been counted.
    EXPECT_EQ(r.BytesRead(), r.FileSize());
}

TEST(LogReader, MissingFileAndDirectoryDoNotOpen) {
    LogReader r;
    EXPECT_FALSE(r.Open("/nonexistent/morvax/file.log"));
    EXPECT_FALSE(r.Error().empty());
    EXPECT_FALSE(r.Open(fs::temp_directory_path().string()));
    EXPECT_FALSE(r.IsOpen());
}

TEST(LogText, DecodesUtf8OrWindows1252AndLowerCases) {
    struct Case {
        std::string in, out;
    };
    // ASCII is only lowercased; valid UTF-8 is kept and lowercased; any invalid sequence makes the
    // whole line read as Windows-1252, so even the valid pair after "\xD7" is converted byte by
    // byte.
    const Case cases[] = {
        {"JAN  5 Host SendMail", "jan  5 host sendmail"},
        {"Jos\xC3\x89 \xC3\x91U\xC3\x91O", "jos\xC3\xA9 \xC3\xB1u\xC3\xB1o"},  // UTF-8 É Ñ
        {"Jos\xC9 \xD1", "jos\xC3\xA9 \xC3\xB1"},                              // 1252 É Ñ
        {"\xD7 \xC3\x97", "\xC3\x97 \xC3\xA3\xE2\x80\x94"},  // invalid UTF-8: read as 1252
        {"\xC3\x97", "\xC3\x97"},              // U+00D7 (multiplication sign) has no small letter
        {"\x80\x81", "\xE2\x82\xAC\xC2\x81"},  // euro sign, unassigned byte
        {"\xC0\x80", "\xC3\xA0\xE2\x82\xAC"},  // overlong NUL is not UTF-8
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // surrogate is not UTF-8
        {std::string("A\0B", 3), std::string("a\0b", 3)},
        {"\xF0\x9F\x93\xA7 MAIL", "\xF0\x9F\x93\xA7 mail"},  // 4-byte UTF-8 kept
    };
    // One output string is reused for every case, so each call must replace its contents rather
    // than append.
    std::string out;
    for (const Case& c : cases) {
        NormalizeLogLine(c.in, out);
        EXPECT_EQ(out, c.out) << c.in;
        // Whatever the input bytes, the result is valid UTF-8.
        EXPECT_TRUE(IsValidUtf8(out)) << c.in;
    }
}

TEST(CheckLogFile, AcceptsOnlyFilesWithTheLowerCaseProgramName) {
    struct Case {
        std::string bytes;
        long long lines;
        bool accepted;
    };
    // An empty file has 0 lines, and program names in upper or mixed case are refused. A final
    // line without a newline still counts, and binary bytes with no newline make one line.
    const Case cases[] = {
        {"", 0, false},
        {"Jan  5 10:00:00 h SENDMAIL[1]: x\nJan  5 h Sendmail\n", 2, false},
        {"Jan  5 10:00:00 h kernel: x\nJan  5 10:00:00 h sendmail[1]: x", 2, true},
        {std::string("\0\0\0\xFF\xFE", 5), 1, false},
    };
    for (const Case& c : cases) {
        TempFile f(c.bytes);
        LogReader r;
        ASSERT_TRUE(r.Open(f.Path()));
        const LogCheck check = CSendmailImporter::CheckLogFile(r);
        EXPECT_EQ(check.lines, c.lines);
        EXPECT_EQ(check.accepted, c.accepted);
    }
}

TEST(RealLogs, EveryMessageAssembledHasSaneFields) {
    // Real logs from several systems: every one is accepted, parsing never throws, and every
    // completed message has a checksum starting with its queue id and a valid date.
    int completed = 0;
    for (const auto& entry : fs::directory_iterator(MORVAX_SAMPLE_LOGS)) {
        if (entry.path().extension() != ".log") {
            continue;
        }
        LogReader r;
        ASSERT_TRUE(r.Open(entry.path().string()));
        ASSERT_TRUE(CSendmailImporter::CheckLogFile(r).accepted) << entry.path();
        // The acceptance check has consumed the reader, so it is rewound before parsing starts.
        ASSERT_TRUE(r.Rewind());
        CSendmailImporter importer;
        std::string_view raw;
        std::string line;
        while (r.Next(raw)) {
            // Lines are normalised before parsing, as the import does.
            NormalizeLogLine(raw, line);
            const std::string q = importer.ProcessLine(line);
            if (q.empty()) {
                continue;
            }
            const auto m = importer.TakePending(q);
            ASSERT_TRUE(m) << q;
            // rfind with position 0 only matches at the start, so this checks that the checksum
            // begins with the queue id.
            EXPECT_EQ(m->checksum.rfind(q, 0), 0u) << m->checksum;
            EXPECT_TRUE(m->date.IsValid()) << line;
            // A single delivery line can bring more recipients than are missing, so the delivered
            // count may exceed the announced one.
            EXPECT_GE(m->deliveredCount(), m->recipientCount);
            EXPECT_EQ(m->recipients.size(), m->delays.size());
            ++completed;
        }
    }
    // This keeps the test from passing when the directory holds no usable logs.
    EXPECT_GT(completed, 20);
}

}  // namespace
}  // namespace morvax
