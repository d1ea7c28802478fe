// SPDX-License-Identifier: MIT
// Buffered line reader over a log's decoder. The buffer grows only for a line longer than
// itself, so ordinary logs are read with one fixed 1 MiB buffer, and never past what the
// longest line allowed needs.
#include "import/LogReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "import/LogDecoder.h"

namespace morvax {
namespace {
constexpr std::size_t kBufferSize = 1 << 20;

// Owns a descriptor until it is released.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    [[nodiscard]] int Get() const { return fd_; }
    [[nodiscard]] int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// An anonymous file in $TMPDIR (else /tmp) that vanishes with its descriptor: O_TMPFILE where
// the file system has it, else a named file removed at once. -1 with errno on a failure.
int OpenSpoolFile() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    std::string name = dir + "/morvax-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) {
        ::unlink(name.c_str());
    }
    return named;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

LogReader::LogReader(std::size_t maxLineBytes) : maxLine_(maxLineBytes) {}

LogReader::~LogReader() {
    Close();
}

bool LogReader::Open(const std::string& path) {
    Close();
    failed_ = false;
    error_.clear();
    buffer_.resize(kBufferSize);
    FileDescriptor file(path == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                    : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0 || S_ISDIR(st.st_mode)) {
        error_ = std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        // Standard input may share its offset with whoever read it before.
        if (::lseek(file.Get(), 0, SEEK_SET) != 0) {
            error_ = std::strerror(errno);
            return false;
        }
        fd_ = file.Release();
        fileSize_ = static_cast<std::uint64_t>(st.st_size);
    } else if (!Spool(file.Get())) {
        return false;
    }
    decoder_ = MakeLogDecoder(fd_);
    if (decoder_->Failed()) {
        error_ = decoder_->Error();
        Close();
        return false;
    }
    if (!decoder_->Name().empty()) {
        fileSize_ = 0;
    }
    begin_ = end_ = 0;
    eof_ = false;
    consumed_ = 0;
    return true;
}

bool LogReader::OpenSameBytes(const LogReader& other) {
    if (other.fd_ < 0) {
        error_ = std::strerror(EBADF);
        return false;
    }
    // A new open of the descriptor's file, not a dup: a dup would share the read position.
    return Open("/proc/self/fd/" + std::to_string(other.fd_));
}

// Copies all of `source` into an anonymous temporary file, which becomes the file read: the
// import reads every log twice, and a pipe can be read only once.
bool LogReader::Spool(int source) {
    FileDescriptor spool(OpenSpoolFile());
    if (spool.Get() < 0) {
        error_ = std::string("no se pudo crear un fichero temporal para la entrada: ") +
                 std::strerror(errno);
        return false;
    }
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(source, buffer_.data(), buffer_.size());
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_ = std::strerror(errno);
            return false;
        }
        if (!WriteAll(spool.Get(), buffer_.data(), static_cast<std::size_t>(n))) {
            error_ = std::string("no se pudo guardar la entrada en un fichero temporal: ") +
                     std::strerror(errno);
            return false;
        }
        total += static_cast<std::uint64_t>(n);
    }
    if (::lseek(spool.Get(), 0, SEEK_SET) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    fd_ = spool.Release();
    fileSize_ = total;
    return true;
}

bool LogReader::Rewind() {
    if (fd_ < 0 || !decoder_->Reset()) {
        failed_ = true;
        error_ = fd_ < 0 ? std::strerror(EBADF) : decoder_->Error();
        return false;
    }
    begin_ = end_ = 0;
    eof_ = false;
    failed_ = false;
    consumed_ = 0;
    return true;
}

void LogReader::Close() {
    decoder_.reset();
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
        // Room for the longest line, its CR and its LF, and no more.
        buffer_.resize(std::min(buffer_.size() * 2, std::max(buffer_.size() + 1, maxLine_ + 2)));
    }
    const std::ptrdiff_t n = decoder_->Read(buffer_.data() + end_, buffer_.size() - end_);
    if (n > 0) {
        end_ += static_cast<std::size_t>(n);
        return true;
    }
    eof_ = true;
    if (n < 0) {
        failed_ = true;
        error_ = decoder_->Error();
    }
    return false;
}

// Ends the reading at a line over the limit, with the limit as the reason. Always false.
bool LogReader::LineTooLong() {
    eof_ = true;
    failed_ = true;
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    error_ = maxLine_ % kMiB == 0 && maxLine_ > 0
                 ? "una línea de más de " + std::to_string(maxLine_ / kMiB) + " MiB"
                 : "una línea de más de " + std::to_string(maxLine_) + " bytes";
    return false;
}

std::string_view LogReader::Compression() const {
    return decoder_ ? decoder_->Name() : std::string_view();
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
            const std::size_t terminated = len + 1;
            if (len > 0 && buffer_[begin_ + len - 1] == '\r') {
                --len;
            }
            if (len > maxLine_) {
                return LineTooLong();
            }
            consumed_ += terminated;
            line = std::string_view(buffer_.data() + begin_, len);
            begin_ = pos + 1;
            return true;
        }
        const std::size_t pending = end_ - begin_;
        if (pending > maxLine_ + 1) {
            return LineTooLong();  // longer than allowed even if its last byte is a CR
        }
        if (!Fill()) {
            if (failed_ || end_ == begin_) {
                return false;
            }
            // The last line has no LF.
            std::size_t len = end_ - begin_;
            const std::size_t unterminated = len;
            if (buffer_[begin_ + len - 1] == '\r') {
                --len;
            }
            if (len > maxLine_) {
                return LineTooLong();
            }
            consumed_ += unterminated;
            line = std::string_view(buffer_.data() + begin_, len);
            begin_ = end_;
            return true;
        }
        scanned = begin_ + pending;  // Fill moved the unread bytes to the front
    }
}

}  // namespace morvax
