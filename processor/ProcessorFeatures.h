#pragma once

// SimdLevel: the fast paths a build has, the processor's level and the one chosen.

#include <cstdint>

// Which fast paths a build contains, fixed at compile time: the SSE2 ones wherever the compiler
// offers SSE2 (every x86-64, the Windows build, WebAssembly built with -msse2), the AVX2 ones on
// x86 only, each function compiled for AVX2 alone and run only where the processor has it. Every
// other build runs the plain C++ paths, which give the same results to the bit; so does a build
// configured with GLOWMOTE_PLAIN_ONLY (for targets such as WebAssembly).
#if defined(__SSE2__) && !defined(GLOWMOTE_PLAIN_ONLY)
#define GLOWMOTE_SSE2 1
#endif
#if (defined(__x86_64__) || defined(__i386__)) && !defined(GLOWMOTE_PLAIN_ONLY)
#define GLOWMOTE_AVX2 1
#endif
// NEON (Advanced SIMD) is part of every 64-bit ARM processor.
#if defined(__aarch64__) && !defined(GLOWMOTE_PLAIN_ONLY)
#define GLOWMOTE_NEON 1
#endif

// The instruction sets the fast paths are written for: plain C++, then x86's in order, and 64-bit
// ARM's. Every level gives the same results to the bit; a higher one is only faster.
enum class SimdLevel : uint8_t { Plain, Sse2, Avx2, Neon };

// Whether a processor whose best level is `best` runs `level`: plain C++ everywhere, the others up
// to the best of their own family (x86 or ARM).
bool SimdLevelRuns(SimdLevel level, SimdLevel best);

// The level that runs in place of `level` there: `level` itself if it runs, else the best of its
// family, or plain for a level of the other family.
SimdLevel NearestRunningSimdLevel(SimdLevel level, SimdLevel best);

// The best level this build and processor can run (AVX2 also needs the operating system to save
// its registers).
SimdLevel ProcessorSimdLevel();

// The level the fast paths start at: the processor's best, or the lower one the environment
// variable GLOWMOTE_SIMD names ("plain", "sse2", "avx2" or "neon"; never above the processor's
// in its family, and any other value, or a level of the other family, is ignored). Read once, at
// the first call.
SimdLevel ChosenSimdLevel();

// What a GLOWMOTE_SIMD value asks for, given the processor's best: the lower of the two, or
// `best` for a null or unknown value or a level of the other family.
SimdLevel SimdLevelFromSetting(const char* value, SimdLevel best);

// "plain", "sse2", "avx2" or "neon".
const char* SimdLevelName(SimdLevel level);
