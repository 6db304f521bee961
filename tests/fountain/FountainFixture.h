/*
 * Holds one fountain with its settings, random generator and recording canvas, and steps it on a
 * simulated clock. StartRun comes before the first Frame, because it records Tick as the point
 * from which that frame's time is measured. Each Frame then moves Tick on and hands it to
 * FrameStep.
 */
#pragma once

// FountainFixture: a zeroed fountain driven frame by frame.

#include "fountain/FountainState.h"
#include "fountain/FrameStep.h"
#include "fountain/Random.h"
#include "fountain/Settings.h"
#include "tests/fountain/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <memory>

// A zeroed fountain, as the plug-in has it at load, driven frame by frame.
class FountainFixture : public ::testing::Test {
  protected:
    std::unique_ptr<FountainState> State = std::make_unique<FountainState>();
    Settings Values;
    RandomGenerator Random;
    RecordingCanvas Canvas;
    uint32_t Tick = 100000;

    void StartRun(uint32_t seed = 1) { StartFountain(*State, Random, seed, Tick); }

    void Frame(uint32_t elapsedMilliseconds, uint8_t levelSample = 0) {
        // Unsigned addition, so a Tick near 2^32 wraps to a small number.
        Tick += elapsedMilliseconds;
        FrameStep(*State, Values, Random, Tick, levelSample, Canvas);
    }

    TParticle& Slot(int index) { return State->Particles[index]; }

    static TParticle LiveParticle(double x, double y, double size) {
        // Zeroed first: with Green and Blue at 0 the particle makes a single red pass.
        TParticle particle{};
        particle.X = x;
        particle.Y = y;
        particle.Size = size;
        particle.Red = 100;
        particle.Alive = 1;
        return particle;
    }

    int LiveCount() const {
        int live = 0;
        for (const TParticle& particle : State->Particles) {
            live += particle.Alive != 0;
        }
        return live;
    }
};
