// DrawParticles: a particle's three blocks found at once and stacked in one kernel call.

#include "drawing/DrawParticles.h"

#include "drawing/BlendRect.h"
#include "drawing/BlendSampling.h"
#include "drawing/DrawAdditive.h"

#include <algorithm>

using namespace blend_kernels;

namespace {

// What every particle of a batch is drawn with.
struct BatchDraw {
    const SurfaceView& Dest;
    const SurfaceView& Source;
    std::span<const TRect> Patterns;
    bool Transparent;
    uint32_t ColorKey;
    RectKernel Kernel;
    StackKernel Stack;         // may be null: then the blocks go one by one through Kernel
    const RowsKernel* ByCount; // Stack's kernels by count, null with it
    int32_t RowBegin;
    int32_t RowEnd;
    int64_t RowPixels;       // the pixels a row has room for, padding included
    ParticlesKernel Squares; // may be null
    ParticleSquares SquareBatch;
};

int64_t RowPixels(const SurfaceView& dest) {
    const int32_t bytes = dest.BitCount / 8;
    return bytes > 0 ? dest.Pitch / bytes : 0;
}

// A direct-colour destination adds in full from Alpha 255 up (ChooseBlend, AddScale).
uint32_t DirectScale(int32_t alpha) {
    // Strengths count in 256ths: 254 stays 254, while 255 and more become 256. A negative Alpha
    // would turn into a huge value, so such a scale must never reach a kernel.
    return alpha >= 255 ? 256u : static_cast<uint32_t>(alpha);
}

// `blocks` are whole blocks, `offset` where the drawn part starts in each; `padded` as the
// StackKernel has it.
void AddBlocks(const BatchDraw& batch, uint8_t* at, const uint32_t* const* blocks, intptr_t offset,
               const uint32_t* scales, int32_t count, intptr_t stride, int32_t width,
               int32_t height, bool padded) {
    if (count == 0) {
        return;
    }
    const uint32_t* sources[MaxStack];
    for (int32_t k = 0; k < count; ++k) {
        sources[k] = blocks[k] + offset;
    }
    if (batch.Stack != nullptr) {
        batch.Stack(at, batch.Dest.Pitch, sources, scales, count, stride, width, height, padded);
        return;
    }
    for (int32_t k = 0; k < count; ++k) {
        batch.Kernel(at, batch.Dest.Pitch, sources[k], stride, width, height, scales[k]);
    }
}

// `findBlock(pattern, width, height)` gives a pass's block or null for the general path;
// `findSquare(pattern, side)` a square block made already, or null. Nearly every particle is a
// square on the sheet whose blocks exist: for those, no branch depends on which passes are kept.
template <class FindBlock, class FindSquare>
[[gnu::always_inline]] inline void DrawRecord(const BatchDraw& batch,
                                              const ParticlePasses& particle, FindBlock&& findBlock,
                                              FindSquare&& findSquare) {
    const int64_t patternCount = static_cast<int64_t>(batch.Patterns.size());
    const auto styles = static_cast<uint32_t>(patternCount / 3); // those with all three patterns
    const TRect& rect = particle.DestRect;
    // Nearly every particle: a square of a block's size wholly inside the surface's columns,
    // of a style on the sheet, its blocks made (many lie across the bottom edge, where the
    // fountain's particles come to rest). Straight to the kernel for its count of passes, in
    // whole vectors where its rows have room for them.
    if (batch.ByCount != nullptr && rect.Left >= 0 && rect.Right <= batch.Dest.Width) {
        const int32_t side = rect.Right - rect.Left;
        const auto style = static_cast<uint32_t>(particle.Style);
        if (side > 0 && side <= ScaledPatterns::MaxSide &&
            int64_t{rect.Bottom} - rect.Top == side && style < styles) {
            const int32_t top = std::max(rect.Top, batch.RowBegin);
            const int32_t bottom = std::min(rect.Bottom, batch.RowEnd);
            if (bottom <= top) {
                return;
            }
            const intptr_t stride = ScaledPatterns::Stride(side);
            const intptr_t offset = (top - rect.Top) * stride;
            const uint32_t* sources[MaxStack];
            uint32_t scales[MaxStack];
            uint32_t wanted = 0;
            uint32_t missing = 0;
            int32_t count = 0;
            for (int32_t k = 0; k < MaxStack; ++k) {
                const uint32_t bit = ((particle.Kept >> k) & 1) & uint32_t{particle.Alpha[k] > 0};
                const uint32_t* block = findSquare(static_cast<int32_t>(style) * 3 + k, side);
                wanted |= bit << k;
                missing |= uint32_t{block == nullptr} << k;
                sources[count] = block + offset;
                scales[count] = DirectScale(particle.Alpha[k]);
                count += static_cast<int32_t>(bit);
            }
            if ((wanted & missing) == 0) [[likely]] {
                if (count != 0) {
                    batch.ByCount[count - 1](PixelAddress(batch.Dest, rect.Left, top),
                                             batch.Dest.Pitch, sources, scales, stride, side,
                                             bottom - top, rect.Left + stride <= batch.RowPixels);
                }
                return;
            }
        }
    }
    const int32_t left = std::max(rect.Left, 0);
    const int32_t right = std::min(rect.Right, batch.Dest.Width);
    const int32_t top = std::max(rect.Top, batch.RowBegin);
    const int32_t bottom = std::min(rect.Bottom, batch.RowEnd);
    // Nothing of the particle reaches these rows, by the blocks or by the general path.
    if (right <= left || bottom <= top) {
        return;
    }
    const int64_t width = int64_t{rect.Right} - rect.Left;
    const int64_t height = int64_t{rect.Bottom} - rect.Top;
    const bool small = width <= ScaledPatterns::MaxSide && height <= ScaledPatterns::MaxSide;
    const intptr_t stride = small ? ScaledPatterns::Stride(static_cast<int32_t>(width)) : 0;
    const intptr_t offset = small ? (top - rect.Top) * stride + (left - rect.Left) : 0;
    // A square wholly inside the surface's columns, with room in its rows for the padding of
    // its blocks, is added in whole vectors.
    const bool padded = small && rect.Left >= 0 && rect.Right <= batch.Dest.Width &&
                        rect.Left + stride <= batch.RowPixels;
    uint8_t* const at = PixelAddress(batch.Dest, left, top);
    const uint32_t* sources[MaxStack];
    uint32_t scales[MaxStack];
    int32_t count = 0;
    const int32_t style = particle.Style;
    if (small && width == height && style >= 0 && int64_t{style} * 3 + 2 < patternCount) {
        const auto side = static_cast<int32_t>(width);
        const uint32_t* blocks[MaxStack];
        uint32_t wanted = 0;
        uint32_t missing = 0;
        for (int32_t k = 0; k < MaxStack; ++k) {
            const uint32_t bit = ((particle.Kept >> k) & 1) & uint32_t{particle.Alpha[k] > 0};
            blocks[k] = findSquare(style * 3 + k, side);
            wanted |= bit << k;
            missing |= uint32_t{blocks[k] == nullptr} << k;
        }
        if ((wanted & missing) == 0) [[likely]] {
            for (int32_t k = 0; k < MaxStack; ++k) {
                sources[count] = blocks[k] + offset;
                scales[count] = DirectScale(particle.Alpha[k]);
                count += static_cast<int32_t>((wanted >> k) & 1);
            }
            if (batch.ByCount != nullptr && count != 0) [[likely]] {
                batch.ByCount[count - 1](at, batch.Dest.Pitch, sources, scales, stride,
                                         right - left, bottom - top, padded);
            } else {
                AddBlocks(batch, at, sources, 0, scales, count, stride, right - left, bottom - top,
                          padded);
            }
            return;
        }
    }
    for (int32_t k = 0; k < static_cast<int32_t>(PassesPerParticle); ++k) {
        const int32_t alpha = particle.Alpha[k];
        if (((particle.Kept >> k) & 1) == 0 || alpha <= 0) {
            continue;
        }
        const int32_t pattern = PassPattern(particle.Style, k);
        if (pattern < 0 || pattern >= patternCount) {
            continue;
        }
        const uint32_t* block =
            small ? findBlock(pattern, static_cast<int32_t>(width), static_cast<int32_t>(height))
                  : nullptr;
        if (block == nullptr) {
            // The passes before it first, so that every pixel gets them in order.
            AddBlocks(batch, at, sources, offset, scales, count, stride, right - left, bottom - top,
                      padded);
            count = 0;
            BlendRectRows(batch.Dest, batch.Source, rect, batch.Patterns[pattern],
                          ChooseBlend(batch.Dest, alpha), alpha, batch.Transparent, batch.ColorKey,
                          batch.RowBegin, batch.RowEnd);
            continue;
        }
        sources[count] = block;
        scales[count] = DirectScale(alpha);
        ++count;
    }
    AddBlocks(batch, at, sources, offset, scales, count, stride, right - left, bottom - top,
              padded);
}

// Most particles through the level's particle kernel, the others one by one.
template <class FindBlock, class FindSquare>
void DrawRecords(const BatchDraw& batch, std::span<const ParticlePasses> particles,
                 FindBlock&& findBlock, FindSquare&& findSquare) {
    // Two loops: with no call the compiler cannot see through, the batch's values stay in
    // registers.
    if (batch.Squares == nullptr) {
        for (const ParticlePasses& particle : particles) {
            DrawRecord(batch, particle, findBlock, findSquare);
        }
        return;
    }
    const size_t count = particles.size();
    for (size_t i = 0; i < count; ++i) {
        i += batch.Squares(batch.SquareBatch, particles.data() + i, count - i);
        if (i == count) {
            return;
        }
        DrawRecord(batch, particles[i], findBlock, findSquare);
    }
}

// The particle kernel where the destination has one and `scaled` its sets (null otherwise).
ParticlesKernel SquaresKernel(const SurfaceView& dest, const ScaledPatterns* scaled) {
    return scaled != nullptr ? ParticlesKernelFor(dest.Layout) : nullptr;
}

ParticleSquares SquareBatch(const SurfaceView& dest, const ScaledPatterns* scaled, int32_t rowBegin,
                            int32_t rowEnd) {
    return ParticleSquares{dest.Pixels,
                           dest.Pitch,
                           dest.Width,
                           rowBegin,
                           rowEnd,
                           RowPixels(dest),
                           scaled != nullptr ? scaled->ParticleSets() : nullptr,
                           scaled != nullptr ? scaled->ParticleStyles() : 0};
}

} // namespace

bool CanDrawParticleRows(const SurfaceView& dest) {
    return CanBlendRows(dest);
}

void DrawParticlePasses(const SurfaceView& dest, const SurfaceView& source,
                        std::span<const TRect> patterns, ScaledPatterns& scaled,
                        std::span<const ParticlePasses> particles, bool transparent,
                        uint32_t colorKey) {
    if (dest.Width == 0 || dest.Height == 0 || source.Width == 0 || source.Height == 0) {
        return;
    }
    if (!CanBlendRows(dest)) {
        DrawParticlesAsPasses(particles, [&](std::span<const AdditivePass> passes) {
            DrawAdditivePasses(dest, source, patterns, scaled, passes, transparent, colorKey);
        });
        return;
    }
    const int32_t patternCount = static_cast<int32_t>(patterns.size());
    scaled.Prepare(patternCount, transparent, colorKey);
    const BatchDraw batch{dest,
                          source,
                          patterns,
                          transparent,
                          colorKey,
                          AddKernelFor(dest.Layout),
                          StackKernelFor(dest.Layout),
                          RowsKernelsFor(dest.Layout),
                          0,
                          dest.Height,
                          RowPixels(dest),
                          SquaresKernel(dest, &scaled),
                          SquareBatch(dest, &scaled, 0, dest.Height)};
    DrawRecords(
        batch, particles,
        [&](int32_t pattern, int32_t width, int32_t height) {
            return scaled.Find(pattern, width, height, source, patterns[pattern]);
        },
        [&scaled](int32_t pattern, int32_t side) { return scaled.Square(pattern, side); });
}

void DrawParticleRows(const SurfaceView& dest, const ParticleRowSource& source,
                      std::span<const ParticlePasses> particles, int32_t rowBegin, int32_t rowEnd) {
    if (dest.Width == 0 || dest.Height == 0 || source.Source.Width == 0 ||
        source.Source.Height == 0 || !CanBlendRows(dest)) {
        return;
    }
    const int32_t patternCount = static_cast<int32_t>(source.Patterns.size());
    const ScaledPatterns* scaled = source.Scaled;
    if (scaled != nullptr &&
        !scaled->PreparedFor(patternCount, source.Transparent, source.ColorKey)) {
        scaled = nullptr;
    }
    const BatchDraw batch{
        dest,
        source.Source,
        source.Patterns,
        source.Transparent,
        source.ColorKey,
        AddKernelFor(dest.Layout),
        StackKernelFor(dest.Layout),
        RowsKernelsFor(dest.Layout),
        std::max(rowBegin, 0),
        std::min(rowEnd, dest.Height),
        RowPixels(dest),
        SquaresKernel(dest, scaled),
        SquareBatch(dest, scaled, std::max(rowBegin, 0), std::min(rowEnd, dest.Height))};
    DrawRecords(
        batch, particles,
        [scaled](int32_t pattern, int32_t width, int32_t height) {
            return scaled != nullptr ? scaled->Existing(pattern, width, height) : nullptr;
        },
        [scaled](int32_t pattern, int32_t side) {
            return scaled != nullptr ? scaled->Square(pattern, side) : nullptr;
        });
}
