// SPDX-License-Identifier: MIT
// Plain and compressed log decoders. The compressed ones share the input buffering and the
// end-of-file logic; each format only says how one step of its library goes.
#include "import/LogDecoder.h"

#include <bzlib.h>
#include <isa-l/igzip_lib.h>
#include <lzma.h>
#include <unistd.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace morvax {
namespace {

constexpr std::size_t kInputSize = 256 * 1024;

// Reads `fd` into `out`, retrying when a signal interrupts the call.
ssize_t ReadRetrying(int fd, void* out, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, out, size);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

class PlainDecoder final : public LogDecoder {
  public:
    explicit PlainDecoder(int fd) : fd_(fd) {}

    // Straight into the caller's buffer: plain logs are the common case and get no copy.
    std::ptrdiff_t Read(char* out, std::size_t size) override {
        const ssize_t n = ReadRetrying(fd_, out, size);
        if (n < 0) {
            error_ = std::strerror(errno);
        }
        return n;
    }

    bool Reset() override {
        if (::lseek(fd_, 0, SEEK_SET) != 0) {
            error_ = std::strerror(errno);
            return false;
        }
        error_.clear();
        return true;
    }

    std::string_view Name() const override { return {}; }

  private:
    int fd_;
};

// What one step of a decompression library came to.
enum class Step {
    Ok,         // went on (possibly without output, when it needs more input)
    End,        // the last member ended and all of its text was given
    Truncated,  // the file ended inside a member (found by the caller, never by a library)
    Corrupt,    // the data cannot be decoded
    NoMemory,   // the library could not allocate
};

// One compressed member after another until the end of the file. A member cut short by the end
// of the file shows as a step that, with all input given, makes no progress.
class CompressedDecoder : public LogDecoder {
  public:
    std::ptrdiff_t Read(char* out, std::size_t size) final;
    bool Reset() final;
    std::string_view Name() const final { return name_; }

  protected:
    // The bytes a step works on; Decode moves `in` and `out` past what it used and made.
    struct Window {
        const unsigned char* in;
        std::size_t inSize;
        unsigned char* out;
        std::size_t outSize;
    };

    CompressedDecoder(int fd, std::string_view name) : fd_(fd), name_(name), input_(kInputSize) {}
    // Call at the end of a derived constructor: sets the library up for the first member.
    void Start() {
        if (!Restart()) {
            Fault(Step::NoMemory);
        }
    }
    // Decodes what it can from `w`. `last`: no input follows what `w` holds.
    virtual Step Decode(Window& w, bool last) = 0;
    // Puts the library back in its state before the first byte. False when out of memory.
    virtual bool Restart() = 0;

  private:
    void Fault(Step step);

    int fd_;
    std::string_view name_;
    std::vector<unsigned char> input_;
    std::size_t inBegin_ = 0;
    std::size_t inEnd_ = 0;
    bool inputEnded_ = false;
    bool ended_ = false;
};

void CompressedDecoder::Fault(Step step) {
    const std::string format = "(" + std::string(name_) + ")";
    if (step == Step::Truncated) {
        error_ = "el fichero comprimido " + format + " está incompleto";
    } else if (step == Step::NoMemory) {
        error_ = "no hay memoria bastante para descomprimir el fichero " + format;
    } else {
        error_ = "el fichero comprimido " + format + " está dañado";
    }
}

std::ptrdiff_t CompressedDecoder::Read(char* out, std::size_t size) {
    if (Failed()) {
        return -1;
    }
    auto* const first = reinterpret_cast<unsigned char*>(out);
    Window w{input_.data() + inBegin_, inEnd_ - inBegin_, first, size};
    Step fault = Step::Ok;
    while (w.outSize > 0 && !ended_) {
        if (w.inSize == 0 && !inputEnded_) {
            const ssize_t n = ReadRetrying(fd_, input_.data(), input_.size());
            if (n < 0) {
                error_ = std::strerror(errno);
                break;
            }
            inputEnded_ = n == 0;
            w.in = input_.data();
            w.inSize = static_cast<std::size_t>(n);
        }
        const unsigned char* const inBefore = w.in;
        unsigned char* const outBefore = w.out;
        const Step step = Decode(w, inputEnded_);
        if (step == Step::End) {
            ended_ = true;
        } else if (step != Step::Ok) {
            fault = step;
            break;
        } else if (w.in == inBefore && w.out == outBefore && (inputEnded_ || w.inSize > 0)) {
            // Nothing more comes of all the input there is: the member was cut short. With input
            // still unread a library never stalls, but should one, it must not loop forever.
            fault = inputEnded_ ? Step::Truncated : Step::Corrupt;
            break;
        }
    }
    inBegin_ = static_cast<std::size_t>(w.in - input_.data());
    inEnd_ = inBegin_ + w.inSize;
    if (fault != Step::Ok) {
        Fault(fault);
    }
    const std::ptrdiff_t made = w.out - first;
    // The text decoded before a fault is given first; the fault shows on the next call.
    return made > 0 || !Failed() ? made : -1;
}

bool CompressedDecoder::Reset() {
    inBegin_ = inEnd_ = 0;
    inputEnded_ = ended_ = false;
    error_.clear();
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    if (!Restart()) {
        Fault(Step::NoMemory);
        return false;
    }
    return true;
}

// ISA-L and libbz2 count in 32 bits; a step of theirs takes at most that much.
unsigned int Clamp(std::size_t n) {
    return static_cast<unsigned int>(std::min<std::size_t>(n, UINT_MAX));
}

// gzip through ISA-L's inflate, about twice as fast as zlib's on logs: a compressed log is
// decompressed once to count its lines and once to import them, and the count is not hidden
// behind the storing.
class GzipDecoder final : public CompressedDecoder {
  public:
    explicit GzipDecoder(int fd)
        : CompressedDecoder(fd, "gzip"), state_(std::make_unique<inflate_state>()) {
        Start();
    }

  private:
    Step Decode(Window& w, bool last) override {
        if (last && w.inSize == 0 && !inMember_) {
            return Step::End;
        }
        inflate_state& z = *state_;
        z.next_in = const_cast<std::uint8_t*>(w.in);
        z.avail_in = Clamp(w.inSize);
        z.next_out = w.out;
        z.avail_out = Clamp(w.outSize);
        const int ret = isal_inflate(&z);
        const std::size_t used = static_cast<std::size_t>(z.next_in - w.in);
        w.in += used;
        w.inSize -= used;
        w.outSize -= static_cast<std::size_t>(z.next_out - w.out);
        w.out = z.next_out;
        if (ret < 0 || ret == ISAL_NEED_DICT) {
            return Step::Corrupt;
        }
        if (z.block_state == ISAL_BLOCK_FINISH) {
            // The member's text, CRC and length are through. `cat a.gz b.gz` is one text: the
            // next member may follow.
            Restart();
            return Step::Ok;
        }
        inMember_ = inMember_ || used > 0;
        return Step::Ok;
    }

    bool Restart() override {
        inMember_ = false;
        isal_inflate_init(state_.get());
        // The gzip wrapping is read and its CRC checked.
        state_->crc_flag = ISAL_GZIP;
        return true;
    }

    std::unique_ptr<inflate_state> state_;  // large: kept off the stack and out of the object
    bool inMember_ = false;
};

class Bzip2Decoder final : public CompressedDecoder {
  public:
    explicit Bzip2Decoder(int fd) : CompressedDecoder(fd, "bzip2") { Start(); }
    ~Bzip2Decoder() override { FreeStream(); }

  private:
    void FreeStream() {
        if (ready_) {
            BZ2_bzDecompressEnd(&s_);
            ready_ = false;
        }
    }

    Step Decode(Window& w, bool last) override {
        if (last && w.inSize == 0 && !inStream_) {
            return Step::End;
        }
        // libbz2 has no reset: each stream of a concatenation gets a fresh decoder.
        if (!ready_ && !Restart()) {
            return Step::NoMemory;
        }
        s_.next_in = const_cast<char*>(reinterpret_cast<const char*>(w.in));
        s_.avail_in = Clamp(w.inSize);
        s_.next_out = reinterpret_cast<char*>(w.out);
        s_.avail_out = Clamp(w.outSize);
        const int ret = BZ2_bzDecompress(&s_);
        const auto used =
            static_cast<std::size_t>(reinterpret_cast<unsigned char*>(s_.next_in) - w.in);
        w.in += used;
        w.inSize -= used;
        auto* const out = reinterpret_cast<unsigned char*>(s_.next_out);
        w.outSize -= static_cast<std::size_t>(out - w.out);
        w.out = out;
        switch (ret) {
            case BZ_STREAM_END:
                FreeStream();
                inStream_ = false;
                return Step::Ok;
            case BZ_OK:
                inStream_ = inStream_ || used > 0;
                return Step::Ok;
            case BZ_MEM_ERROR:
                return Step::NoMemory;
            default:
                return Step::Corrupt;
        }
    }

    bool Restart() override {
        FreeStream();
        inStream_ = false;
        s_ = bz_stream{};
        ready_ = BZ2_bzDecompressInit(&s_, 0, 0) == BZ_OK;
        return ready_;
    }

    bz_stream s_{};
    bool ready_ = false;
    bool inStream_ = false;
};

class XzDecoder final : public CompressedDecoder {
  public:
    explicit XzDecoder(int fd) : CompressedDecoder(fd, "xz") { Start(); }
    ~XzDecoder() override { lzma_end(&s_); }

  private:
    Step Decode(Window& w, bool last) override {
        s_.next_in = w.in;
        s_.avail_in = w.inSize;
        s_.next_out = w.out;
        s_.avail_out = w.outSize;
        // LZMA_CONCATENATED reads stream after stream; LZMA_FINISH tells it the file ended.
        const lzma_ret ret = lzma_code(&s_, last ? LZMA_FINISH : LZMA_RUN);
        w.in = s_.next_in;
        w.inSize = s_.avail_in;
        w.out = s_.next_out;
        w.outSize = s_.avail_out;
        switch (ret) {
            case LZMA_STREAM_END:
                return Step::End;
            case LZMA_OK:
            case LZMA_BUF_ERROR:  // no progress: the caller sees it and knows the file ended
                return Step::Ok;
            case LZMA_MEM_ERROR:
            case LZMA_MEMLIMIT_ERROR:
                return Step::NoMemory;
            default:
                return Step::Corrupt;
        }
    }

    bool Restart() override {
        // The decoder is set up again from scratch: liblzma has no reset of its own.
        return lzma_stream_decoder(&s_, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK;
    }

    lzma_stream s_ = LZMA_STREAM_INIT;
};

class ZstdDecoder final : public CompressedDecoder {
  public:
    explicit ZstdDecoder(int fd) : CompressedDecoder(fd, "zstd"), dctx_(ZSTD_createDCtx()) {
        Start();
    }
    ~ZstdDecoder() override { ZSTD_freeDCtx(dctx_); }

  private:
    Step Decode(Window& w, bool last) override {
        if (last && w.inSize == 0 && !inFrame_) {
            return Step::End;
        }
        ZSTD_inBuffer in{w.in, w.inSize, 0};
        ZSTD_outBuffer out{w.out, w.outSize, 0};
        const std::size_t ret = ZSTD_decompressStream(dctx_, &out, &in);
        if (ZSTD_isError(ret)) {
            return ZSTD_getErrorCode(ret) == ZSTD_error_memory_allocation ? Step::NoMemory
                                                                          : Step::Corrupt;
        }
        w.in += in.pos;
        w.inSize -= in.pos;
        w.out += out.pos;
        w.outSize -= out.pos;
        // 0: a frame ended and all of its text is out; the next frame, if any, starts afresh.
        inFrame_ = ret != 0;
        return Step::Ok;
    }

    bool Restart() override {
        inFrame_ = false;
        if (dctx_ == nullptr) {
            return false;
        }
        // Frames made with --long need windows beyond the default limit of 128 MiB.
        return !ZSTD_isError(ZSTD_DCtx_reset(dctx_, ZSTD_reset_session_only)) &&
               !ZSTD_isError(ZSTD_DCtx_setParameter(dctx_, ZSTD_d_windowLogMax, 31));
    }

    ZSTD_DCtx* dctx_;
    bool inFrame_ = false;
};

bool StartsWith(const std::array<unsigned char, 6>& head, std::size_t size,
                std::string_view magic) {
    return size >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
}

}  // namespace

std::unique_ptr<LogDecoder> MakeLogDecoder(int fd) {
    std::array<unsigned char, 6> head{};
    std::size_t size = 0;
    while (size < head.size()) {
        const ssize_t n =
            ::pread(fd, head.data() + size, head.size() - size, static_cast<off_t>(size));
        if (n > 0) {
            size += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            break;  // a read error shows again, with its reason, on the first Read
        }
    }
    using namespace std::string_view_literals;
    if (StartsWith(head, size, "\x1f\x8b"sv)) {
        return std::make_unique<GzipDecoder>(fd);
    }
    if (StartsWith(head, size, "BZh"sv)) {
        return std::make_unique<Bzip2Decoder>(fd);
    }
    if (StartsWith(head, size,
                   "\xfd"
                   "7zXZ\0"sv)) {
        return std::make_unique<XzDecoder>(fd);
    }
    if (StartsWith(head, size, "\x28\xb5\x2f\xfd"sv)) {
        return std::make_unique<ZstdDecoder>(fd);
    }
    return std::make_unique<PlainDecoder>(fd);
}

}  // namespace morvax
