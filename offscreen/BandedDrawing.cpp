// BandedDrawing: a ring of queued batches that every band's worker goes through in order, with a
// hand-off that spins briefly before it sleeps (a condition variable or a barrier per batch costs
// tens of microseconds a frame, as much as the threads gain).

#include "offscreen/BandedDrawing.h"

#if defined(GLOWMOTE_RENDER_THREADS)

#include <algorithm>
#include <atomic>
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

// A counter that only grows, and waiting for it to pass a value: spinning for a short while,
// then sleeping until the next Publish.
class Sequence {
  public:
    uint64_t Value() const { return value_.load(std::memory_order_acquire); }
    // Wakes the sleepers unless `wake` is false (then they sleep on until a later Publish or
    // Wake: a wake-up is a system call, too dear for every batch).
    void Publish(uint64_t value, bool wake = true) {
        value_.store(value, std::memory_order_seq_cst);
        if (wake) {
            Wake();
        }
    }
    void Wake() {
        if (sleepers_.load(std::memory_order_seq_cst) != 0) {
            value_.notify_all();
        }
    }
    // Returns the value once it is at least `wanted`.
    uint64_t WaitFor(uint64_t wanted) {
        uint64_t now = Value();
        if (now >= wanted) {
            return now;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        for (int round = 0; now < wanted; ++round) {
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

enum class BatchKind : uint8_t { Draw, Clear, Stop };

constexpr size_t BatchCapacity = 256; // the walk's batch
constexpr size_t RingSize = 320;      // about ten frames of a full pool
constexpr uint64_t RebalanceFrames = 16;

struct Batch {
    BatchKind Kind = BatchKind::Draw;
    uint32_t Count = 0;
    int32_t ClearTop = 0, ClearBottom = 0;
    std::vector<int32_t> NextBounds; // Clear: the bands from here on, or empty to keep them
    ParticlePasses Particles[BatchCapacity];
    // Draw: which particles reach each band, BatchCapacity places per band.
    std::vector<uint16_t> Order;
    std::vector<uint16_t> OrderCount;
};

class ThreadedBands final : public BandedDrawing {
  public:
    ThreadedBands(int32_t threads, const SurfaceView& dest, const ParticleRowSource& source)
        : dest_(dest), source_(source), ring_(RingSize), done_(static_cast<size_t>(threads)),
          bounds_(static_cast<size_t>(threads) + 1), work_(static_cast<size_t>(dest.Height) + 1) {
        for (int32_t band = 0; band <= threads; ++band) {
            bounds_[static_cast<size_t>(band)] = dest.Height * band / threads;
        }
        for (Batch& batch : ring_) {
            batch.Order.resize(static_cast<size_t>(threads) * BatchCapacity);
            batch.OrderCount.resize(static_cast<size_t>(threads));
        }
        BandsOfRows(bounds_);
        for (int32_t band = 0; band < threads; ++band) {
            workers_.emplace_back([this, band] { Work(band); });
        }
    }
    ~ThreadedBands() override {
        Batch& batch = Open();
        batch.Kind = BatchKind::Stop;
        Close(true);
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }

    void Draw(std::span<const ParticlePasses> particles) override {
        while (!particles.empty()) {
            const size_t count = std::min(particles.size(), BatchCapacity);
            Batch& batch = Open();
            batch.Kind = BatchKind::Draw;
            batch.Count = static_cast<uint32_t>(count);
            std::memcpy(batch.Particles, particles.data(), count * sizeof(ParticlePasses));
            Note(batch);
            Close();
            particles = particles.subspan(count);
        }
    }

    void Clear(int32_t top, int32_t bottom) override {
        if (drawnTop_ < drawnBottom_) {
            top = top < bottom ? std::min(top, drawnTop_) : drawnTop_;
            bottom = std::max(bottom, drawnBottom_);
        }
        drawnTop_ = INT32_MAX;
        drawnBottom_ = INT32_MIN;
        Batch& batch = Open();
        batch.Kind = BatchKind::Clear;
        batch.ClearTop = std::max(top, 0);
        batch.ClearBottom = std::min(bottom, dest_.Height);
        // Moving the bands makes every worker wait for the slowest: now and then is enough.
        batch.NextBounds.clear();
        if (++clears_ % RebalanceFrames == 0) {
            batch.NextBounds = BalancedBounds();
            BandsOfRows(batch.NextBounds);
            std::fill(work_.begin(), work_.end(), 0);
        }
        Close(true);
    }

    void Finish() override {
        queued_.Wake();
        for (Sequence& done : done_) {
            done.WaitFor(published_);
        }
    }

  private:
    Batch& Open() {
        // A batch is written again only when every worker is past it.
        if (published_ >= RingSize) {
            const uint64_t needed = published_ - RingSize + 1;
            bool waits = false;
            for (const Sequence& done : done_) {
                waits = waits || done.Value() < needed;
            }
            if (waits) {
                queued_.Wake(); // the ones asleep have batches left to do
                for (Sequence& done : done_) {
                    done.WaitFor(needed);
                }
            }
        }
        return ring_[published_ % RingSize];
    }
    // Sleeping workers are woken every few batches, and at the end of a frame.
    void Close(bool wake = false) {
        ++published_;
        queued_.Publish(published_, wake || published_ % 8 == 0);
    }

    // The band of each row, for the batches from here on.
    void BandsOfRows(const std::vector<int32_t>& bounds) {
        bandOfRow_.resize(static_cast<size_t>(dest_.Height));
        for (size_t band = 0; band + 1 < bounds.size(); ++band) {
            for (int32_t y = bounds[band]; y < bounds[band + 1]; ++y) {
                bandOfRow_[static_cast<size_t>(y)] = static_cast<uint16_t>(band);
            }
        }
    }

    // Which particles reach each band; the rows drawn, for the clear; and how much is drawn in
    // each row, for the bands: each particle's pixels over the rows it covers, as a difference
    // per row.
    void Note(Batch& batch) {
        const int32_t height = dest_.Height;
        std::fill(batch.OrderCount.begin(), batch.OrderCount.end(), 0);
        for (uint32_t i = 0; i < batch.Count; ++i) {
            const ParticlePasses& particle = batch.Particles[i];
            const TRect& rect = particle.DestRect;
            const int32_t top = std::clamp(rect.Top, 0, height);
            const int32_t bottom = std::clamp(rect.Bottom, 0, height);
            if (top >= bottom || rect.Right <= 0 || rect.Left >= dest_.Width ||
                rect.Right <= rect.Left) {
                continue;
            }
            const size_t last = bandOfRow_[static_cast<size_t>(bottom - 1)];
            for (size_t band = bandOfRow_[static_cast<size_t>(top)]; band <= last; ++band) {
                batch.Order[band * BatchCapacity + batch.OrderCount[band]++] =
                    static_cast<uint16_t>(i);
            }
            drawnTop_ = std::min(drawnTop_, top);
            drawnBottom_ = std::max(drawnBottom_, bottom);
            // A row costs a few vectors per pass, a particle its set-up once, in its first row.
            const int64_t width = std::min<int64_t>(int64_t{rect.Right} - rect.Left, dest_.Width);
            constexpr int64_t PassesKept[8] = {0, 1, 1, 2, 1, 2, 2, 3};
            const int64_t row = PassesKept[particle.Kept & 7] * (1 + width / 8) + 1;
            constexpr int64_t SetUp = 8;
            work_[static_cast<size_t>(top)] += row + SetUp;
            work_[static_cast<size_t>(top) + 1] -= SetUp;
            work_[static_cast<size_t>(bottom)] -= row;
        }
    }

    // Bands of about equal work by this frame's rows, each a row or more.
    std::vector<int32_t> BalancedBounds() const {
        const int32_t height = dest_.Height;
        const size_t bands = workers_.size();
        std::vector<int64_t> cumulative(static_cast<size_t>(height) + 1, 0);
        int64_t perRow = 0;
        for (int32_t y = 0; y < height; ++y) {
            perRow += work_[static_cast<size_t>(y)];
            cumulative[static_cast<size_t>(y) + 1] =
                cumulative[static_cast<size_t>(y)] + perRow + 1;
        }
        const int64_t total = cumulative.back();
        std::vector<int32_t> bounds(bands + 1, 0);
        bounds[bands] = height;
        int32_t y = 0;
        for (size_t band = 1; band < bands; ++band) {
            const int64_t target = total * static_cast<int64_t>(band) / static_cast<int64_t>(bands);
            while (y < height && cumulative[static_cast<size_t>(y)] < target) {
                ++y;
            }
            const int32_t lowest = bounds[band - 1] + 1;
            const int32_t highest = height - static_cast<int32_t>(bands - band);
            bounds[band] = std::clamp(y, lowest, highest);
        }
        return bounds;
    }

    void Work(int32_t band) {
        Sequence& done = done_[static_cast<size_t>(band)];
        int32_t top = bounds_[static_cast<size_t>(band)];
        int32_t bottom = bounds_[static_cast<size_t>(band) + 1];
        for (uint64_t next = 0;; ++next) {
            queued_.WaitFor(next + 1);
            Batch& batch = ring_[next % RingSize];
            switch (batch.Kind) {
            case BatchKind::Draw: {
                const size_t count = batch.OrderCount[static_cast<size_t>(band)];
                if (count != 0) {
                    DrawParticleRows(
                        dest_, source_,
                        std::span<const ParticlePasses>(batch.Particles, batch.Count),
                        std::span<const uint16_t>(
                            batch.Order.data() + static_cast<size_t>(band) * BatchCapacity, count),
                        top, bottom);
                }
                break;
            }
            case BatchKind::Clear: {
                const size_t rowBytes =
                    static_cast<size_t>(dest_.Width) * static_cast<size_t>(dest_.BitCount / 8);
                for (int32_t y = std::max(top, batch.ClearTop);
                     y < std::min(bottom, batch.ClearBottom); ++y) {
                    std::memset(PixelAddress(dest_, 0, y), 0, rowBytes);
                }
                if (batch.NextBounds.empty()) {
                    break;
                }
                // The rows change hands only when every band is done with them.
                done.Publish(next + 1);
                for (Sequence& other : done_) {
                    other.WaitFor(next + 1);
                }
                top = batch.NextBounds[static_cast<size_t>(band)];
                bottom = batch.NextBounds[static_cast<size_t>(band) + 1];
                continue;
            }
            case BatchKind::Stop:
                done.Publish(next + 1);
                return;
            }
            done.Publish(next + 1);
        }
    }

    const SurfaceView dest_;
    const ParticleRowSource source_;
    std::vector<Batch> ring_;
    Sequence queued_;
    std::vector<Sequence> done_; // per worker: batches finished
    std::vector<int32_t> bounds_;
    std::vector<std::thread> workers_;
    std::vector<uint16_t> bandOfRow_; // for the batches being queued
    uint64_t published_ = 0;
    int32_t drawnTop_ = INT32_MAX;
    int32_t drawnBottom_ = INT32_MIN;
    uint64_t clears_ = 0;
    std::vector<int64_t> work_;
};

} // namespace

std::unique_ptr<BandedDrawing> BandedDrawing::Create(int32_t threads, const SurfaceView& dest,
                                                     const ParticleRowSource& source) {
    if (threads < 2 || dest.Height < threads || !CanDrawParticleRows(dest)) {
        return nullptr;
    }
    return std::make_unique<ThreadedBands>(threads, dest, source);
}

// Two bands, beside the walking thread, where there is a core for each: measured with a full pool
// on 15 cores, two bands gave 1.3 times one thread's frame rate, while four and eight were slower
// than one (the particles crowd the bottom rows, so most of them straddle bands and pay their
// set-up in each, and the hand-offs multiply).
int32_t DefaultDrawingThreads() {
    return std::thread::hardware_concurrency() >= 3 ? 2 : 1;
}

#else

std::unique_ptr<BandedDrawing> BandedDrawing::Create(int32_t, const SurfaceView&,
                                                     const ParticleRowSource&) {
    return nullptr;
}

int32_t DefaultDrawingThreads() {
    return 1;
}

#endif
