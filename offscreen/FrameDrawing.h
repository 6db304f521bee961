#pragma once

// FrameDrawing: whole frames drawn by a small pool of threads while the fountain walks on.

#include "drawing/DrawParticles.h"
#include "drawing/ParticlePasses.h"
#include "drawing/SoftwareSurface.h"
#include "fountain/FrameStep.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

// A frame starts from a cleared surface and owes nothing to the one before, so whole frames can
// be drawn at once on different threads. Each frame's particles are kept in order, and one worker
// draws the whole frame onto a surface of its own (one of a few that take turns), from zero, as
// the calling thread would: every picture is the one a single thread draws, to the byte, and the
// threads share nothing while they draw. The calling thread walks the next frames meanwhile; it
// waits only for a free surface, or for a picture it must see at once, which it draws itself.
//
// Where threads are not built (the Windows build of the renderer, the page), Create gives null
// and the caller draws on its own thread.
//
// With walking threads, the calling thread does not walk the pool alone either: each walking
// thread walks a part of its own (WalkPoolPart), the calling thread its own part and any not yet
// begun, each part's records going into a list of its own in the frame, and the calling thread
// launches after them. A frame's lists are drawn one
// after another: the adds of non-negative terms under saturation give the same bytes in any
// order.
class FrameDrawing : public PoolWalker {
  public:
    // Null for fewer than two threads, a format without a row kernel, or where threads are not
    // built. `walkers` threads walk beside the calling one (see WalksOnThreads). What `source`
    // names must stay in place while the object lives. `deliver` gets the pictures of the frames
    // ended with Show::Later, on the calling thread.
    using Deliver = std::function<void(int64_t tag, const SoftwareSurface& picture)>;
    static std::unique_ptr<FrameDrawing> Create(int32_t threads, int32_t walkers, int32_t width,
                                                int32_t height, PixelFormat format,
                                                const ParticleRowSource& source, Deliver deliver);
    ~FrameDrawing() override = default;

    // Whether WalkPool shares the walk with walking threads (else the frame step should walk
    // on the calling thread, handing the records to Draw).
    virtual bool WalksOnThreads() const = 0;
    // The walk of the frame being made, its records added to the frame.
    int32_t WalkPool(FountainState& state, const Settings& settings, RandomGenerator& random,
                     FountainCanvas& canvas) override = 0;

    // Adds the particles (copied) to the frame being made, after those added before.
    virtual void Draw(std::span<const ParticlePasses> particles) = 0;
    // Now: the caller draws the frame and gets its picture back, as it is until the next call.
    // Later: a worker draws it, and its picture goes to `deliver` with `tag`, in the order the
    // frames were ended, during a later call or Flush.
    enum class Show : uint8_t { No, Now, Later };
    // Ends the frame being made; the picture with Show::Now, else null.
    virtual const SoftwareSurface* EndFrame(Show show, int64_t tag = 0) = 0;
    // Returns when every frame ended so far is drawn and delivered.
    virtual void Flush() = 0;
};

// Whether the next frame goes to the threads or is drawn on the calling thread. Threads, but now
// and then as many frames are timed on the calling thread alone as on the threads just before,
// and where it was clearly faster (on a machine busy with other work the hand-offs wait for the
// scheduler, and threads can cost more than they give) it draws the frames until the next
// comparison. The pictures are the same either way; only the time differs.
//
// On a busy machine a frame on the threads can cost many times one on the calling thread, so the
// looks at them must stay cheap there: a look that has already cost twice what the calling thread
// took for as many frames at the end of its stretch (timed there, as the pool grows and its frames
// cost more) ends there, lost by far; a look that has taken MostLook (the first one of a run has
// nothing to be judged against) is timed on the frames it had; each time the calling thread wins
// by far again it keeps the frames twice as long, up to MostKeptCallerFrames. And while the
// threads keep the frames, a stretch of them that costs twice what the calling thread took when
// it lost has them timed against it again at once (load that came later, or a first look won
// with a pool too small to tell).
class ThreadsOrCaller {
  public:
    using Clock = std::chrono::steady_clock;
    // Frames on the threads before they are timed, timed on each side, and kept with the faster
    // side between comparisons: not so long with the calling thread at first, as the load that
    // made it faster may pass (and a small pool, which it draws faster too, grows).
    static constexpr int32_t SettleFrames = 32, TimedFrames = 32;
    static constexpr int32_t KeptThreadsFrames = 2048, KeptCallerFrames = 256;
    static constexpr int32_t MostKeptCallerFrames = 16384, LookedBeforeJudged = 32;
    static constexpr std::chrono::milliseconds MostLook{10};

    // Called once per frame, at its end; whether the next frame goes to the threads.
    bool Next(Clock::time_point now);

  private:
    enum class Phase : uint8_t { Settle, TimeThreads, TimeCaller, Keep };
    bool CallerWins(bool byFar);
    Phase phase_ = Phase::Settle;
    int32_t frames_ = 0; // in this phase
    bool threads_ = true;
    bool wonLast_ = false;                  // the calling thread, the last look
    int32_t keptCaller_ = KeptCallerFrames; // frames the calling thread keeps
    Clock::time_point start_{};
    bool begun_ = false;
    int32_t looked_ = 0;            // frames on the threads since lookStart_
    Clock::time_point lookStart_{}; // when the threads' settling began
    Clock::duration threadsTime_{};
    Clock::duration callerFrame_{}; // one frame on the calling thread at the end of its stretch;
                                    // 0 after the threads won
    Clock::duration lostCallerFrame_{}; // one frame on the calling thread when the threads won
};

// The drawing threads that measured fastest with `processors` processors to run on (see
// FrameDrawing.cpp); 1 means drawing on the walking thread.
int32_t DrawingThreadsForProcessors(int32_t processors);
// The threads `--threads` gives by default: DrawingThreadsForProcessors of the processors this
// process may run on (AvailableProcessors). 1 where threads are not built.
int32_t DefaultDrawingThreads();
// The threads a run starts for `requested` (0 for the default): never more than the default, as
// threads past the fastest count only make the walking thread wake them.
int32_t DrawingThreadsFor(int32_t requested);
// The threads that walk beside the calling one where `drawing` threads draw, with `processors`
// processors to run on (see FrameDrawing.cpp), and with the processors this process may run on.
int32_t WalkingThreadsForProcessors(int32_t processors, int32_t drawing);
int32_t WalkingThreadsFor(int32_t drawing);
