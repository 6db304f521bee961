// HeldAudioSource and the looped reads of any source.

#include "audio/SampleSource.h"

#include <algorithm>
#include <cstring>

// Copies runs of interleaved frames out of memory, and builds looped reads on the plain Read of
// any source. The looped read splits a request wherever the music ends, so each Read it issues
// stays inside the music.
bool HeldAudioSource::Read(uint64_t first, size_t count, int16_t* out) {
    const uint64_t frames = FrameCount();
    if (first > frames || count > frames - first) {
        return false;
    }
    const size_t channels = static_cast<size_t>(audio_.Channels);
    std::memcpy(out, audio_.Samples.data() + first * channels, count * channels * sizeof(int16_t));
    return true;
}

bool ReadLooped(SampleSource& source, int64_t first, size_t count, int16_t* out) {
    const int64_t frames = static_cast<int64_t>(source.FrameCount());
    const size_t channels = static_cast<size_t>(source.Channels());
    int64_t frame = frames > 0 ? first % frames : 0;
    if (frame < 0) {
        frame += frames;
    }
    // With 100 frames, first -5 and count 110, frame starts at 95 and the runs are 5, 100 and 5
    // frames long.
    for (size_t done = 0; done < count;) {
        // Up to the end of the music, then again from its start.
        const size_t run = frames > 0 ? static_cast<size_t>(std::min<uint64_t>(
                                            count - done, static_cast<uint64_t>(frames - frame)))
                                      : 0;
        if (run == 0 || !source.Read(static_cast<uint64_t>(frame), run, out + done * channels)) {
            // The whole of out is cleared, including runs already copied, so a failure leaves no
            // partial music.
            std::fill(out, out + count * channels, int16_t{0});
            return false;
        }
        done += run;
        frame = 0;
    }
    return true;
}
