// SPDX-License-Identifier: MIT
// The text of a log file as a stream of bytes: plain files pass through, and gzip, bzip2, xz
// and zstd files, told by their first bytes, are decompressed member after member.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace morvax {

// Reads the text of a file open on a descriptor it borrows. Errors are results, never
// exceptions: Read gives -1 and Error() says why, in Spanish.
class LogDecoder {
  public:
    LogDecoder() = default;
    virtual ~LogDecoder() = default;
    LogDecoder(const LogDecoder&) = delete;
    LogDecoder& operator=(const LogDecoder&) = delete;

    // Puts up to `size` (> 0) bytes of text into `out`: their count, 0 at the end of the text,
    // or -1 when the file cannot be read or decoded any further. Bytes given before a -1 are
    // text that decoded correctly; a fault is reported on the call after them.
    [[nodiscard]] virtual std::ptrdiff_t Read(char* out, std::size_t size) = 0;
    // Starts again from the first byte of the file. False (reason in Error()) on a failure.
    [[nodiscard]] virtual bool Reset() = 0;
    // "" for a plain file, else "gzip", "bzip2", "xz" or "zstd".
    [[nodiscard]] virtual std::string_view Name() const = 0;

    [[nodiscard]] bool Failed() const { return !error_.empty(); }
    [[nodiscard]] const std::string& Error() const { return error_; }

  protected:
    std::string error_;
};

// The decoder for the seekable file open on `fd`, chosen by its first bytes whatever its name;
// never null. `fd` stays owned by the caller and must outlive the decoder. When the decoder
// could not be set up (no memory), Failed() is already true.
[[nodiscard]] std::unique_ptr<LogDecoder> MakeLogDecoder(int fd);

}  // namespace morvax
