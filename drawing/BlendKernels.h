#pragma once

// Internal to the blend: the specialised per-format kernels behind BlendRect, one table per
// instruction set. Included by the AVX2 kernels' file, so it declares and defines nothing inline
// that other files use.

#include "drawing/ParticlePasses.h"

#include <cstdint>

namespace blend_kernels {

// Source pixels reach the kernels already sampled and expanded: 0x00RRGGBB with 8-bit channels,
// or KeptPixel where the colour key hides the source (the destination pixel stays as it is).
inline constexpr uint32_t KeptPixel = 0xFF000000u;

// Adds `source` (width by height, rows `sourceStride` apart) scaled by alpha / 256 (alpha 0 to
// 256) to the destination, saturating each channel, writing every non-kept pixel anew.
using RectKernel = void (*)(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                            intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha);

// Adds `count` (1 to 3) blocks onto the same destination rectangle one after another, exactly as
// that many RectKernel calls in that order would (each add saturates before the next), reading
// and writing the destination once. With `padded`, each source row holds KeptPixel from `width`
// up to PaddedWidth(width), and the destination row has room for that many pixels: the kernel
// may then add whole vectors over them all, writing the pixels past `width` back as they were.
using StackKernel = void (*)(uint8_t* dest, intptr_t destPitch, const uint32_t* const* sources,
                             const uint32_t* alphas, int32_t count, intptr_t sourceStride,
                             int32_t width, int32_t height, bool padded);
inline constexpr int32_t MaxStack = 3;

// A StackKernel for one count of blocks (RowsKernels[count - 1]), for callers that know the count
// and save the dispatch on it.
using RowsKernel = void (*)(uint8_t* dest, intptr_t destPitch, const uint32_t* const* sources,
                            const uint32_t* alphas, intptr_t sourceStride, int32_t width,
                            int32_t height, bool padded);

// A row of `width` pixels rounded up to whole vectors of the widest kernel (eight 32-bit pixels,
// one AVX2 register; two 128-bit vectors of SSE2 and NEON).
inline constexpr int32_t VectorPixels = 8;
inline constexpr int32_t PaddedWidth(int32_t width) {
    return (width + VectorPixels - 1) / VectorPixels * VectorPixels;
}

// Squares wider than this have no blocks.
inline constexpr int32_t MaxSquareSide = 32;

// One style's three square blocks of one side (red, green, blue) as the particle kernels read them,
// one allocation, row by row: a row of each block, then a row of the mask. The blocks are widened:
// per eight pixels of a padded row, 64 bytes of 16-bit lanes holding each byte b as b * 128, the
// pixels in the order {0, 1, 4, 5} then {2, 3, 6, 7} (what an AVX2 byte unpack gives, so that a
// pack restores the order), ready for a multiply whose high half is (b * scale) >> 8: an unsigned
// one by 2 * scale, or a signed doubling one by scale. The mask's 32-bit pixels are 0x00FFFFFF
// or'ed with the top bytes the three blocks' pixels have in common: KeptPixel where all three keep
// the destination's pixel.
struct ParticleSetLayout {
    static constexpr int32_t LaneShift = 7;
    // Block k's part of a row starts at k * WideRowBytes, the mask's at MaskOffset.
    static constexpr intptr_t WideRowBytes(int32_t side) { return intptr_t{PaddedWidth(side)} * 8; }
    static constexpr intptr_t MaskOffset(int32_t side) { return 3 * WideRowBytes(side); }
    static constexpr intptr_t RowBytes(int32_t side) {
        return MaskOffset(side) + intptr_t{PaddedWidth(side)} * 4;
    }
    static constexpr intptr_t Bytes(int32_t side) { return side * RowBytes(side); }
};

// What a batch of particles is drawn onto by a ParticlesKernel: a 32-bit destination (rows
// [RowBegin, RowEnd) only, RowPixels pixels of room in a row) and the particle sets, by
// Style * MaxSquareSide + side - 1 for the first Styles styles, null where one is not made.
struct ParticleSquares {
    uint8_t* Pixels;
    intptr_t Pitch;
    int32_t Width;
    int32_t RowBegin;
    int32_t RowEnd;
    int64_t RowPixels;
    const uint8_t* const* Sets;
    uint32_t Styles;
};

// Draws particles from the first on, each exactly as its three passes through RectKernel would,
// while each is a square wholly inside the destination's columns, all three of its passes kept and
// strong, its set made and room in its rows for whole padded vectors; squares wholly outside the
// rows are passed over. Returns how many it went through: the caller draws the next one another way
// and may then call again after it.
using ParticlesKernel = size_t (*)(const ParticleSquares& batch, const ParticlePasses* particles,
                                   size_t count);

// The loop of a ParticlesKernel around a level's `Wide::Square(dest, destPitch, set, side,
// firstRow, rows, red, green, blue)`, which adds a particle's three widened blocks (scales 1 to
// 256) to `rows` rows of the destination from the set's row `firstRow` on. Instantiated only with
// types local to a level's file, and built from nothing shared, so that no code compiled with one
// level's flags can stand in for another's.
template <class Wide>
size_t DrawParticleSquares(const ParticleSquares& batch, const ParticlePasses* particles,
                           size_t count) {
    // In locals: the kernel's byte stores could alias the batch, which would then be read again
    // for every particle.
    uint8_t* const pixels = batch.Pixels;
    const intptr_t pitch = batch.Pitch;
    const int32_t width = batch.Width, rowBegin = batch.RowBegin, rowEnd = batch.RowEnd;
    const int64_t rowPixels = batch.RowPixels;
    const uint8_t* const* const sets = batch.Sets;
    const uint32_t styles = batch.Styles;
    for (size_t i = 0; i < count; ++i) {
        const ParticlePasses& particle = particles[i];
        const TRect rect = particle.DestRect;
        if (rect.Left < 0 || rect.Right > width) {
            return i;
        }
        const int32_t side = rect.Right - rect.Left;
        if (side <= 0 || side > MaxSquareSide || int64_t{rect.Bottom} - rect.Top != side ||
            static_cast<uint32_t>(particle.Style) >= styles) {
            return i;
        }
        const int32_t top = rect.Top > rowBegin ? rect.Top : rowBegin;
        const int32_t bottom = rect.Bottom < rowEnd ? rect.Bottom : rowEnd;
        if (bottom <= top) {
            continue;
        }
        const int32_t red = particle.Alpha[0], green = particle.Alpha[1], blue = particle.Alpha[2];
        const uint32_t strong = uint32_t{red > 0} & uint32_t{green > 0} & uint32_t{blue > 0};
        if ((particle.Kept & 7) != 7 || strong == 0 || rect.Left + PaddedWidth(side) > rowPixels) {
            return i;
        }
        const uint8_t* set = sets[static_cast<size_t>(particle.Style) * MaxSquareSide + (side - 1)];
        if (set == nullptr) {
            return i;
        }
        // A direct-colour destination adds in full from strength 255 up.
        Wide::Square(pixels + top * pitch + intptr_t{rect.Left} * 4, pitch, set, side,
                     top - rect.Top, bottom - top, red >= 255 ? 256u : uint32_t(red),
                     green >= 255 ? 256u : uint32_t(green), blue >= 255 ? 256u : uint32_t(blue));
    }
    return count;
}

// One level's kernels: a RectKernel for each PixelLayout (null for Other) and, where the level has
// one, a StackKernel (its stacked rows). Each level's table lives in that level's own file,
// compiled with that level's flags (see processor/CMakeLists.txt), and belongs to the level's
// InstructionSet (fountain/InstructionSet.h); a build without the instruction set fills the table
// with a lower level's kernels.
struct KernelTable {
    RectKernel Add[5];
    StackKernel Stack[5];
    RowsKernel Rows[5][MaxStack]; // null where Stack is
    ParticlesKernel Squares;      // for Xrgb8888 destinations; may be null
};

extern const KernelTable PlainKernels; // BlendKernelsScalar.cpp
extern const KernelTable Sse2Kernels;  // BlendKernelsSse2.cpp (WebAssembly SIMD in the page)
extern const KernelTable Avx2Kernels; // BlendKernelsAvx2.cpp, run only where the processor has AVX2
extern const KernelTable NeonKernels; // BlendKernelsNeon.cpp

// The plain kernel of each layout, for the levels that share them.
void AddXrgb8888Scalar(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                       intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha);
void AddRgb888Scalar(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                     intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha);
void AddRgb565Scalar(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                     intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha);
void AddRgb555Scalar(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                     intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha);

// A level's table from its rows of pixels, `Rows::Add<Count>(dest, destPitch, sources, alphas,
// sourceStride, width, height, padded)` for Count 1 to MaxStack; the other layouts take the plain
// kernels.
// Rows is local to the level's file, so every instance of these is its file's own.
template <class Rows> struct StackedRows {
    static void Add(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                    intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha) {
        Rows::template Add<1>(dest, destPitch, &source, &alpha, sourceStride, width, height, false);
    }
    static void Stack(uint8_t* dest, intptr_t destPitch, const uint32_t* const* sources,
                      const uint32_t* alphas, int32_t count, intptr_t sourceStride, int32_t width,
                      int32_t height, bool padded) {
        // One to three blocks (the caller never asks for more).
        constexpr decltype(&Rows::template Add<1>) byCount[MaxStack] = {
            Rows::template Add<1>, Rows::template Add<2>, Rows::template Add<3>};
        byCount[count - 1](dest, destPitch, sources, alphas, sourceStride, width, height, padded);
    }
    static constexpr KernelTable Table(ParticlesKernel squares = nullptr) {
        return KernelTable{
            {nullptr, Add, AddRgb888Scalar, AddRgb565Scalar, AddRgb555Scalar},
            {nullptr, Stack, nullptr, nullptr, nullptr},
            {{}, {Rows::template Add<1>, Rows::template Add<2>, Rows::template Add<3>}, {}, {}, {}},
            squares};
    }
};

// The plain kernels, for a level the build has no code for.
inline constexpr KernelTable PlainKernelTable() {
    return KernelTable{
        {nullptr, AddXrgb8888Scalar, AddRgb888Scalar, AddRgb565Scalar, AddRgb555Scalar},
        {},
        {},
        nullptr};
}

} // namespace blend_kernels
