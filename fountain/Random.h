#pragma once

// RandomGenerator: the fountain's one random generator.

#include <cstdint>

// The fountain's one generator, fixed for the project so that a seed reproduces a run on every
// build: a 32-bit linear congruential state, scaled to the range with a 64-bit product.
struct RandomGenerator {
    uint32_t State = 0;

    void Seed(uint32_t seed) { State = seed; }

    // A uniform integer from 0 to n - 1.
    int32_t Random(int32_t n) {
        State = State * 134775813u + 1u;
        return static_cast<int32_t>((static_cast<uint64_t>(State) * static_cast<uint32_t>(n)) >>
                                    32);
    }
};
