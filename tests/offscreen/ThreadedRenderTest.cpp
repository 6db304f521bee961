// Drawing frames on threads gives the pictures and the trace of one thread, to the byte.

#include "offscreen/Renderer.h"
#include "audio/Tune.h"
#include "offscreen/TraceLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> Picture(const SoftwareSurface& surface) {
    const SurfaceView& view = surface.View();
    const size_t rowBytes =
        static_cast<size_t>(view.Width) * static_cast<size_t>(view.BitCount / 8);
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < view.Height; ++y) {
        const uint8_t* row = PixelAddress(view, 0, y);
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    return bytes;
}

struct ThreadedRun {
    std::vector<int64_t> Looked; // the frames whose pictures came, in the order they came
    std::vector<std::vector<uint8_t>> Pictures;
    std::vector<std::string> Trace;
    std::vector<uint8_t> Last; // the canvas's picture after the last frame
};

// From `lookFrom` on, every third frame's picture comes later, every seventh's at once (the thread
// that walks draws it); the others are drawn while the next ones walk and looked at by no one.
ThreadedRun RunFrames(int32_t threads, int32_t walkers, PixelFormat format,
                      const Settings& settings, int frames, int lookFrom) {
    static const Audio tune = SynthesizeTune();
    Renderer renderer(tune, settings, 3, 60, format, threads, walkers);
    ThreadedRun run;
    const Renderer::PresentListener look = [&](int64_t frame, const SoftwareSurface& surface) {
        run.Looked.push_back(frame);
        run.Pictures.push_back(Picture(surface));
    };
    renderer.SetPictureListener(look);
    for (int k = 1; k <= frames; ++k) {
        const bool looking = k >= lookFrom;
        const FrameRecord record = looking && k % 7 == 0 ? renderer.RenderFrame(look)
                                                         : renderer.RunFrame(looking && k % 3 == 0);
        run.Trace.push_back(TraceLine(record));
    }
    renderer.Flush();
    run.Last = Picture(renderer.Canvas().Surface());
    return run;
}

TEST(ThreadedRender, EveryThreadCountGivesTheSameBytes) {
    Settings fullPool;
    fullPool.SizeDecay = 0.05; // several thousand particles live, all over the surface
    fullPool.SpriteStyle = 3;
    Settings growing;
    growing.SizeDecay = -0.5; // particles wider than the largest block take the general path
    const struct {
        const char* Name;
        PixelFormat Format;
        const Settings& Values;
        int Frames;
        int LookFrom;
    } cases[] = {
        // The pool filling from its lowest slots: nearly empty, the launches in the first part.
        {"xrgb8888 filling", PixelFormat::Xrgb8888, fullPool, 300, 1},
        {"rgb565 filling", PixelFormat::Rgb565, fullPool, 120, 1},
        {"xrgb8888 growing", PixelFormat::Xrgb8888, growing, 150, 1},
        // Frames until the launches have passed through every part and thousands live.
        {"xrgb8888 full pool", PixelFormat::Xrgb8888, fullPool, 2800, 2700},
    };
    for (const auto& c : cases) {
        const ThreadedRun one = RunFrames(1, 0, c.Format, c.Values, c.Frames, c.LookFrom);
        // The walk on the calling thread alone, and shared with up to 14 more.
        for (const auto& [threads, walkers] :
             {std::pair{2, 0}, {3, 0}, {8, 0}, {15, 0}, {2, 1}, {3, 2}, {8, 7}, {2, 14}}) {
            const ThreadedRun threaded =
                RunFrames(threads, walkers, c.Format, c.Values, c.Frames, c.LookFrom);
            const std::string where = std::string(c.Name) + ", " + std::to_string(threads) +
                                      " threads, " + std::to_string(walkers) + " walking";
            EXPECT_EQ(threaded.Trace, one.Trace) << where;
            EXPECT_EQ(threaded.Looked, one.Looked) << where;
            EXPECT_TRUE(threaded.Pictures == one.Pictures) << where;
            EXPECT_TRUE(threaded.Last == one.Last) << where;
        }
    }
}

// Passes drawn one by one go with the frame's particles, whatever their pattern index.
TEST(ThreadedRender, PassesGiveTheSamePicturesAsOnOneThread) {
    const auto draw = [](int32_t threads) {
        SoftwareCanvas canvas(PixelFormat::Xrgb8888);
        canvas.DrawOnThreads(threads);
        std::vector<std::vector<uint8_t>> pictures;
        canvas.SetPictureListener(
            [&](int64_t, const SoftwareSurface& surface) { pictures.push_back(Picture(surface)); });
        for (int32_t frame = 0; frame < 12; ++frame) {
            for (const int32_t pattern : {frame, -1 - frame, 3 * frame + 2, INT32_MIN, INT32_MAX}) {
                canvas.DrawAdditive(
                    TRect{frame * 9, 280 - frame * 20, frame * 9 + 24, 304 - frame * 20}, pattern,
                    40 + 17 * frame);
            }
            const ParticlePasses particle{
                TRect{200, frame * 10, 216, frame * 10 + 16}, frame % 4, {90, 160, 250}, 5};
            canvas.DrawParticles(std::span<const ParticlePasses>(&particle, 1));
            canvas.LookAtNextPresent(frame);
            canvas.Present();
            canvas.Clear();
        }
        canvas.Flush();
        return pictures;
    };
    const std::vector<std::vector<uint8_t>> one = draw(1);
    ASSERT_EQ(one.size(), 12u);
    EXPECT_TRUE(draw(3) == one);
}

// The frames go to the threads, but for a timed stretch on the calling thread now and then; it
// keeps them only where it was clearly faster, and until the next comparison.
TEST(ThreadsOrCaller, TheCallingThreadKeepsTheFramesOnlyWhereClearlyFaster) {
    using Clock = ThreadsOrCaller::Clock;
    using Us = std::chrono::microseconds;
    constexpr int32_t Settle = ThreadsOrCaller::SettleFrames;
    constexpr int32_t Timed = ThreadsOrCaller::TimedFrames;
    // Each frame's answer, for frames that take `threads` on the threads and `caller` else.
    const auto run = [](Us threads, Us caller, int32_t frames) {
        ThreadsOrCaller choice;
        Clock::time_point now{};
        bool onThreads = true;
        std::string answers;
        for (int32_t frame = 0; frame < frames; ++frame) {
            now += onThreads ? threads : caller;
            onThreads = choice.Next(now);
            answers += onThreads ? 'T' : 'C';
        }
        return answers;
    };
    const std::string probe = std::string(Settle + Timed - 1, 'T') + std::string(Timed + 1, 'C');
    const struct {
        Us Threads, Caller;
        char Kept;
    } cases[] = {
        {Us(30), Us(90), 'T'},  // threads three times as fast
        {Us(100), Us(95), 'T'}, // the caller only a little faster: noise, say
        {Us(100), Us(80), 'C'}, // a busy machine: the caller clearly faster
    };
    for (const auto& c : cases) {
        const int32_t kept =
            c.Kept == 'T' ? ThreadsOrCaller::KeptThreadsFrames : ThreadsOrCaller::KeptCallerFrames;
        const int32_t cycle = Settle + 2 * Timed + kept;
        const std::string answers = run(c.Threads, c.Caller, 2 * cycle);
        const std::string expected = probe + std::string(kept, c.Kept) + 'T';
        EXPECT_EQ(answers.substr(0, expected.size()), expected) << c.Threads.count();
        // And so again in the next cycle, from the frame after the last one kept.
        EXPECT_EQ(answers.substr(cycle, probe.size() + 1), 'T' + probe) << c.Threads.count();
    }
}

// Where the threads are many times slower (a machine busy with other work), the looks at them
// must not cost more than the calling thread saves: each look lost by far ends once the threads
// have settled, and the calling thread keeps the frames twice as long each time, up to a limit.
// Once the load passes, the next look is a whole one again and gives the frames back to the
// threads.
TEST(ThreadsOrCaller, OnABusyMachineTheLooksAtTheThreadsGetShortAndRare) {
    using Clock = ThreadsOrCaller::Clock;
    using Us = std::chrono::microseconds;
    constexpr int32_t Settle = ThreadsOrCaller::SettleFrames;
    constexpr int32_t Timed = ThreadsOrCaller::TimedFrames;
    ThreadsOrCaller choice;
    Clock::time_point now{};
    bool onThreads = true;
    std::string answers;
    const auto frame = [&](Us threads, Us caller) {
        now += onThreads ? threads : caller;
        onThreads = choice.Next(now);
        answers += onThreads ? 'T' : 'C';
    };
    // Each look (frames of a millisecond on the threads) is timed on the frames it had once it
    // passed MostLook, against as many on the calling thread.
    const int32_t looked = static_cast<int32_t>(Us(ThreadsOrCaller::MostLook).count() / 1000) + 1;
    std::string expected;
    for (int32_t kept = ThreadsOrCaller::KeptCallerFrames;
         kept <= ThreadsOrCaller::MostKeptCallerFrames; kept *= 2) {
        expected += std::string(looked, 'T') + std::string(Timed + 1 + kept, 'C');
    }
    expected += std::string(looked, 'T') +
                std::string(Timed + 1 + ThreadsOrCaller::MostKeptCallerFrames, 'C');
    while (answers.size() < expected.size()) {
        frame(Us(1000), Us(100));
    }
    EXPECT_EQ(answers, expected);
    // The load passes: the threads, three times as fast, get the frames after a whole look.
    answers.clear();
    for (int32_t k = 0; k < Settle + 2 * Timed + 2; ++k) {
        frame(Us(30), Us(90));
    }
    // (The first answer ends the last stretch on the calling thread.)
    EXPECT_EQ(answers, std::string(Settle + Timed, 'T') + std::string(Timed + 1, 'C') + 'T');

    // A run's first frames, with few particles, cost the calling thread little: it wins the first
    // look. The next one is judged by what its frames cost at the end of its stretch, when the
    // pool has grown, so the threads get the frames back instead of losing every look after.
    choice = ThreadsOrCaller();
    onThreads = true;
    answers.clear();
    const std::string look = std::string(Settle + Timed - 1, 'T') + std::string(Timed + 1, 'C');
    const std::string won = look + std::string(ThreadsOrCaller::KeptCallerFrames, 'C') + 'T';
    while (answers.size() < won.size() + look.size() + 1) {
        const bool fewParticles = answers.size() < Settle + 2 * Timed;
        frame(fewParticles ? Us(100) : Us(30), fewParticles ? Us(10) : Us(90));
    }
    EXPECT_EQ(answers, won + look + 'T');

    // Load that comes while the threads keep the frames: within a stretch, the calling thread
    // is timed against them and keeps the frames.
    answers.clear();
    for (int32_t k = 0; k < 2 * Timed + ThreadsOrCaller::KeptCallerFrames; ++k) {
        frame(Us(1000), Us(100));
    }
    EXPECT_LE(answers.find('C'), static_cast<size_t>(Timed));
    EXPECT_NE(answers.find(std::string(Timed + ThreadsOrCaller::KeptCallerFrames, 'C')),
              std::string::npos)
        << answers;
}

TEST(ThreadedRender, FormatsWithoutKernelsAndOneThreadDrawOnTheCallingThread) {
    static const Audio tune = SynthesizeTune();
    EXPECT_EQ(Renderer(tune, Settings{}, 1, 60, PixelFormat::Pal8, 4).DrawingThreads(), 1);
    EXPECT_EQ(Renderer(tune, Settings{}, 1, 60, PixelFormat::Xrgb8888, 1).DrawingThreads(), 1);
}

} // namespace
