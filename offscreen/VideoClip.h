#pragma once

// VideoClip: a span of the song (--start, --duration), and the fade at its ends.

#include "offscreen/FrameRate.h"

#include <cstdint>
#include <string_view>

// The first frame of a clip that starts `seconds` into the song: the first whose picture is shown
// at or after that time (frame k is shown from (k - 1) / fps on).
int64_t ClipFirstFrame(double seconds, FrameRate rate);
// The frames of `seconds` at `rate`, rounded down.
int64_t FramesIn(double seconds, FrameRate rate);

// The brightness of the clip's picture `index` (0 to count - 1) of 256, rising over the first
// `fadeFrames` and falling over the last; 256 without a fade.
int32_t FadeBrightness(int64_t index, int64_t count, int64_t fadeFrames);

// The sound's sample frames at `sampleRate` that `pictures` frames at `rate` last, rounded down.
int64_t SoundFramesOf(int64_t pictures, FrameRate rate, int32_t sampleRate);

struct Audio;

// The sound of a clip: `song` from the start of picture `firstFrame` (shown from (firstFrame - 1)
// / rate on) to its end, faded in over the first `fadeFrames` pictures' time and out over the
// last ones' (of `frames`), linearly per sample.
Audio ClipAudio(const Audio& song, int64_t firstFrame, int64_t frames, int64_t fadeFrames,
                FrameRate rate);
