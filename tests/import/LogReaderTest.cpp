// SPDX-License-Identifier: MIT
// Logs that arrive compressed, cut short or damaged, or through standard input or a FIFO: the
// lines are those of the plain text, and a fault stops after the last whole line before it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "import/LogReader.h"
#include "tests/support/TestFolder.h"

namespace morvax {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Each name is both the command-line tool Compress runs and the value Compression() is expected to
// report.
const std::string kFormats[] = {"gzip", "bzip2", "xz", "zstd"};

// Each instance has a folder of its own. Path only joins a name to it, and Write replaces that
// file's bytes and returns its path.
class TempDir {
  public:
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }

  private:
    test::TempFolder folder_{"morvax-logreader"};
};

// `text` compressed by the format's own command-line tool, as a log rotation would leave it.
std::string Compress(const std::string& format, const std::string& text) {
    const TempDir dir;
    // "-c" sends the compressed bytes to standard output, which is redirected to a file in the
    // same folder. "-q" keeps the tool quiet.
    const std::string command =
        format + " -c -q " + dir.Write("in", text) + " > " + dir.Path("out");
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir.Path("out"), std::ios::binary);
    // The folder belongs to this call, so the compressed bytes are returned by value.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Join(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // Every line gets an LF, the last one too, so the text never ends in an unterminated line.
        text += line + "\n";
    }
    return text;
}

// A NUL byte, a CRLF line, an empty line and a last line without LF.
const std::string kSample = "Jan  5 10:00:00 correo sendmail[1]: uno\n" +
                            std::string("dos\0tres\n", 9) + "cuatro\r\n\núltima sin fin";
// The reader is expected to keep the NUL byte and drop the CR before the LF. It keeps the empty
// line and gives the last line although no LF ends it.
const Lines kSampleLines = {"Jan  5 10:00:00 correo sendmail[1]: uno", std::string("dos\0tres", 8),
                            "cuatro", "", "última sin fin"};

// Lines of hardly compressible text, so that compressed copies span many reads.
Lines ManyLines(int count) {
    Lines lines;
    // The fixed seed makes every call produce the same lines, so two calls can be compared.
    unsigned seed = 1;
    for (int i = 0; i < count; ++i) {
        std::string line = "Jan  5 10:00:00 correo sendmail[" + std::to_string(i) + "]: ";
        // Bodies run from 20 to 219 characters, drawn from the 16 letters 'a' to 'p'.
        for (int n = 20 + i % 200; n > 0; --n) {
            seed = seed * 1103515245u + 12345u;
            line += static_cast<char>('a' + (seed >> 16) % 16);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

struct Outcome {
    Lines lines;
    bool failed = false;
    std::string error;
};

Outcome ReadToEnd(LogReader& r) {
    Outcome out;
    std::string_view line;
    while (r.Next(line)) {
        // Each view is copied into an owned string before Next is called again.
        out.lines.emplace_back(line);
    }
    // Failed and Error are read only after Next has returned false.
    out.failed = r.Failed();
    out.error = r.Error();
    return out;
}

// Every line given is the original line at its place: a cut line would differ.
void ExpectPrefix(const Lines& got, const Lines& all, std::size_t atLeast, std::size_t atMost) {
    EXPECT_GE(got.size(), atLeast);
    EXPECT_LE(got.size(), atMost);
    for (std::size_t i = 0; i < got.size() && i < all.size(); ++i) {
        // The first mismatching line ends the check, so one cut line is reported once rather than
        // for every line after it.
        ASSERT_EQ(got[i], all[i]) << "line " << i;
    }
}

TEST(LogReader, EveryFormatReadsAsThePlainTextAgainAfterRewind) {
    const Lines many = ManyLines(8000);
    const std::string manyText = Join(many);
    // The +7 puts the member boundary inside a line, so one line spans two members. Listing the
    // boundary twice adds an empty member between them.
    const std::size_t midLine = manyText.size() / 2 + 7;
    const struct {
        std::string text;
        Lines lines;
        std::vector<std::size_t> members;  // where members end: `cat a.gz empty.gz b.gz`
    } texts[] = {
        {kSample, kSampleLines, {}},
        {"", {}, {}},
        {manyText, many, {midLine, midLine}},
    };
    for (const auto& t : texts) {
        for (const std::string& format :
             {std::string(), kFormats[0], kFormats[1], kFormats[2], kFormats[3]}) {
            SCOPED_TRACE(format + " of " + std::to_string(t.text.size()) + " bytes");
            // Plain text is written as is. Every other format compresses each slice on its own and
            // concatenates the results.
            std::string bytes = format.empty() ? t.text : "";
            std::size_t from = 0;
            for (const std::size_t to : t.members) {
                bytes += format.empty() ? "" : Compress(format, t.text.substr(from, to - from));
                from = to;
            }
            bytes += format.empty() ? "" : Compress(format, t.text.substr(from));
            const TempDir dir;
            LogReader r;
            ASSERT_TRUE(r.Open(dir.Write("log", bytes)));
            EXPECT_EQ(r.Compression(), format);
            // A size is expected only for plain files. Compressed input reports 0, while BytesRead
            // counts the decompressed text.
            EXPECT_EQ(r.FileSize(), format.empty() ? t.text.size() : 0u);
            const Outcome first = ReadToEnd(r);
            EXPECT_FALSE(first.failed) << first.error;
            EXPECT_EQ(first.lines, t.lines);
            EXPECT_EQ(r.BytesRead(), t.text.size());
            std::string_view line;
            ASSERT_TRUE(r.Rewind());
            // One line is read after a rewind, then the reader is rewound again before it ends. A
            // rewind in the middle of the reading must still start over from the first line.
            EXPECT_EQ(r.Next(line), !t.lines.empty());
            ASSERT_TRUE(r.Rewind());
            EXPECT_EQ(ReadToEnd(r).lines, t.lines);
        }
    }
}

TEST(LogReader, CutOrDamagedCopiesGiveTheWholeLinesBeforeTheFault) {
    const Lines many = ManyLines(2000);
    Lines all = many;
    all.insert(all.end(), kSampleLines.begin(), kSampleLines.end());
    const std::size_t n = many.size();
    // A fault stops the reading after the last whole line. So the sample's unterminated last line
    // is never among the lines given.
    const std::size_t allButLast = all.size() - 1;  // the sample's last line has no LF
    const struct {
        std::string format;
        std::string magic;
        std::size_t headerByte;    // a byte of a member's header that the decoder checks
        std::size_t checkFromEnd;  // a byte of the checksum at the end of a member
        bool textBeforeCheck;      // zstd checks a frame before it gives out its last block
    } formats[] = {
        {"gzip", "\x1f\x8b", 2, 8, true},                      // method; CRC-32
        {"bzip2", "BZh", 4, 2, true},                          // block magic; stream CRC
        {"xz", std::string("\xfd\x37zXZ\0", 6), 8, 12, true},  // header and footer CRC-32
        {"zstd", "\x28\xb5\x2f\xfd", 0, 1, false},             // magic; XXH64
    };
    for (const auto& f : formats) {
        const std::string first = Compress(f.format, Join(many));
        const std::string both = first + Compress(f.format, kSample);
        std::string badHeader = both;
        // XOR with 0xff flips every bit of that byte, which the decoder's header check must
        // notice.
        badHeader[first.size() + f.headerByte] ^= '\xff';
        std::string badCheck = both;
        badCheck[both.size() - f.checkFromEnd] ^= '\xff';
        const struct {
            const char* fault;
            std::string bytes;
            std::size_t atLeast, atMost;
            const char* state;
        } cases[] = {
            {"cut in the first header", both.substr(0, 7), 0, 0, "incompleto"},
            {"cut in the middle", both.substr(0, first.size() / 2), 0, n - 1, "incompleto"},
            {"cut in the second header", both.substr(0, first.size() + 3), n, n, "incompleto"},
            {"cut one byte short", both.substr(0, both.size() - 1), n, allButLast, "incompleto"},
            {"second header damaged", badHeader, n, n, "dañado"},
            {"last checksum damaged", badCheck, f.textBeforeCheck ? allButLast : n, allButLast,
             "dañado"},
            {"magic then garbage", f.magic + std::string(200, '\xff') + "\n", 0, 0, "dañado"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(f.format + ", " + c.fault);
            const TempDir dir;
            LogReader r;
            ASSERT_TRUE(r.Open(dir.Write("log", c.bytes)));
            const Outcome out = ReadToEnd(r);
            ExpectPrefix(out.lines, all, c.atLeast, c.atMost);
            EXPECT_TRUE(out.failed);
            // Cut copies give the state "incompleto" and corrupt ones "dañado", each with the
            // format's name.
            EXPECT_EQ(out.error, "el fichero comprimido (" + f.format + ") está " + c.state);
        }
    }
}

void WriteAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A failed or zero-length write stops the loop; short writes are resumed at the byte where
        // they ended.
        ASSERT_GT(n, 0);
        done += static_cast<std::size_t>(n);
    }
}

TEST(LogReader, StandardInputFifosAndDevicesAreCopiedAndReadTwice) {
    // The bytes exceed what a pipe buffers, so the writer must run on its own thread while Open
    // reads. Otherwise the write would block.
    const Lines many = ManyLines(3000);  // far more than a pipe holds
    const struct {
        const char* source;
        std::string format;
        Lines lines;
    } cases[] = {
        {"-", "", many},        {"-", "xz", many},      {"fifo", "", many},
        {"fifo", "gzip", many}, {"fifo", "zstd", many}, {"/dev/null", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.format);
        const std::string text = Join(c.lines);
        const std::string bytes = c.format.empty() ? text : Compress(c.format, text);
        const TempDir dir;
        const std::string fifo = dir.Path("fifo");
        const bool isInput = c.source == std::string("-");
        const bool isFifo = c.source == std::string("fifo");
        int ends[2] = {-1, -1};
        // Standard input is saved so that it can be put back after each case for the tests that
        // follow.
        const int savedInput = ::dup(STDIN_FILENO);
        if (isInput) {
            ASSERT_EQ(::pipe(ends), 0);
            ASSERT_EQ(::dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
            ::close(ends[0]);
        } else if (isFifo) {
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        }
        std::thread writer([&] {
            // Opening a FIFO for writing blocks until Open opens its reading end, so this too
            // happens on the thread. /dev/null gets no writer.
            const int fd = isInput ? ends[1] : isFifo ? ::open(fifo.c_str(), O_WRONLY) : -1;
            if (fd >= 0) {
                WriteAll(fd, bytes);
                ::close(fd);
            }
        });
        LogReader r;
        const bool opened = r.Open(isFifo ? fifo : c.source);
        // The writer is joined before any assertion, since a std::thread still joinable when
        // destroyed ends the program.
        writer.join();
        ::dup2(savedInput, STDIN_FILENO);
        ::close(savedInput);
        ASSERT_TRUE(opened) << r.Error();
        EXPECT_EQ(r.Compression(), c.format);
        // A plain size equal to the text shows the reader keeps its own copy of the stream. That
        // copy is what lets Rewind read it a second time.
        EXPECT_EQ(r.FileSize(), c.format.empty() ? text.size() : 0u);
        EXPECT_EQ(ReadToEnd(r).lines, c.lines);
        ASSERT_TRUE(r.Rewind());
        EXPECT_EQ(ReadToEnd(r).lines, c.lines);
    }
}

// The data sits in a pipe with its writing end closed. Open reaches the pipe through its /proc
// path and must copy what it reads.
TEST(LogReader, InputThatCannotBeCopiedDoesNotOpen) {
    // A file size limit stands in for a full disk: the copy's writes past it fail.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    WriteAll(ends[1], std::string(32 * 1024, 'x'));  // fits in the pipe: no writer needed
    ::close(ends[1]);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // 4096 bytes is well below the 32 KiB in the pipe, so the copy fails partway.
    small.rlim_cur = 4096;
    // SIGXFSZ is ignored because its default action would end the test process. With it ignored,
    // the write fails with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    LogReader r;
    const bool opened = r.Open("/proc/self/fd/" + std::to_string(ends[0]));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    ::close(ends[0]);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(r.IsOpen());
    // A copy that fails leaves the reader closed, with the system's text for EFBIG in the error.
    EXPECT_EQ(r.Error(), std::string("no se pudo guardar la entrada en un fichero temporal: ") +
                             std::strerror(EFBIG));
}

// The longest line is counted without its terminator; past it the reading stops after the
// lines before, for good.
TEST(LogReader, ALineOverTheLimitEndsTheReadingAfterTheLinesBeforeIt) {
    const std::string longest(1000, 'x');
    const std::string over(1001, 'x');
    // This is 3 MiB of 'x' with no LF.
    const std::string huge(3 << 20, 'x');  // more than the first buffer holds
    const struct {
        const char* what;
        std::string text;
        Lines lines;
        bool failed;
    } cases[] = {
        {"the longest line", "a\n" + longest + "\nb\n", {"a", longest, "b"}, false},
        {"the longest line with CR", longest + "\r\nb", {longest, "b"}, false},
        {"the longest last line", "a\n" + longest, {"a", longest}, false},
        {"the longest last line with CR", "a\n" + longest + "\r", {"a", longest}, false},
        {"one byte over", "a\n" + over + "\nb\n", {"a"}, true},
        {"one byte over with CR", "a\n" + over + "\r\nb\n", {"a"}, true},
        {"a last line over", "a\n" + over, {"a"}, true},
        {"a line of megabytes", "a\nb\n" + huge + "\nc\n", {"a", "b"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        // The limit of 1000 is compared with the line's length without its LF or CR. So 1000 bytes
        // followed by "\r\n" passes, and 1001 bytes fails.
        LogReader r(1000);
        ASSERT_TRUE(r.Open(dir.Write("log", c.text)));
        const Outcome out = ReadToEnd(r);
        EXPECT_EQ(out.lines, c.lines);
        EXPECT_EQ(out.failed, c.failed);
        EXPECT_EQ(out.error, c.failed ? "una línea de más de 1000 bytes" : "");
        std::string_view line;
        // Once the reading has ended, whether by failure or at the end, Next keeps returning
        // false.
        EXPECT_FALSE(r.Next(line));
    }
}

}  // namespace
}  // namespace morvax
