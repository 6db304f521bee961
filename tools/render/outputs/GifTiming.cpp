// GifTiming: which frames a GIF shows and their delays, keeping real time.

#include "tools/render/outputs/GifTiming.h"

#include <algorithm>

namespace {

constexpr int64_t ShortestDelay = 2;
constexpr int64_t LongestDelay = 65535;

} // namespace

GifTiming::GifTiming(FrameRate rate, int64_t every, int64_t lastFrame)
    : rate_(rate), every_(every), last_(lastFrame - lastFrame % every) {}

int64_t GifTiming::StartOf(int64_t frame) const {
    return FrameTick(frame, rate_) / 10;
}

// The first candidate after `frame` that starts at least two centiseconds after it and at least
// two before the end, or one past the last candidate.
int64_t GifTiming::NextPicture(int64_t frame) const {
    const int64_t earliest = StartOf(frame) + ShortestDelay;
    const int64_t latest = StartOf(last_ + every_) - ShortestDelay;
    int64_t next = frame + every_;
    while (next <= last_ && (StartOf(next) < earliest || StartOf(next) > latest)) {
        next += every_;
    }
    return std::min(next, last_ + every_);
}

std::optional<int32_t> GifTiming::Delay(int64_t frame) {
    if (next_ == 0) {
        next_ = every_;
    }
    if (frame != next_ || frame > last_) {
        return std::nullopt;
    }
    next_ = NextPicture(frame);
    const int64_t delay = StartOf(next_) - StartOf(frame);
    return static_cast<int32_t>(std::clamp(delay, ShortestDelay, LongestDelay));
}

int64_t GifTiming::PictureCount() const {
    int64_t count = 0;
    for (int64_t frame = every_; frame <= last_; frame = NextPicture(frame)) {
        ++count;
    }
    return count;
}
