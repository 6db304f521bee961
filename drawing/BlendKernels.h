#pragma once

// Internal to the blend: the specialised per-format kernels behind BlendRect, one table per
// instruction set. Included by the AVX2 kernels' file, so it declares and defines nothing inline
// that other files use.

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

// One level's kernels: a RectKernel for each PixelLayout (null for Other) and, where the level has
// one, a StackKernel (its stacked rows). Each level's table lives in that level's own file,
// compiled with that level's flags (see processor/CMakeLists.txt), and belongs to the level's
// InstructionSet (fountain/InstructionSet.h); a build without the instruction set fills the table
// with a lower level's kernels.
struct KernelTable {
    RectKernel Add[5];
    StackKernel Stack[5];
    RowsKernel Rows[5][MaxStack]; // null where Stack is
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
    static constexpr KernelTable Table() {
        return KernelTable{{nullptr, Add, AddRgb888Scalar, AddRgb565Scalar, AddRgb555Scalar},
                           {nullptr, Stack, nullptr, nullptr, nullptr},
                           {{},
                            {Rows::template Add<1>, Rows::template Add<2>, Rows::template Add<3>},
                            {},
                            {},
                            {}}};
    }
};

// The plain kernels, for a level the build has no code for.
inline constexpr KernelTable PlainKernelTable() {
    return KernelTable{
        {nullptr, AddXrgb8888Scalar, AddRgb888Scalar, AddRgb565Scalar, AddRgb555Scalar}, {}, {}};
}

} // namespace blend_kernels
