// SPDX-License-Identifier: MIT
// The generator's random source: splitmix64 spreads the seed, xoshiro256** makes the stream.
// Integer arithmetic only, so one seed gives the same log with every compiler and library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvax::genlog {

// One step of splitmix64: advances `state` and returns a well-mixed word. Also used on its own
// to derive stable values (addresses, process ids) from small integers.
constexpr std::uint64_t SplitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

class Random {
  public:
    explicit Random(std::uint64_t seed) {
        for (std::uint64_t& word : state_) {
            word = SplitMix64(seed);
        }
    }

    std::uint64_t Next() {
        const std::uint64_t result = Rotate(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = Rotate(state_[3], 45);
        return result;
    }

    // Uniform in [0, bound), bound >= 1. Multiply-shift on the high half: the bias is below
    // 2^-32, far under anything a log could show.
    std::uint32_t Below(std::uint32_t bound) {
        return static_cast<std::uint32_t>(((Next() >> 32) * bound) >> 32);
    }

    // Uniform in [low, high], low <= high.
    int Between(int low, int high) {
        return low + static_cast<int>(Below(static_cast<std::uint32_t>(high - low + 1)));
    }

    // True with probability perMille / 1000.
    bool Chance(std::uint32_t perMille) { return Below(1000) < perMille; }

    template <class T, std::size_t N>
    const T& Pick(const std::array<T, N>& items) {
        return items[Below(static_cast<std::uint32_t>(N))];
    }

  private:
    static constexpr std::uint64_t Rotate(std::uint64_t x, int k) {
        return (x << k) | (x >> (64 - k));
    }

    std::array<std::uint64_t, 4> state_{};
};

// Rank-weighted choice over `count` items: item k (from 0) has weight 1/(k+1), so a few items
// dominate and the long tail shows up now and then, as the domains of real mail traffic do.
// The weights are integers, which keeps the choice identical on every platform.
class ZipfPicker {
  public:
    explicit ZipfPicker(std::size_t count) {
        std::uint32_t total = 0;
        cumulative_.reserve(count);
        for (std::size_t k = 1; k <= count; ++k) {
            total += static_cast<std::uint32_t>(1'000'000 / k);
            cumulative_.push_back(total);
        }
    }

    std::size_t Pick(Random& random) const {
        const std::uint32_t target = random.Below(cumulative_.back());
        std::size_t low = 0;
        std::size_t high = cumulative_.size() - 1;
        while (low < high) {
            const std::size_t mid = (low + high) / 2;
            if (cumulative_[mid] > target) {
                high = mid;
            } else {
                low = mid + 1;
            }
        }
        return low;
    }

  private:
    std::vector<std::uint32_t> cumulative_;
};

}  // namespace morvax::genlog
