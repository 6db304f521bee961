// VideoClip: the times of a clip and its fade.

#include "offscreen/VideoClip.h"

#include "audio/Audio.h"

#include <algorithm>
#include <cmath>

int64_t ClipFirstFrame(double seconds, FrameRate rate) {
    // The tolerance keeps 10 s at 29.97 (299.7 frames) or 0.7 × 10 from rounding the wrong way.
    return static_cast<int64_t>(std::ceil(seconds * rate.PerSecond() - 1e-9)) + 1;
}

int64_t FramesIn(double seconds, FrameRate rate) {
    return static_cast<int64_t>(std::floor(seconds * rate.PerSecond() + 1e-9));
}

int32_t FadeBrightness(int64_t index, int64_t count, int64_t fadeFrames) {
    if (fadeFrames <= 0) {
        return 256;
    }
    // Picture index i of a fade of F frames is at (i + 1) / (F + 1): never quite black, so that
    // the first and last pictures still show the fountain.
    const int64_t fromEnd = std::min(index, count - 1 - index);
    if (fromEnd >= fadeFrames) {
        return 256;
    }
    return static_cast<int32_t>((fromEnd + 1) * 256 / (fadeFrames + 1));
}

int64_t SoundFramesOf(int64_t pictures, FrameRate rate, int32_t sampleRate) {
    return pictures * rate.Denominator * sampleRate / rate.Numerator;
}

Audio ClipAudio(const Audio& song, int64_t firstFrame, int64_t frames, int64_t fadeFrames,
                FrameRate rate) {
    Audio clip;
    clip.SampleRate = song.SampleRate;
    clip.Channels = song.Channels;
    if (song.Channels <= 0) {
        return clip;
    }
    const auto samplesAt = [&](int64_t pictures) {
        return SoundFramesOf(pictures, rate, song.SampleRate);
    };
    const auto total = static_cast<int64_t>(song.FrameCount());
    const int64_t begin = std::min(total, samplesAt(firstFrame - 1));
    const int64_t end = std::min(total, begin + samplesAt(frames));
    clip.Samples.assign(song.Samples.begin() + begin * song.Channels,
                        song.Samples.begin() + end * song.Channels);
    const int64_t fade = samplesAt(fadeFrames), length = samplesAt(frames);
    if (fade <= 0) {
        return clip;
    }
    for (int64_t s = 0; s < end - begin; ++s) {
        const int64_t level = std::min({s + 1, length - s, fade + 1});
        if (level > fade) {
            continue;
        }
        for (int c = 0; c < clip.Channels; ++c) {
            int16_t& sample = clip.Samples[static_cast<size_t>(s * clip.Channels + c)];
            sample = static_cast<int16_t>(sample * level / (fade + 1));
        }
    }
    return clip;
}
