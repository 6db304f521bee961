#pragma once

// ScaledPatterns: patterns sampled at the sizes they are drawn at, as the kernels read them.

#include "drawing/BlendKernels.h"
#include "drawing/SurfaceView.h"
#include "drawing/TRect.h"

#include <cstdint>
#include <memory>
#include <vector>

// A set of patterns (rectangles of one source surface) sampled at the destination sizes they are
// drawn at, expanded and colour-keyed as the kernels read them: one block per pattern and size,
// built on first use and looked up by index. The sizes the fountain asks for are small and few.
// Whoever owns the source drops the blocks whenever its pixels or its patterns change.
class ScaledPatterns {
  public:
    static constexpr int32_t MaxSide = blend_kernels::MaxSquareSide; // widest and tallest block

    // Drops every block.
    void Clear();
    // Drops every block made with another colour key or for another number of patterns.
    void Prepare(int32_t patternCount, bool keyEnabled, uint32_t colorKey);

    // Rows of a block `width` pixels wide lie this many pixels apart: whole vectors of the
    // kernels, the pixels past `width` KeptPixel (they add nothing), so that a kernel may read
    // whole vectors from every row.
    static constexpr intptr_t Stride(int32_t width) { return blend_kernels::PaddedWidth(width); }

    // The block of pattern `index` (of those given to Prepare), `width` by `height` (1 to
    // MaxSide each), rows Stride(width) apart; null where it cannot be made (a pattern outside
    // the source, a source too large to step through exactly, or no memory).
    const uint32_t* Find(int32_t index, int32_t width, int32_t height, const SurfaceView& source,
                         const TRect& sourceRect) {
        std::unique_ptr<uint32_t[]>& slot = SlotOf(index, width, height);
        const uint32_t* block = slot.get();
        return block != nullptr ? block : Build(slot, width, height, source, sourceRect);
    }

    // The block Find would give if it has been made already (null otherwise): reads only, so
    // that many threads may look blocks up while none is being made.
    const uint32_t* Existing(int32_t index, int32_t width, int32_t height) const {
        return const_cast<ScaledPatterns*>(this)->SlotOf(index, width, height).get();
    }
    // Existing for a square.
    const uint32_t* Square(int32_t index, int32_t side) const {
        return squares_[static_cast<size_t>(index) * MaxSide + static_cast<size_t>(side - 1)].get();
    }
    // Whether the blocks are those Prepare would keep for these arguments.
    bool PreparedFor(int32_t patternCount, bool keyEnabled, uint32_t colorKey) const {
        return patternCount == patternCount_ && keyEnabled == keyEnabled_ && colorKey == colorKey_;
    }
    // Makes every square block of every pattern (of those given to Prepare) that can be made.
    void MakeSquares(const SurfaceView& source, const TRect* patterns);

    // The particle sets (blend_kernels::ParticleSetLayout) of the styles whose three patterns
    // are given, by style * MaxSide + side - 1, null where not made; a set is made with the last
    // of its three square blocks. Reads only, as Existing.
    const uint8_t* const* ParticleSets() const { return setPointers_.data(); }
    uint32_t ParticleStyles() const { return static_cast<uint32_t>(patternCount_ / 3); }

  private:
    // The fountain draws squares: their slots lie together, apart from the other shapes'.
    std::unique_ptr<uint32_t[]>& SlotOf(int32_t index, int32_t width, int32_t height) {
        const size_t i = static_cast<size_t>(index);
        if (width == height) {
            return squares_[i * MaxSide + static_cast<size_t>(width - 1)];
        }
        return blocks_[(i * MaxSide + static_cast<size_t>(height - 1)) * MaxSide +
                       static_cast<size_t>(width - 1)];
    }
    const uint32_t* Build(std::unique_ptr<uint32_t[]>& slot, int32_t width, int32_t height,
                          const SurfaceView& source, const TRect& sourceRect);
    void MakeSet(int32_t style, int32_t side);

    std::vector<std::unique_ptr<uint32_t[]>> squares_;
    std::vector<std::unique_ptr<uint32_t[]>> blocks_;
    std::vector<std::unique_ptr<uint8_t[]>> sets_;
    std::vector<const uint8_t*> setPointers_; // sets_' addresses, for the kernels
    int32_t patternCount_ = 0;
    bool keyEnabled_ = false;
    uint32_t colorKey_ = 0;
};
