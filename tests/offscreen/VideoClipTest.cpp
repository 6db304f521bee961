// A clip's times, its fade and its sound.

#include "offscreen/VideoClip.h"

#include "audio/Audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(VideoClip, FadesRiseAndFallOverTheirFramesAndNeverReachBlack) {
    EXPECT_EQ(FadeBrightness(0, 100, 0), 256);
    const int64_t count = 20, fade = 3;
    const std::vector<int32_t> expected = {64, 128, 192, 256};
    for (int64_t i = 0; i < count; ++i) {
        const int64_t fromEnd = std::min(i, count - 1 - i);
        EXPECT_EQ(FadeBrightness(i, count, fade), expected[std::min<int64_t>(fromEnd, 3)]) << i;
    }
}

TEST(VideoClip, TheSoundStartsWithTheClipsFirstPictureAndFades) {
    Audio song;
    song.SampleRate = 1000;
    song.Channels = 2;
    for (int i = 0; i < 10000; ++i) {
        song.Samples.push_back(static_cast<int16_t>(i));
        song.Samples.push_back(static_cast<int16_t>(-i));
    }
    // At 10 frames per second, picture 31 is shown from 3 s on: sample 3000.
    const Audio clip = ClipAudio(song, 31, 20, 0, FrameRate(10));
    ASSERT_EQ(clip.FrameCount(), 2000u);
    EXPECT_EQ(clip.Samples[0], 3000);
    EXPECT_EQ(clip.Samples[1], -3000);
    EXPECT_EQ(clip.Samples.back(), -4999);
    // Past the song's end it holds what there is.
    EXPECT_EQ(ClipAudio(song, 91, 20, 0, FrameRate(10)).FrameCount(), 1000u);

    // A fade of 2 pictures (200 samples) at each end: from about nothing up to the sound itself.
    const Audio faded = ClipAudio(song, 31, 20, 2, FrameRate(10));
    ASSERT_EQ(faded.FrameCount(), 2000u);
    EXPECT_EQ(faded.Samples[0], 3000 * 1 / 201);
    EXPECT_EQ(faded.Samples[2 * 100], 3100 * 101 / 201);
    EXPECT_EQ(faded.Samples[2 * 1000], 4000);
    EXPECT_EQ(faded.Samples[2 * 1999 + 1], -4999 * 1 / 201);
}

} // namespace
