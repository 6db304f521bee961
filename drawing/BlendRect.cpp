#include "drawing/BlendRect.h"

#include "drawing/BlendKernels.h"
#include "drawing/ProcessorFeatures.h"

#include <algorithm>
#include <vector>

// The fast blend: the same guards and walk as the reference, then one kernel chosen per call by
// (destination format, kernel level), fed with source pixels that are already sampled, expanded
// and colour-keyed. Anything without a kernel goes to the reference.

using namespace blend_kernels;

namespace {

enum DestFormat { DestXrgb8888, DestRgb888, DestRgb565, DestRgb555, DestFormatCount, DestOther };

struct KernelTable {
    RectKernel Add[DestFormatCount];
};

const KernelTable ScalarTable{
    {AddXrgb8888Scalar, AddRgb888Scalar, AddRgb565Scalar, AddRgb555Scalar}};
const KernelTable Sse2Table{{AddXrgb8888Sse2, AddRgb888Scalar, AddRgb565Scalar, AddRgb555Scalar}};
const KernelTable Avx2Table{{AddXrgb8888Avx2, AddRgb888Scalar, AddRgb565Scalar, AddRgb555Scalar}};

BlendKernelLevel& LevelInUse() {
    static BlendKernelLevel level = SupportedBlendKernelLevel();
    return level;
}

int32_t Wrap(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The clipped walk: which destination pixels are written and where in the source each is read.
struct Walk {
    int64_t DestWidth;  // unclipped
    int64_t DestHeight; // unclipped
    int32_t StepX, StepY;
    int32_t ClipSkipX, ClipSkipY;
    int32_t Left, Top, Width, Height; // clipped
    int32_t X0, Y0;
};

bool PlanWalk(const SurfaceView& dest, const SurfaceView& source, const TRect& destRect,
              const TRect& sourceRect, Walk& walk) {
    if (destRect.Left >= destRect.Right || destRect.Top >= destRect.Bottom) {
        return false;
    }
    if (sourceRect.Left < 0 || sourceRect.Left >= sourceRect.Right ||
        sourceRect.Right > source.Width || sourceRect.Top < 0 ||
        sourceRect.Top >= sourceRect.Bottom || sourceRect.Bottom > source.Height) {
        return false;
    }
    walk.DestWidth = int64_t{destRect.Right} - destRect.Left;
    walk.DestHeight = int64_t{destRect.Bottom} - destRect.Top;
    walk.StepX = Wrap((int64_t{sourceRect.Right - sourceRect.Left} * 65536) / walk.DestWidth);
    walk.StepY = Wrap((int64_t{sourceRect.Bottom - sourceRect.Top} * 65536) / walk.DestHeight);

    walk.Left = std::max(destRect.Left, 0);
    walk.ClipSkipX = destRect.Left < 0 ? Wrap(-int64_t{destRect.Left}) : 0;
    const int32_t right = std::min(destRect.Right, dest.Width);
    walk.Top = std::max(destRect.Top, 0);
    walk.ClipSkipY = destRect.Top < 0 ? Wrap(-int64_t{destRect.Top}) : 0;
    const int32_t bottom = std::min(destRect.Bottom, dest.Height);
    if (right <= 0 || right - walk.Left <= 0 || bottom <= 0 || bottom - walk.Top <= 0) {
        return false;
    }
    walk.Width = right - walk.Left;
    walk.Height = bottom - walk.Top;

    walk.X0 = Wrap(int64_t{walk.ClipSkipX} * walk.StepX + int64_t{sourceRect.Left} * 65536);
    walk.Y0 = Wrap(int64_t{walk.ClipSkipY} * walk.StepY + int64_t{sourceRect.Top} * 65536);
    if (walk.X0 < 0 || walk.Y0 < 0) {
        return false;
    }
    return (Wrap(int64_t{walk.Width} * walk.StepX + walk.X0) >> 16) <= source.Width &&
           (Wrap(int64_t{walk.Height} * walk.StepY + walk.Y0) >> 16) <= source.Height;
}

bool SameChannel(const ChannelFormat& a, const ChannelFormat& b) {
    return a.Mask == b.Mask && a.ShiftRight == b.ShiftRight && a.ShiftLeft == b.ShiftLeft;
}

bool HasMasks(const SurfaceView& view, const uint32_t (&masks)[3]) {
    return SameChannel(view.Red, MakeChannelFormat(masks[0])) &&
           SameChannel(view.Green, MakeChannelFormat(masks[1])) &&
           SameChannel(view.Blue, MakeChannelFormat(masks[2]));
}

DestFormat ClassifyDest(const SurfaceView& dest) {
    if (dest.Kind != SurfaceKind::Direct) {
        return DestOther;
    }
    switch (dest.BitCount) {
    case 32:
        return HasMasks(dest, Rgb888Masks) ? DestXrgb8888 : DestOther;
    case 24:
        return HasMasks(dest, Rgb888Masks) ? DestRgb888 : DestOther;
    case 16:
        return HasMasks(dest, Rgb565Masks)   ? DestRgb565
               : HasMasks(dest, Rgb555Masks) ? DestRgb555
                                             : DestOther;
    default:
        return DestOther;
    }
}

// A source pixel as the kernels want it.
struct SourceSampler {
    const SurfaceView& Source;
    bool KeyEnabled;
    uint32_t KeyMask;
    uint32_t Key;

    SourceSampler(const SurfaceView& source, bool keyEnabled, uint32_t key)
        : Source(source), KeyEnabled(keyEnabled),
          KeyMask(source.BitCount == 32 ? 0xFFFFFFu : 0xFFFFFFFFu), Key(key & KeyMask) {}

    uint32_t At(int32_t x, int32_t y) const {
        const uint32_t raw = ReadPixel(Source, x, y);
        if (KeyEnabled && (raw & KeyMask) == Key) {
            return KeptPixel;
        }
        return PixelToRgb(Source, raw);
    }
};

// Source rectangles pre-sampled at a destination size, so that each destination row reads one
// contiguous run. Bounded: the blocks live in one arena allocated at first use; when the arena or
// the index fills up, everything is dropped and sampled again.
class ScaledPatternCache {
  public:
    static constexpr int32_t MaxPixels = 32 * 32; // largest block
    static constexpr int32_t ArenaPixels = 256 * 1024;
    static constexpr int32_t Slots = 1024; // index entries, a power of two
    static constexpr int32_t MaxProbes = 8;

    struct Key {
        const uint8_t* Pixels;
        int32_t Pitch, BitCount, SourceWidth, SourceHeight;
        uint32_t Channels[9];
        int32_t Left, Top, Right, Bottom;
        int32_t Width, Height;
        uint32_t KeyEnabled, ColorKey;
        bool operator==(const Key&) const = default;
    };

    // The sampled block, Width by Height, for the whole unclipped destination rectangle.
    const uint32_t* Find(const Key& key, const Walk& walk, const SourceSampler& sampler) {
        if (arena_.empty()) {
            arena_.resize(ArenaPixels);
            slots_.resize(Slots);
        }
        const uint32_t hash = Hash(key);
        for (int32_t probe = 0; probe < MaxProbes; ++probe) {
            Slot& slot = slots_[(hash + probe) & (Slots - 1)];
            if (slot.Offset < 0) {
                return Add(slot, key, walk, sampler);
            }
            if (slot.Id == key) {
                return &arena_[static_cast<size_t>(slot.Offset)];
            }
        }
        Clear();
        return Add(slots_[hash & (Slots - 1)], key, walk, sampler);
    }

    void Clear() {
        for (Slot& slot : slots_) {
            slot.Offset = -1;
        }
        used_ = 0;
    }

  private:
    struct Slot {
        int32_t Offset = -1; // into the arena; -1 when free
        Key Id{};
    };

    const uint32_t* Add(Slot& slot, const Key& key, const Walk& walk,
                        const SourceSampler& sampler) {
        const int32_t size = key.Width * key.Height;
        if (used_ + size > ArenaPixels) {
            Clear();
        }
        slot.Offset = used_;
        slot.Id = key;
        used_ += size;
        uint32_t* block = &arena_[static_cast<size_t>(slot.Offset)];
        Fill(block, key, walk, sampler);
        return block;
    }

    static uint32_t Hash(const Key& key) {
        uint64_t h = reinterpret_cast<uintptr_t>(key.Pixels);
        for (int32_t v : {key.Left, key.Top, key.Right, key.Bottom, key.Width, key.Height}) {
            h = (h ^ static_cast<uint32_t>(v)) * 0x9E3779B97F4A7C15ull;
        }
        return static_cast<uint32_t>(h >> 32);
    }

    static uint32_t Position(int32_t start, int32_t index, int32_t step) {
        return static_cast<uint32_t>(start) * 65536u +
               static_cast<uint32_t>(index) * static_cast<uint32_t>(step);
    }

    // Positions from the unclipped rectangle; equal to the walk's 32-bit positions at every
    // clipped pixel, and inside the source everywhere since nothing overflows at these sizes.
    static void Fill(uint32_t* block, const Key& key, const Walk& walk,
                     const SourceSampler& sampler) {
        int32_t columns[MaxPixels];
        for (int32_t i = 0; i < key.Width; ++i) {
            columns[i] = static_cast<int32_t>(Position(key.Left, i, walk.StepX) >> 16);
        }
        for (int32_t j = 0; j < key.Height; ++j) {
            const int32_t row = static_cast<int32_t>(Position(key.Top, j, walk.StepY) >> 16);
            uint32_t* out = block + j * key.Width;
            for (int32_t i = 0; i < key.Width; ++i) {
                out[i] = sampler.At(columns[i], row);
            }
        }
    }

    std::vector<uint32_t> arena_;
    std::vector<Slot> slots_;
    int32_t used_ = 0;
};

ScaledPatternCache& PatternCache() {
    static ScaledPatternCache cache;
    return cache;
}

bool Cacheable(const SurfaceView& source, const Walk& walk) {
    return walk.DestWidth <= ScaledPatternCache::MaxPixels &&
           walk.DestHeight <= ScaledPatternCache::MaxPixels &&
           walk.DestWidth * walk.DestHeight <= ScaledPatternCache::MaxPixels &&
           source.Width <= 32767 && source.Height <= 32767;
}

void CopyIndexed(const SurfaceView& dest, const SurfaceView& source, const Walk& walk,
                 bool keyEnabled, uint32_t colorKey) {
    uint32_t positionY = static_cast<uint32_t>(walk.Y0);
    for (int32_t j = 0; j < walk.Height; ++j) {
        const uint8_t* sourceRow = PixelAddress(source, 0, static_cast<int32_t>(positionY >> 16));
        uint8_t* destRow = PixelAddress(dest, walk.Left, walk.Top + j);
        uint32_t positionX = static_cast<uint32_t>(walk.X0);
        for (int32_t i = 0; i < walk.Width; ++i) {
            const uint8_t s = sourceRow[positionX >> 16];
            positionX += static_cast<uint32_t>(walk.StepX);
            if (!keyEnabled || s != colorKey) {
                destRow[i] = s;
            }
        }
        positionY += static_cast<uint32_t>(walk.StepY);
    }
}

// Large rectangles: each row sampled into a small buffer by the walk itself.
void AddSampledRows(const SurfaceView& dest, const Walk& walk, const SourceSampler& sampler,
                    RectKernel kernel, uint32_t alpha) {
    constexpr int32_t Chunk = 256;
    uint32_t buffer[Chunk];
    uint32_t positionY = static_cast<uint32_t>(walk.Y0);
    for (int32_t j = 0; j < walk.Height; ++j) {
        const int32_t sourceY = static_cast<int32_t>(positionY >> 16);
        uint32_t positionX = static_cast<uint32_t>(walk.X0);
        for (int32_t done = 0; done < walk.Width; done += Chunk) {
            const int32_t count = std::min(Chunk, walk.Width - done);
            for (int32_t i = 0; i < count; ++i) {
                buffer[i] = sampler.At(static_cast<int32_t>(positionX >> 16), sourceY);
                positionX += static_cast<uint32_t>(walk.StepX);
            }
            kernel(PixelAddress(dest, walk.Left + done, walk.Top + j), dest.Pitch, buffer, 0, count,
                   1, alpha);
        }
        positionY += static_cast<uint32_t>(walk.StepY);
    }
}

} // namespace

BlendKernelLevel SupportedBlendKernelLevel() {
    static const BlendKernelLevel level =
        ProcessorHasAvx2() ? BlendKernelLevel::Avx2 : BlendKernelLevel::Sse2;
    return level;
}

BlendKernelLevel SetBlendKernelLevel(BlendKernelLevel level) {
    LevelInUse() = std::min(level, SupportedBlendKernelLevel());
    return LevelInUse();
}

BlendKernelLevel CurrentBlendKernelLevel() {
    return LevelInUse();
}

void InvalidateBlendCache() {
    PatternCache().Clear();
}

void BlendRect(const SurfaceView& dest, const SurfaceView& source, const TRect& destRect,
               const TRect& sourceRect, Blend blend, int32_t alpha, bool colorKeyEnabled,
               uint32_t colorKey) {
    const BlendKernelLevel level = LevelInUse();
    const DestFormat format = ClassifyDest(dest);
    const bool adds = blend == BlendAdd || blend == BlendScaledAdd;
    const bool copiesIndices = blend == BlendCopy && dest.BitCount == 8 && source.BitCount == 8;
    if (level == BlendKernelLevel::Reference || (adds && format == DestOther) ||
        (!adds && !copiesIndices)) {
        BlendRectReference(dest, source, destRect, sourceRect, blend, alpha, colorKeyEnabled,
                           colorKey);
        return;
    }
    Walk walk;
    if (!PlanWalk(dest, source, destRect, sourceRect, walk)) {
        return;
    }
    if (copiesIndices) {
        CopyIndexed(dest, source, walk, colorKeyEnabled, colorKey);
        return;
    }

    const KernelTable& table = level == BlendKernelLevel::Avx2 ? Avx2Table : Sse2Table;
    const RectKernel kernel = table.Add[format];
    // Alpha 256 makes the scaled add a full one: (s * 256) >> 8 is s.
    const uint32_t scale =
        blend == BlendAdd ? 256u : static_cast<uint32_t>(std::clamp(alpha, 0, 256));
    const SourceSampler sampler(source, colorKeyEnabled, colorKey);

    if (!Cacheable(source, walk)) {
        AddSampledRows(dest, walk, sampler, kernel, scale);
        return;
    }
    ScaledPatternCache::Key key{};
    key.Pixels = source.Pixels;
    key.Pitch = source.Pitch;
    key.BitCount = source.BitCount;
    key.SourceWidth = source.Width;
    key.SourceHeight = source.Height;
    const ChannelFormat* channels[3] = {&source.Red, &source.Green, &source.Blue};
    for (int32_t c = 0; c < 3; ++c) {
        key.Channels[3 * c] = channels[c]->Mask;
        key.Channels[3 * c + 1] = channels[c]->ShiftRight;
        key.Channels[3 * c + 2] = channels[c]->ShiftLeft;
    }
    key.Left = sourceRect.Left;
    key.Top = sourceRect.Top;
    key.Right = sourceRect.Right;
    key.Bottom = sourceRect.Bottom;
    key.Width = static_cast<int32_t>(walk.DestWidth);
    key.Height = static_cast<int32_t>(walk.DestHeight);
    key.KeyEnabled = colorKeyEnabled;
    key.ColorKey = colorKeyEnabled ? colorKey : 0;
    const uint32_t* block = PatternCache().Find(key, walk, sampler);
    kernel(PixelAddress(dest, walk.Left, walk.Top), dest.Pitch,
           block + walk.ClipSkipY * key.Width + walk.ClipSkipX, key.Width, walk.Width, walk.Height,
           scale);
}
