// SPDX-License-Identifier: MIT
// Reads a log file line by line as raw bytes. A line ends at LF; a CR before the LF is dropped;
// a last line without LF counts. Lines may hold NUL bytes; a line longer than the reader's
// limit (4 MiB unless told) is a read error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvax {

class LogDecoder;

class LogReader {
  public:
    // Far beyond any line Sendmail writes (a few KB), and small enough that what the parser
    // makes of one line fits in memory: a "to=" list of tiny addresses takes some 25 bytes
    // per byte of line (4 MiB, 100 MB). Without a bound, one line of a damaged or forged
    // file could take all the memory there is and end the program.
    static constexpr std::size_t kMaxLineBytes = std::size_t{4} << 20;

    // `maxLineBytes`: the longest line read, without its terminator.
    explicit LogReader(std::size_t maxLineBytes = kMaxLineBytes);
    ~LogReader();
    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    // Opens a log for reading: a regular file, "-" for standard input, or a FIFO, pipe or
    // character device. Input that cannot seek is first copied whole into an anonymous
    // temporary file, so that Rewind works on it too. A gzip, bzip2, xz or zstd file, told by
    // its first bytes, is read decompressed. False (reason in Error()) when the path is
    // missing, unreadable or a directory, or the temporary copy cannot be written.
    [[nodiscard]] bool Open(const std::string& path);
    // Opens the bytes `other` reads (its file, or its spool of standard input) a second time,
    // with a read position of its own, so that two threads can read them at once.
    [[nodiscard]] bool OpenSameBytes(const LogReader& other);
    // Reads from the start again (a compressed file is decoded again from its first byte).
    [[nodiscard]] bool Rewind();
    void Close();
    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }

    // The next line without its terminator; the view stays valid until the next call.
    // False at the end of the file or on a read error (then Failed() is true). A compressed
    // file found cut short or damaged, and a line longer than the limit, give every whole line
    // before the fault, then fail with a Spanish reason in Error().
    [[nodiscard]] bool Next(std::string_view& line);

    [[nodiscard]] bool Failed() const { return failed_; }
    [[nodiscard]] const std::string& Error() const { return error_; }
    // Bytes of text consumed so far (decompressed), and the size of the text when it is known
    // at Open, for progress by volume: the size of a plain file, 0 for a compressed one.
    [[nodiscard]] std::uint64_t BytesRead() const { return consumed_; }
    [[nodiscard]] std::uint64_t FileSize() const { return fileSize_; }
    // "" for a plain file, else "gzip", "bzip2", "xz" or "zstd".
    [[nodiscard]] std::string_view Compression() const;

  private:
    bool Fill();
    bool Spool(int source);
    bool LineTooLong();

    std::size_t maxLine_;

    int fd_ = -1;
    std::unique_ptr<LogDecoder> decoder_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // first unread byte in buffer_
    std::size_t end_ = 0;    // one past the last valid byte
    bool eof_ = false;
    bool failed_ = false;
    std::string error_;
    std::uint64_t consumed_ = 0;
    std::uint64_t fileSize_ = 0;
};

}  // namespace morvax
