#pragma once
#include <cstdint>

namespace dl2 {

// The one random source of a game state. Deterministic for a given seed on every machine.
class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed) { state_ = seed ^ 0x9E3779B97F4A7C15ull; }
    uint64_t Next64() {
        // splitmix64
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Whole number in 0..n-1; 0 when n <= 0.
    int32_t Next(int64_t n) {
        if (n <= 0) return 0;
        return int32_t((unsigned __int128)Next64() * uint64_t(n) >> 64);
    }
    // Float in [0, 1).
    double NextDouble() { return double(Next64() >> 11) * (1.0 / 9007199254740992.0); }

private:
    uint64_t state_ = 0;
};

}  // namespace dl2
