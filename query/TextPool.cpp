// SPDX-License-Identifier: MIT
#include "query/TextPool.h"

#include <cstring>

namespace morvax::query {

namespace {

std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ULL;
    h ^= h >> 32;
    return h;
}

std::uint64_t Load64(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

std::uint64_t Load32(const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

// Eight bytes at a time; host names and user names are short. The last bytes are read with
// fixed-size loads that may overlap the ones before, never a copy of variable length.
std::uint64_t HashOf(std::string_view text) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ n;
    std::uint64_t tail = 0;
    if (n >= 8) {
        std::size_t i = 0;
        for (; i + 8 < n; i += 8) {
            h = Mix(h ^ Load64(p + i)) * 0x9e3779b97f4a7c15ULL;
        }
        tail = Load64(p + n - 8);
    } else if (n >= 4) {
        tail = Load32(p) | (Load32(p + n - 4) << 32);
    } else if (n > 0) {
        tail = static_cast<unsigned char>(p[0]) |
               (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
               (std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16);
    }
    return Mix(h ^ tail ^ (std::uint64_t{n} << 56));
}

// Whether two texts of the same length `n` are equal, short ones without a call to memcmp.
// An empty text may have no bytes at all (a null pointer), which memcmp must not be given.
bool SameBytes(const char* a, const char* b, std::size_t n) {
    if (n == 0) {
        return true;
    }
    if (n >= 8 && n <= 16) {
        return Load64(a) == Load64(b) && Load64(a + n - 8) == Load64(b + n - 8);
    }
    if (n >= 4 && n < 8) {
        return Load32(a) == Load32(b) && Load32(a + n - 4) == Load32(b + n - 4);
    }
    return std::memcmp(a, b, n) == 0;
}

}  // namespace

TextPool::TextPool() : offsets_{0, 0}, slots_(1024, 0) {}

std::uint32_t TextPool::Intern(std::string_view text) {
    const std::uint64_t hash = HashOf(text);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
        const std::uint64_t slot = slots_[s];
        if (slot == 0) {
            const auto added = static_cast<std::uint32_t>(Size());
            bytes_.insert(bytes_.end(), text.begin(), text.end());
            offsets_.push_back(bytes_.size());
            slots_[s] = (std::uint64_t{tag} << 32) | added;
            if (Size() * 2 > slots_.size()) {
                Grow();
            }
            return added;
        }
        const auto id = static_cast<std::uint32_t>(slot);
        if (static_cast<std::uint32_t>(slot >> 32) == tag) {
            const std::string_view known = Text(id);
            if (known.size() == text.size() && SameBytes(known.data(), text.data(), text.size())) {
                return id;
            }
        }
    }
}

void TextPool::Grow() {
    std::vector<std::uint64_t> slots(slots_.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t id = 1; id < Size(); ++id) {
        const std::uint64_t hash = HashOf(Text(id));
        std::size_t s = hash & mask;
        while (slots[s] != 0) {
            s = (s + 1) & mask;
        }
        slots[s] = (hash >> 32 << 32) | id;
    }
    slots_ = std::move(slots);
}

}  // namespace morvax::query
