// SPDX-License-Identifier: MIT
// Reads a log file line by line as raw bytes. A line ends at LF; a CR before the LF is dropped;
// a last line without LF counts. Lines may be of any length and may hold NUL bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvax {

class LogReader {
  public:
    LogReader() = default;
    ~LogReader();
    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    // Opens a regular file for reading. False (with errno's text in Error()) when the path is
    // missing, unreadable or a directory.
    [[nodiscard]] bool Open(const std::string& path);
    // Reads from the start again.
    [[nodiscard]] bool Rewind();
    void Close();
    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }

    // The next line without its terminator; the view stays valid until the next call.
    // False at the end of the file or on a read error (then Failed() is true).
    [[nodiscard]] bool Next(std::string_view& line);

    [[nodiscard]] bool Failed() const { return failed_; }
    [[nodiscard]] const std::string& Error() const { return error_; }
    // Bytes consumed so far and the file's size when opened, for progress by volume.
    [[nodiscard]] std::uint64_t BytesRead() const { return consumed_; }
    [[nodiscard]] std::uint64_t FileSize() const { return fileSize_; }

  private:
    bool Fill();

    int fd_ = -1;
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
