// FrameDrawing: a ring of frames, each drawn whole by whichever worker takes it, with hand-offs
// that spin briefly before they sleep (a condition variable per frame costs tens of microseconds,
// a good part of what a frame takes to draw) where every thread has a processor of its own, and
// sleep at once where they share (a spinning thread would take the processor from the one it
// waits for).

#include "offscreen/FrameDrawing.h"

#include "processor/ProcessorCount.h"

#if defined(GLOWMOTE_RENDER_THREADS)

#include "fountain/ParticlePool.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

void PauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// How long a thread with a processor of its own spins before it sleeps: longer than a frame's
// round among the drawing threads, so that they do not sleep between frames (at 50 microseconds
// they did, from about eight threads on, and every frame paid a wake-up: 8 processors, 33
// microseconds a frame against 21 at 200).
constexpr int SpinMicroseconds = 200;

// A counter that only grows, and waiting for it to reach a value: spinning for a short while,
// then sleeping until the next Publish.
class Sequence {
  public:
    uint64_t Value() const { return value_.load(std::memory_order_acquire); }
    void Publish(uint64_t value) {
        value_.store(value, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) != 0) {
            value_.notify_all();
        }
    }
    // Returns the value once it is at least `wanted`, spinning first only with `spin`.
    uint64_t WaitFor(uint64_t wanted, bool spin) {
        uint64_t now = Value();
        if (now >= wanted) {
            return now;
        }
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::microseconds(SpinMicroseconds);
        for (int round = 0; spin && now < wanted; ++round) {
            PauseBriefly();
            now = Value();
            if ((round & 63) == 63 && std::chrono::steady_clock::now() > until) {
                break;
            }
        }
        while (now < wanted) {
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            now = value_.load(std::memory_order_seq_cst);
            if (now < wanted) {
                value_.wait(now, std::memory_order_seq_cst);
            }
            sleepers_.fetch_sub(1, std::memory_order_seq_cst);
            now = Value();
        }
        return now;
    }

  private:
    alignas(64) std::atomic<uint64_t> value_{0};
    std::atomic<int32_t> sleepers_{0};
};

// One surface and the frame it holds. Frame f goes into slot f % slots, in the slot's round
// f / slots: the frame is ready to draw once `Ended` passes the round, and drawn once `Drawn` does.
// Each counter has one waiter at most, so a hand-off wakes only the thread it is for.
struct Slot {
    Slot(int32_t width, int32_t height, PixelFormat format, size_t walkers)
        : Surface(width, height, format), Walked(walkers) {}
    SoftwareSurface Surface;
    std::vector<ParticlePasses> Particles;
    // The records each walking thread wrote for the frame ([0] the calling thread's).
    std::vector<std::vector<ParticlePasses>> Walked;
    bool DrawnByCaller = false;
    bool Owed = false; // its picture goes to `deliver` once drawn
    int64_t Tag = 0;
    int32_t DrawnTop = 0; // the rows the last frame drew in, cleared before the next one
    int32_t DrawnBottom = 0;
    Sequence Ended;
    Sequence Drawn;
};

// A walking thread's records of a frame, appended to its list in the frame's slot.
class RecordList final : public FountainCanvas {
  public:
    void DrawPasses(std::span<const AdditivePass> passes) override {
        for (const AdditivePass& pass : passes) {
            Records->push_back(ParticleOfOnePass(pass));
        }
    }
    void DrawParticles(std::span<const ParticlePasses> particles) override {
        Records->insert(Records->end(), particles.begin(), particles.end());
    }
    void Present() override {}
    void Clear() override {}

    std::vector<ParticlePasses>* Records = nullptr;
};

// A part of a frame's walk, each walking thread's own, on a cache line of its own.
struct alignas(64) WalkShare {
    RecordList Sink;
    int32_t Live = 0;                 // after the part's walk
    std::atomic<uint64_t> Claimed{0}; // the last walk whose part a thread took
    Sequence Done;                    // the last walk whose part is walked
};

// Each walking thread takes the same part of the pool every frame, so that its particles stay in
// its processor's cache (smaller parts taken in turn as threads came free moved them between
// processors, and measured slower).
constexpr int32_t PoolGroups = ParticleCount / PartAlignment;
static_assert(ParticleCount % PartAlignment == 0);

class ThreadedFrames final : public FrameDrawing {
  public:
    ThreadedFrames(int32_t threads, int32_t walkers, int32_t width, int32_t height,
                   PixelFormat format, const ParticleRowSource& source, Deliver deliver)
        : source_(source), deliver_(std::move(deliver)),
          spin_(threads + walkers < AvailableProcessors()), walkers_(walkers),
          shares_(static_cast<size_t>(walkers) + 1), freeSlots_(shares_.size()) {
        // Two surfaces more than workers: the walk can run a frame or two ahead of the slowest.
        const size_t slots = static_cast<size_t>(threads) + 2;
        for (size_t k = 0; k < slots; ++k) {
            slots_.push_back(std::make_unique<Slot>(width, height, format, shares_.size()));
            slots_.back()->Particles.reserve(1024);
        }
        for (int32_t k = 0; k < threads; ++k) {
            workers_.emplace_back([this] { Work(); });
        }
        for (int32_t k = 1; k <= walkers; ++k) {
            workers_.emplace_back([this, k] { HelpWalk(k); });
        }
    }
    ~ThreadedFrames() override {
        WaitForAll(); // the pictures still owed are dropped
        stopping_.store(true, std::memory_order_seq_cst);
        for (const std::unique_ptr<Slot>& slot : slots_) {
            slot->Ended.Publish(UINT64_MAX);
        }
        walkStarted_.Publish(UINT64_MAX);
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }

    bool WalksOnThreads() const override { return walkers_ > 0; }

    // The pool's parts shared among the walking threads, this one among them, each writing its
    // records into its own list of the frame's slot; then the launches, here.
    int32_t WalkPool(FountainState& state, const Settings& settings, RandomGenerator& random,
                     FountainCanvas&) override {
        walkSlot_ = &Open();
        walkState_ = &state;
        walkSettings_ = &settings;
        const uint64_t walk = ++walks_;
        walkStarted_.Publish(walk);
        WalkPart(0, walk);
        // A walking thread that has not come to its part yet (waiting for a processor, say)
        // leaves it to this one rather than hold the frame up.
        for (size_t part = 1; part < shares_.size(); ++part) {
            if (Claim(part, walk)) {
                WalkPart(part, walk);
            }
        }
        for (size_t part = 1; part < shares_.size(); ++part) {
            shares_[part].Done.WaitFor(walk, spin_);
        }
        int32_t live = 0;
        for (const WalkShare& share : shares_) {
            live += share.Live;
        }
        return live + LaunchIntoFreeSlots(state, settings, random, freeSlots_);
    }

    void Draw(std::span<const ParticlePasses> particles) override {
        Slot& slot = Open();
        slot.Particles.insert(slot.Particles.end(), particles.begin(), particles.end());
    }

    const SoftwareSurface* EndFrame(Show show, int64_t tag) override {
        Slot& slot = Open();
        open_ = false;
        slot.DrawnByCaller = show == Show::Now;
        slot.Owed = show == Show::Later && deliver_;
        slot.Tag = tag;
        if (slot.DrawnByCaller) {
            // Drawing it here saves waking a worker and waiting for it.
            DrawFrame(slot);
        }
        slot.Ended.Publish(frames_ / slots_.size() + 1);
        ++frames_;
        HandOver(frames_, false);
        return slot.DrawnByCaller ? &slot.Surface : nullptr;
    }

    void Flush() override {
        HandOver(frames_, true);
        WaitForAll();
    }

  private:
    Slot& SlotOf(uint64_t frame) const { return *slots_[frame % slots_.size()]; }
    uint64_t RoundOf(uint64_t frame) const { return frame / slots_.size(); }

    void WaitForAll() {
        const uint64_t slots = slots_.size();
        for (uint64_t frame = frames_ > slots ? frames_ - slots : 0; frame < frames_; ++frame) {
            SlotOf(frame).Drawn.WaitFor(RoundOf(frame) + 1, spin_);
        }
    }

    // Hands the owed pictures of the frames before `end` over in order: with `wait`, all of
    // them; else those drawn already, up to the first that is not.
    void HandOver(uint64_t end, bool wait) {
        for (; delivered_ < end; ++delivered_) {
            Slot& slot = SlotOf(delivered_);
            if (!slot.Owed) {
                continue;
            }
            if (!wait && slot.Drawn.Value() < RoundOf(delivered_) + 1) {
                return;
            }
            slot.Drawn.WaitFor(RoundOf(delivered_) + 1, spin_);
            slot.Owed = false;
            deliver_(slot.Tag, slot.Surface);
        }
    }

    // The slot of the frame being made, once the frame it held before is drawn and delivered.
    Slot& Open() {
        Slot& slot = SlotOf(frames_);
        if (!open_) {
            if (frames_ >= slots_.size()) {
                HandOver(frames_ - slots_.size() + 1, true);
            }
            slot.Drawn.WaitFor(RoundOf(frames_), spin_);
            slot.Particles.clear();
            for (std::vector<ParticlePasses>& records : slot.Walked) {
                records.clear();
            }
            open_ = true;
        }
        return slot;
    }

    void DrawFrame(Slot& slot) const {
        const SurfaceView& view = slot.Surface.View();
        const size_t rowBytes =
            static_cast<size_t>(view.Width) * static_cast<size_t>(view.BitCount / 8);
        for (int32_t y = slot.DrawnTop; y < slot.DrawnBottom; ++y) {
            std::memset(PixelAddress(view, 0, y), 0, rowBytes);
        }
        // The adds of non-negative terms under saturation give the same bytes in any order, so
        // the walking threads' lists may be drawn one after another.
        int32_t top = view.Height;
        int32_t bottom = 0;
        const auto draw = [&](const std::vector<ParticlePasses>& particles) {
            DrawParticleRows(view, source_, particles, 0, view.Height);
            for (const ParticlePasses& particle : particles) {
                top = std::min(top, particle.DestRect.Top);
                bottom = std::max(bottom, particle.DestRect.Bottom);
            }
        };
        draw(slot.Particles);
        for (const std::vector<ParticlePasses>& records : slot.Walked) {
            draw(records);
        }
        slot.DrawnTop = std::clamp(top, 0, view.Height);
        slot.DrawnBottom = std::clamp(bottom, 0, view.Height);
    }

    // Takes the frames in turn with the other workers, each the next one no worker has taken.
    void Work() {
        const uint64_t slots = slots_.size();
        for (;;) {
            const uint64_t frame = taken_.fetch_add(1, std::memory_order_relaxed);
            Slot& slot = *slots_[frame % slots];
            slot.Ended.WaitFor(frame / slots + 1, spin_);
            if (stopping_.load(std::memory_order_seq_cst)) {
                return;
            }
            if (!slot.DrawnByCaller) {
                DrawFrame(slot);
            }
            slot.Drawn.Publish(frame / slots + 1);
        }
    }

    // Whether this thread takes the part in this walk (no other has).
    bool Claim(size_t part, uint64_t walk) {
        uint64_t before = walk - 1;
        return shares_[part].Claimed.compare_exchange_strong(before, walk,
                                                             std::memory_order_acq_rel);
    }

    void WalkPart(size_t part, uint64_t walk) {
        WalkShare& share = shares_[part];
        share.Sink.Records = &walkSlot_->Walked[part];
        const auto parts = static_cast<int64_t>(shares_.size());
        const auto index = static_cast<int64_t>(part);
        share.Live =
            WalkPoolPart(*walkState_, *walkSettings_,
                         static_cast<int32_t>(PoolGroups * index / parts * PartAlignment),
                         static_cast<int32_t>(PoolGroups * (index + 1) / parts * PartAlignment),
                         share.Sink, freeSlots_[part]);
        share.Done.Publish(walk);
    }

    void HelpWalk(int32_t thread) {
        // The walk relies on rounding to nearest, as the frame step has it on the calling thread.
        std::fenv_t environment;
        std::feholdexcept(&environment);
        std::fesetround(FE_TONEAREST);
        const auto part = static_cast<size_t>(thread);
        // A walk found already over (the calling thread took the part) is passed over.
        for (uint64_t walk = 0;;) {
            walk = walkStarted_.WaitFor(walk + 1, spin_);
            if (stopping_.load(std::memory_order_seq_cst)) {
                return;
            }
            if (Claim(part, walk)) {
                WalkPart(part, walk);
            }
        }
    }

    const ParticleRowSource source_;
    const Deliver deliver_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<std::thread> workers_;
    alignas(64) std::atomic<uint64_t> taken_{0};
    std::atomic<bool> stopping_{false};
    // A thread that spins while it waits keeps a processor from the others: only where every
    // thread has one of its own.
    const bool spin_;
    const int32_t walkers_;            // threads that walk beside the calling one
    std::vector<WalkShare> shares_;    // of each part, [0] the calling thread's
    std::vector<FreeSlots> freeSlots_; // of each part, in slot order
    // The walk: written by the calling thread before it is published in walkStarted_.
    Slot* walkSlot_ = nullptr;
    FountainState* walkState_ = nullptr;
    const Settings* walkSettings_ = nullptr;
    uint64_t walks_ = 0;
    Sequence walkStarted_;
    uint64_t frames_ = 0;    // the caller's: frames ended
    uint64_t delivered_ = 0; // frames before this owe nothing
    bool open_ = false;
};

} // namespace

std::unique_ptr<FrameDrawing> FrameDrawing::Create(int32_t threads, int32_t walkers, int32_t width,
                                                   int32_t height, PixelFormat format,
                                                   const ParticleRowSource& source,
                                                   Deliver deliver) {
    if (threads < 2) {
        return nullptr;
    }
    SoftwareSurface probe(1, 1, format);
    if (!CanDrawParticleRows(probe.View())) {
        return nullptr;
    }
    return std::make_unique<ThreadedFrames>(threads, std::max(walkers, 0), width, height, format,
                                            source, std::move(deliver));
}

// Measured with a full pool (bench/render-speed.sh's settings, 8000 frames, medians of seven
// interleaved runs under taskset on a quiet 15-core machine, with the particle kernels that draw
// a frame in about 51 microseconds on one thread), in microseconds a frame, d drawing and w
// walking threads beside the calling one:
//   2 processors: d1 51, d2 41, d3 34, d4 34, d5 32, d3 w1 34 (none spins: too few processors);
//   3 processors: d2 22.7 (spinning), d2 w1 25.7, d3 32, d4 29.5;
//   4 processors: d3 22.5, d2 22.8, d2 w1 22.4, d3 w1 28, d4 31;
//   5 processors: d3 w1 19.5, d2 w2 21.4, d3 21.6, d4 21.5;
//   6 processors: d3 w2 17.1, d3 w1 20.4, d4 w1 20.2, d4 21.8, d5 21.6;
//   8 processors: d4 w3 15.2, d4 w2 16.1, d5 w2 16.2, d3 w2 16.6, d5 20.9, d6 21.5;
//   15 processors: d5 w7 12.2, d5 w9 12.3, d6 w8 12.5, d7 w7 12.1, d5 w2 15.3, d7 21.
// So: on two processors four drawing threads, waiting by sleeping (more frames in flight cover
// the scheduler's delays); on three and four one fewer than the processors, each spinning on one
// of its own; from five every processor busy, about half of them drawing (at most five, which
// keep up with the walk) and the rest walking beside the calling thread.
int32_t DrawingThreadsForProcessors(int32_t processors) {
    if (processors <= 1) {
        return 1;
    }
    if (processors == 2) {
        return 4;
    }
    if (processors <= 4) {
        return processors - 1;
    }
    return std::min((processors + 1) / 2, 5);
}

int32_t DefaultDrawingThreads() {
    return DrawingThreadsForProcessors(AvailableProcessors());
}

// The walk's parts (see DrawingThreadsForProcessors for the figures): every processor left
// beside the drawing threads and the calling one, at most seven (more measured no faster). A
// part's thread that waits for a processor holds the walk up (the calling thread takes over only a
// part not yet begun), so on a machine busy with other work the frames go to the calling thread
// alone (ThreadsOrCaller).
int32_t WalkingThreadsForProcessors(int32_t processors, int32_t drawing) {
    return std::clamp(processors - 1 - drawing, 0, 7);
}

int32_t WalkingThreadsFor(int32_t drawing) {
    return WalkingThreadsForProcessors(AvailableProcessors(), drawing);
}

#else

std::unique_ptr<FrameDrawing> FrameDrawing::Create(int32_t, int32_t, int32_t, int32_t, PixelFormat,
                                                   const ParticleRowSource&, Deliver) {
    return nullptr;
}

int32_t DrawingThreadsForProcessors(int32_t) {
    return 1;
}

int32_t DefaultDrawingThreads() {
    return 1;
}

int32_t WalkingThreadsForProcessors(int32_t, int32_t) {
    return 0;
}

int32_t WalkingThreadsFor(int32_t) {
    return 0;
}

#endif

// The caller's first frame waits for the frames still on the threads, so its timing starts a
// frame late.
bool ThreadsOrCaller::CallerWins(bool byFar) {
    // Kept twice as long as the last time where the calling thread won that look too and this one
    // by far: a busy machine, not the small pool of a run's first frames, which grows.
    keptCaller_ =
        byFar && wonLast_ ? std::min(2 * keptCaller_, MostKeptCallerFrames) : KeptCallerFrames;
    wonLast_ = true;
    threads_ = false;
    phase_ = Phase::Keep;
    frames_ = 0;
    return false;
}

bool ThreadsOrCaller::Next(Clock::time_point now) {
    ++frames_;
    if (phase_ == Phase::Settle || phase_ == Phase::TimeThreads) {
        ++looked_;
        if (!begun_) { // the first frame of the run: the time starts here
            begun_ = true;
            lookStart_ = now;
            looked_ = 0;
        }
        const Clock::duration looking = now - lookStart_;
        // A look at the threads after the calling thread's stretch: lost by far already once it
        // has cost twice what the calling thread took for as many frames at the stretch's end.
        // Not judged before the threads have settled: the first frames wake them, and after a
        // long sleep the processors they wake on may take a while to come up to speed.
        if (callerFrame_ != Clock::duration::zero() && looked_ >= LookedBeforeJudged &&
            looking > 2 * looked_ * callerFrame_) {
            return CallerWins(true);
        }
        // A look that takes long is timed on the frames it had.
        if (looking > MostLook && looked_ > 0) {
            threadsTime_ = looking * TimedFrames / looked_;
            phase_ = Phase::TimeCaller;
            frames_ = 0;
            return false;
        }
    }
    switch (phase_) {
    case Phase::Settle:
        if (frames_ >= SettleFrames) {
            phase_ = Phase::TimeThreads;
            frames_ = 0;
            start_ = now;
        }
        return true;
    case Phase::TimeThreads:
        if (frames_ >= TimedFrames) {
            threadsTime_ = now - start_;
            phase_ = Phase::TimeCaller;
            frames_ = 0;
            return false;
        }
        return true;
    case Phase::TimeCaller:
        if (frames_ == 1) {
            start_ = now;
        } else if (frames_ > TimedFrames) {
            const Clock::duration callerTime = now - start_;
            // Clearly faster: a tenth, so that a noisy comparison keeps the threads.
            if (callerTime * 10 < threadsTime_ * 9) {
                return CallerWins(callerTime * 2 < threadsTime_);
            }
            wonLast_ = false;
            callerFrame_ = Clock::duration::zero();
            lostCallerFrame_ = callerTime / TimedFrames;
            threads_ = true;
            phase_ = Phase::Keep;
            frames_ = 0;
            start_ = now;
            return true;
        }
        return false;
    case Phase::Keep:
        if (!threads_ && frames_ == keptCaller_ - TimedFrames) {
            start_ = now;
        }
        // Load that comes while the threads keep the frames: once a stretch of them costs twice
        // what the calling thread took when it lost, it is timed against the calling thread again.
        if (threads_ && frames_ % TimedFrames == 0) {
            if (now - start_ > 2 * TimedFrames * lostCallerFrame_) {
                threadsTime_ = now - start_;
                phase_ = Phase::TimeCaller;
                frames_ = 0;
                return false;
            }
            start_ = now;
        }
        if (frames_ >= (threads_ ? KeptThreadsFrames : keptCaller_)) {
            if (!threads_) {
                // What a frame costs the calling thread now: the pool may have grown since.
                callerFrame_ = (now - start_) / TimedFrames;
            }
            phase_ = Phase::Settle;
            frames_ = 0;
            looked_ = 0;
            lookStart_ = now;
            return true;
        }
        return threads_;
    }
    return true;
}

int32_t DrawingThreadsFor(int32_t requested) {
    const int32_t fastest = DefaultDrawingThreads();
    return requested <= 0 || requested > fastest ? fastest : requested;
}
