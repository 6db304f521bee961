/*
 * Reduces a fountain run to 64-bit numbers, so that two runs can be compared without storing them.
 * FountainDigest hashes the state, two settings and the generator's state at one moment, while
 * DigestCanvas hashes the drawing calls as they arrive. Both feed the same running hash, in which
 * order counts: adding, dropping or reordering a value changes the results.
 */
#pragma once

// The digest of a fountain run, over its state and what it draws.

#include "drawing/TRect.h"
#include "fountain/FountainCanvas.h"
#include "fountain/FountainState.h"
#include "fountain/Random.h"
#include "fountain/Settings.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

// FNV-1a over values, not over memory, so that padding and layout do not enter the digest.
class Digest {
  public:
    // Shifts take the bytes lowest first, so the result does not depend on the machine's byte
    // order.
    void Add(uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            hash_ = (hash_ ^ ((value >> (8 * byte)) & 0xFF)) * 0x100000001B3ull;
        }
    }
    // Widened without the sign: -1 enters as 0xFFFFFFFF, not as eight FF bytes.
    void Add(int32_t value) { Add(static_cast<uint64_t>(static_cast<uint32_t>(value))); }
    // Hashes the exact bits, so even a last-digit difference shows, and 0.0 and -0.0 count as
    // different.
    void Add(double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Add(bits);
    }
    uint64_t Value() const { return hash_; }

  private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

inline void AddColor(Digest& digest, const TColor& color) {
    digest.Add(color.Red);
    digest.Add(color.Green);
    digest.Add(color.Blue);
}

inline uint64_t FountainDigest(const FountainState& state, const Settings& settings,
                               const RandomGenerator& random) {
    Digest digest;
    digest.Add(state.LastTick);
    digest.Add(state.FrameTime);
    digest.Add(state.SpawnBudget);
    AddColor(digest, state.CurrentColor);
    AddColor(digest, state.TargetColor);
    digest.Add(state.LevelAverage);
    digest.Add(state.LevelLatched);
    digest.Add(state.LevelFrameCount);
    for (const TParticle& p : state.Particles) {
        for (double value : {p.X, p.Y, p.VX, p.VY, p.Size}) {
            digest.Add(value);
        }
        for (int32_t value : {p.Red, p.Green, p.Blue, p.Style, p.Alive}) {
            digest.Add(value);
        }
    }
    digest.Add(settings.Drift);
    digest.Add(settings.DriftRate);
    digest.Add(static_cast<uint64_t>(random.State));
    return digest.Value();
}

// Folds every call into a digest instead of keeping it, for long runs.
class DigestCanvas final : public FountainCanvas {
  public:
    Digest Calls;

    void DrawPasses(std::span<const AdditivePass> passes) override {
        for (const AdditivePass& pass : passes) {
            const TRect& rect = pass.DestRect;
            for (int32_t value :
                 {rect.Left, rect.Top, rect.Right, rect.Bottom, pass.PatternIndex, pass.Alpha}) {
                Calls.Add(value);
            }
        }
    }
    // A letter marks the call, so its place among the draws counts too.
    void Present() override { Calls.Add(uint64_t{'P'}); }
    void Clear() override { Calls.Add(uint64_t{'C'}); }
};
