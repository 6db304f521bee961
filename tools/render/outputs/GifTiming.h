#pragma once

// GifTiming: which frames a GIF shows, and for how long.

#include "offscreen/FrameRate.h"

#include <cstdint>
#include <optional>

// Which frames of a run become pictures of the GIF, and for how long each is shown, so that the
// GIF keeps real time. A GIF counts in whole centiseconds and browsers show anything shorter than
// two as a tenth of a second, so each picture lasts at least two: a picture starts at its frame's
// tick in centiseconds, a frame that would start less than two after the last picture is left
// out (and so is one that would leave less than two before the end), and each picture lasts until
// the next one starts, the last until the tick of frame last + every. The delays add up to the
// run's length in real time.
class GifTiming {
  public:
    // Candidates are the frames every, 2 × every, ... up to `lastFrame`.
    GifTiming(FrameRate rate, int64_t every, int64_t lastFrame);

    // For a candidate frame, in increasing order: its delay in centiseconds if it is a picture.
    std::optional<int32_t> Delay(int64_t frame);

    // How many pictures the whole run gives.
    int64_t PictureCount() const;

  private:
    int64_t StartOf(int64_t frame) const;
    int64_t NextPicture(int64_t frame) const;

    FrameRate rate_;
    int64_t every_;
    int64_t last_;
    int64_t next_ = 0; // the next candidate that starts a picture; 0 before the first
};
