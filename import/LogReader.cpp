// SPDX-License-Identifier: MIT
// Buffered line reader over a POSIX file descriptor. The buffer grows only for a line longer
// than itself, so ordinary logs are read with one fixed 1 MiB buffer.
#include "import/LogReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace morvax {
namespace {
constexpr std::size_t kBufferSize = 1 << 20;
}

LogReader::~LogReader() {
    Close();
}

bool LogReader::Open(const std::string& path) {
    Close();
    failed_ = false;
    error_.clear();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        error_ = std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno);
        Close();
        return false;
    }
    fileSize_ = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    buffer_.resize(kBufferSize);
    begin_ = end_ = 0;
    eof_ = false;
    consumed_ = 0;
    return true;
}

bool LogReader::Rewind() {
    if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
        failed_ = true;
        error_ = std::strerror(errno);
        return false;
    }
    begin_ = end_ = 0;
    eof_ = false;
    failed_ = false;
    consumed_ = 0;
    return true;
}

void LogReader::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Moves the unread bytes to the front, grows the buffer when a line fills it, and reads more.
// False when nothing more can be read.
bool LogReader::Fill() {
    if (eof_ || fd_ < 0) {
        return false;
    }
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) {
        buffer_.resize(buffer_.size() * 2);
    }
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        if (errno != EINTR) {
            failed_ = true;
            error_ = std::strerror(errno);
            eof_ = true;
            return false;
        }
    }
}

bool LogReader::Next(std::string_view& line) {
    std::size_t scanned = begin_;
    for (;;) {
        const char* start = buffer_.data() + scanned;
        const void* nl = std::memchr(start, '\n', end_ - scanned);
        if (nl != nullptr) {
            const auto pos =
                static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data());
            std::size_t len = pos - begin_;
            consumed_ += len + 1;
            if (len > 0 && buffer_[begin_ + len - 1] == '\r') {
                --len;
            }
            line = std::string_view(buffer_.data() + begin_, len);
            begin_ = pos + 1;
            return true;
        }
        const std::size_t pending = end_ - begin_;
        if (!Fill()) {
            if (failed_ || end_ == begin_) {
                return false;
            }
            // The last line has no LF.
            std::size_t len = end_ - begin_;
            consumed_ += len;
            if (buffer_[begin_ + len - 1] == '\r') {
                --len;
            }
            line = std::string_view(buffer_.data() + begin_, len);
            begin_ = end_;
            return true;
        }
        scanned = begin_ + pending;  // Fill moved the unread bytes to the front
    }
}

}  // namespace morvax
