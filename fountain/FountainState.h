#pragma once

// FountainState, TParticle and TColor: the fountain's whole state and its constants.

#include <cstdint>

inline constexpr int32_t ParticleCount = 8000;
inline constexpr int32_t TimeScale = 30;    // time units per second
inline constexpr int32_t SpawnPerFrame = 3; // most launches in one frame

struct TParticle {
    double X;
    double Y;
    double VX;
    double VY;
    double Size;
    int32_t Red;
    int32_t Green;
    int32_t Blue;
    int32_t Style;
    int32_t Alive; // 32-bit boolean
};

struct TColor {
    double Red;
    double Green;
    double Blue;
};

// The fountain's whole state besides the settings; zero-initialised before the first run.
struct FountainState {
    double LastTick;
    double FrameTime;
    int32_t SpawnBudget;
    TColor CurrentColor;
    TColor TargetColor;
    double LevelAverage;
    double LevelLatched;
    int32_t LevelFrameCount;
    TParticle Particles[ParticleCount];
};
