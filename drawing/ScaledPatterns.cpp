// ScaledPatterns: patterns sampled at the sizes they are drawn at, as the kernels read them.

#include "drawing/ScaledPatterns.h"

#include "drawing/BlendSampling.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace blend_kernels;

void ScaledPatterns::Clear() {
    for (auto& block : squares_) {
        block.reset();
    }
    for (auto& block : blocks_) {
        block.reset();
    }
    for (auto& set : sets_) {
        set.reset();
    }
    std::fill(setPointers_.begin(), setPointers_.end(), nullptr);
}

void ScaledPatterns::Prepare(int32_t patternCount, bool keyEnabled, uint32_t colorKey) {
    if (patternCount == patternCount_ && keyEnabled == keyEnabled_ && colorKey == colorKey_) {
        return;
    }
    Clear();
    // One slot per pattern and size, made once: the table stays as long as the pattern count.
    squares_.resize(static_cast<size_t>(patternCount) * MaxSide);
    blocks_.resize(static_cast<size_t>(patternCount) * MaxSide * MaxSide);
    sets_.resize(static_cast<size_t>(patternCount / 3) * MaxSide);
    setPointers_.resize(sets_.size());
    patternCount_ = patternCount;
    keyEnabled_ = keyEnabled;
    colorKey_ = colorKey;
}

namespace {

uint32_t Position(int32_t start, int32_t index, uint32_t step) {
    return static_cast<uint32_t>(start) * 65536u + static_cast<uint32_t>(index) * step;
}

} // namespace

// The blend's walk over the unclipped destination rectangle: its 16.16 positions stay below 2^31
// for sources up to 32767 pixels, so at every pixel a clipped walk writes they equal the walk's
// own, and they stay inside the pattern.
const uint32_t* ScaledPatterns::Build(std::unique_ptr<uint32_t[]>& slot, int32_t width,
                                      int32_t height, const SurfaceView& source,
                                      const TRect& sourceRect) {
    if (!SourceRectInside(source, sourceRect) || source.Width > 32767 || source.Height > 32767) {
        return nullptr;
    }
    const size_t stride = static_cast<size_t>(Stride(width));
    std::unique_ptr<uint32_t[]> block(new (std::nothrow) uint32_t[stride * height]);
    if (!block) {
        return nullptr;
    }
    const uint32_t stepX =
        static_cast<uint32_t>((int64_t{sourceRect.Right - sourceRect.Left} * 65536) / width);
    const uint32_t stepY =
        static_cast<uint32_t>((int64_t{sourceRect.Bottom - sourceRect.Top} * 65536) / height);
    const SourceSampler sampler(source, keyEnabled_, colorKey_);
    int32_t columns[MaxSide];
    for (int32_t i = 0; i < width; ++i) {
        columns[i] = static_cast<int32_t>(Position(sourceRect.Left, i, stepX) >> 16);
    }
    for (int32_t j = 0; j < height; ++j) {
        const int32_t row = static_cast<int32_t>(Position(sourceRect.Top, j, stepY) >> 16);
        uint32_t* out = block.get() + static_cast<size_t>(j) * stride;
        for (int32_t i = 0; i < width; ++i) {
            out[i] = sampler.At(columns[i], row);
        }
        std::fill(out + width, out + stride, KeptPixel);
    }
    slot = std::move(block);
    const uint32_t* made = slot.get();
    if (width == height) {
        const auto index = static_cast<int32_t>((&slot - squares_.data()) / MaxSide);
        MakeSet(index / 3, width);
    }
    return made;
}

// Once all three square blocks of a style and side are there, written once more as the particle
// kernels read them.
void ScaledPatterns::MakeSet(int32_t style, int32_t side) {
    if (style >= patternCount_ / 3) {
        return;
    }
    const uint32_t* blocks[3];
    for (int32_t k = 0; k < 3; ++k) {
        blocks[k] = Square(style * 3 + k, side);
        if (blocks[k] == nullptr) {
            return;
        }
    }
    using Layout = ParticleSetLayout;
    // On a cache line of its own, so that no whole-vector load of it straddles two.
    constexpr size_t Line = 64;
    std::unique_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[Layout::Bytes(side) + Line - 1]);
    if (!memory) {
        return;
    }
    uint8_t* const set =
        memory.get() + (Line - reinterpret_cast<uintptr_t>(memory.get()) % Line) % Line;
    const int32_t stride = PaddedWidth(side);
    for (int32_t row = 0; row < side; ++row) {
        uint8_t* const out = set + row * Layout::RowBytes(side);
        for (int32_t k = 0; k < 3; ++k) {
            const uint32_t* pixels = blocks[k] + row * stride;
            auto* lanes = reinterpret_cast<uint16_t*>(out + k * Layout::WideRowBytes(side));
            for (int32_t x = 0; x < stride; ++x) {
                // Pixel x of its eight: which half (pixels 2, 3, 6, 7 the second), then which of
                // the half's two 128-bit lanes.
                const int32_t chunk = x / 8, p = x % 8;
                const int32_t at = chunk * 32 + (p / 2 % 2) * 16 + (p / 4) * 8 + (p % 2) * 4;
                for (int32_t b = 0; b < 4; ++b) {
                    lanes[at + b] =
                        static_cast<uint16_t>(((pixels[x] >> (8 * b)) & 0xFF) << Layout::LaneShift);
                }
            }
        }
        for (int32_t x = 0; x < stride; ++x) {
            const size_t i = static_cast<size_t>(row * stride + x);
            const uint32_t value = 0x00FFFFFFu | (blocks[0][i] & blocks[1][i] & blocks[2][i]);
            std::memcpy(out + Layout::MaskOffset(side) + x * 4, &value, 4);
        }
    }
    const size_t slot = static_cast<size_t>(style) * MaxSide + static_cast<size_t>(side - 1);
    sets_[slot] = std::move(memory);
    setPointers_[slot] = set;
}

void ScaledPatterns::MakeSquares(const SurfaceView& source, const TRect* patterns) {
    for (int32_t index = 0; index < patternCount_; ++index) {
        for (int32_t side = 1; side <= MaxSide; ++side) {
            Find(index, side, side, source, patterns[index]);
        }
    }
}
