// The pool walked in parts, out of order, then launched into, against the walk in one piece: the
// same pool to the bit, the same records, the same launches and draws of the generator.
#include "fountain/ParticlePool.h"
#include "tests/fountain/RecordingCanvas.h"
#include "tests/support/InstructionSetLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

TParticle Live(int index) {
    return TParticle{20.0 + (index * 37) % 340,
                     30.0 + (index * 53) % 220,
                     ((index % 7) - 3) * 0.43,
                     ((index % 5) - 2) * 0.61,
                     60.0 + (index * 29) % 190,
                     (index * 41) % 256,
                     (index * 67) % 256,
                     (index * 97) % 256,
                     index % 3,
                     1};
}

TParticle Retiring(int index) {
    TParticle particle = Live(index);
    particle.Size = 50.5; // below 50 after this frame's shrinking
    return particle;
}

struct Pool {
    const char* Name;
    std::vector<int> FreeSlots;
    std::vector<int> RetiringSlots;
    bool OnlyFreeListed = true; // else only the listed slots and those below 300 are live
};

struct Walked {
    std::unique_ptr<FountainState> State = std::make_unique<FountainState>();
    RandomGenerator Random;
    RecordingCanvas Canvas;
    int32_t Live = 0;
};

void Fill(Walked& walked, const Pool& pool) {
    for (int slot = 0; slot < ParticleCount; ++slot) {
        walked.State->Particles[slot] = Live(slot);
        if (!pool.OnlyFreeListed && slot >= 300) {
            walked.State->Particles[slot].Alive = 0;
        }
    }
    for (const int slot : pool.FreeSlots) {
        walked.State->Particles[slot].Alive = 0;
    }
    for (const int slot : pool.RetiringSlots) {
        walked.State->Particles[slot] = Retiring(slot);
    }
    walked.State->FrameTime = 0.5;
    walked.State->LevelLatched = 150;
    walked.State->CurrentColor = TColor{12.4, 200, 99.5};
    walked.State->SpawnBudget = SpawnPerFrame;
    walked.Random.Seed(7);
}

// Parts of these sizes, walked last first.
void WalkInParts(Walked& walked, const Settings& values, const std::vector<int>& sizes) {
    std::vector<int> bounds{0};
    for (size_t k = 0; bounds.back() < ParticleCount; ++k) {
        bounds.push_back(std::min(bounds.back() + sizes[k % sizes.size()], ParticleCount));
    }
    const size_t parts = bounds.size() - 1;
    std::vector<FreeSlots> free(parts);
    std::vector<RecordingCanvas> canvases(parts);
    for (size_t part = parts; part-- > 0;) {
        walked.Live += WalkPoolPart(*walked.State, values, bounds[part], bounds[part + 1],
                                    canvases[part], free[part]);
    }
    walked.Live += LaunchIntoFreeSlots(*walked.State, values, walked.Random, free);
    for (const RecordingCanvas& canvas : canvases) {
        walked.Canvas.Draws.insert(walked.Canvas.Draws.end(), canvas.Draws.begin(),
                                   canvas.Draws.end());
    }
}

bool SameDraws(const std::vector<DrawCall>& a, const std::vector<DrawCall>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const DrawCall& x, const DrawCall& y) {
                          return x.DestRect == y.DestRect && x.PatternIndex == y.PatternIndex &&
                                 x.Alpha == y.Alpha;
                      });
}

// Field by field (the padding is nobody's), bit for bit, so that the sign of a zero or a NaN
// counts too.
bool SamePool(const FountainState& a, const FountainState& b) {
    for (int slot = 0; slot < ParticleCount; ++slot) {
        const TParticle& x = a.Particles[slot];
        const TParticle& y = b.Particles[slot];
        const auto same = [](const auto& u, const auto& v) {
            return std::memcmp(&u, &v, sizeof u) == 0;
        };
        if (!same(x.X, y.X) || !same(x.Y, y.Y) || !same(x.VX, y.VX) || !same(x.VY, y.VY) ||
            !same(x.Size, y.Size) || x.Red != y.Red || x.Green != y.Green || x.Blue != y.Blue ||
            x.Style != y.Style || x.Alive != y.Alive) {
            return false;
        }
    }
    return true;
}

class WalkParts : public testing::TestWithParam<SimdLevel> {};

TEST_P(WalkParts, GiveThePoolRecordsAndLaunchesOfOneWalk) {
    if (!UseLevel(GetParam())) {
        GTEST_SKIP() << "this processor lacks the level";
    }
    const Pool pools[] = {
        {"full", {}, {17, 4000}},
        // The first free slots each in another part, one retiring before them: the launches go
        // to the free slots only, lowest first, across the parts.
        {"free slots across parts", {130, 131, 2060, 7999, 7000}, {3, 129}},
        {"free slots in one part", {5, 6, 7, 9, 11}, {4}},
        {"nearly empty", {}, {1, 2, 299}, false},
    };
    const std::vector<std::vector<int>> partSizes = {{128}, {4, 124, 2000, 36}, {ParticleCount}};
    Settings values;
    values.SpriteStyle = 3; // the generator drawn three times a launch
    for (const Pool& pool : pools) {
        Walked whole;
        Fill(whole, pool);
        whole.Live = WalkPool(*whole.State, values, whole.Random, whole.Canvas);
        for (const std::vector<int>& sizes : partSizes) {
            Walked parts;
            Fill(parts, pool);
            WalkInParts(parts, values, sizes);
            const std::string where =
                std::string(pool.Name) + ", parts of " + std::to_string(sizes[0]) + "...";
            EXPECT_EQ(parts.Live, whole.Live) << where;
            EXPECT_EQ(parts.State->SpawnBudget, whole.State->SpawnBudget) << where;
            EXPECT_EQ(parts.Random.State, whole.Random.State) << where;
            EXPECT_TRUE(SameDraws(parts.Canvas.Draws, whole.Canvas.Draws)) << where;
            EXPECT_TRUE(SamePool(*parts.State, *whole.State)) << where;
        }
    }
    UseChosenLevel();
}

INSTANTIATE_TEST_SUITE_P(Levels, WalkParts, testing::ValuesIn(ListedLevels(true)), LevelTestName);

} // namespace
