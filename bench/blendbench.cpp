// blendbench [seconds per case]: reference against the fast kernels on the realistic and the
// worst frame, per format, with the speed-up of each kernel level over the reference.
#include "bench/BlendFrames.h"

#include "drawing/BlendRect.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Nanoseconds per frame, the best of several timed runs.
double TimeFrame(BlendScene& scene, const BlendFrame& frame, double seconds) {
    using Clock = std::chrono::steady_clock;
    double best = 1e300;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    // Testing the deadline after the run means even a zero budget gives one measurement.
    do {
        const Clock::time_point start = Clock::now();
        int32_t frames = 0;
        Clock::time_point now;
        // Whole frames are drawn until 50 ms have passed, so clock overhead and granularity spread
        // over many draws: 120 frames in 60 ms count as 500,000 ns each.
        do {
            scene.Draw(frame);
            ++frames;
            now = Clock::now();
        } while (now - start < std::chrono::milliseconds(50));
        best =
            std::min(best, std::chrono::duration<double, std::nano>(now - start).count() / frames);
    } while (Clock::now() < end);
    return best;
}

} // namespace

int main(int argc, char** argv) {
    // atof turns text that is not a number into 0, which leaves a single run per case.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const std::pair<const char*, BlendFrame> frames[] = {
        {"realistic", MakeBlendFrame(800, 4, 21, 1)}, {"worst", MakeBlendFrame(8000, 21, 21, 2)}};
    const auto& formats = BlendFormats;
    const std::vector<BlendLevel> levels = BlendLevels();
    std::printf("%-10s %-9s %-9s %12s %10s %8s\n", "frame", "format", "level", "us/frame",
                "ns/pixel", "speed-up");
    for (const auto& [frameName, frame] : frames) {
        for (const auto& [formatName, format] : formats) {
            double reference = 0;
            for (const BlendLevel level : levels) {
                // The reference comes first in the list and is accepted on every processor, so its
                // time is set before a later level divides by it.
                if (!UseBlendLevel(level)) {
                    continue;
                }
                // A new scene for each level keeps it from starting on pixels the previous level
                // has already added up.
                BlendScene scene(format);
                const double ns = TimeFrame(scene, frame, seconds);
                if (!level) {
                    reference = ns;
                }
                // The reference row shows 1.0x; a level taking 300 us against 900 us shows 3.0x.
                std::printf("%-10s %-9s %-9s %12.1f %10.3f %7.1fx\n", frameName, formatName,
                            BlendLevelName(level), ns / 1000,
                            ns / static_cast<double>(frame.Pixels), reference / ns);
            }
        }
    }
    return 0;
}
