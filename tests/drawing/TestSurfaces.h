#pragma once

// Test surfaces with guard bytes, and the kernels a test runs with.

#include "drawing/BlendRect.h"
#include "drawing/SurfaceView.h"
#include "tests/support/InstructionSetLevels.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Pixel memory with guard bytes around it and a pitch wider than the rows, so that a blend that
// strays outside its surface shows in the bytes it should not have touched.
struct GuardedSurface {
    static constexpr int32_t Margin = 64;

    std::vector<uint8_t> Bytes;
    SurfaceView View;

    // `padding` bytes after each row, inside the pitch.
    GuardedSurface(int32_t width, int32_t height, int32_t bitCount, uint32_t redMask,
                   uint32_t greenMask, uint32_t blueMask, bool palette = false,
                   int32_t padding = 12) {
        const int32_t pitch = width * (bitCount / 8) + padding;
        Bytes.assign(static_cast<size_t>(pitch) * height + 2 * Margin, 0xA5);
        View = palette ? MakePaletteView(Bytes.data() + Margin, width, height, pitch)
                       : MakeDirectView(Bytes.data() + Margin, width, height, pitch, bitCount,
                                        redMask, greenMask, blueMask);
    }
    GuardedSurface(const GuardedSurface& other) : Bytes(other.Bytes), View(other.View) {
        View.Pixels = Bytes.data() + Margin;
    }
    GuardedSurface& operator=(const GuardedSurface&) = delete;

    void Randomize(std::mt19937& random, int32_t blackPercent) {
        for (int32_t y = 0; y < View.Height; ++y) {
            for (int32_t x = 0; x < View.Width; ++x) {
                const bool black = static_cast<int32_t>(random() % 100) < blackPercent;
                WritePixel(View, x, y, black ? 0 : static_cast<uint32_t>(random()));
            }
        }
    }
    uint32_t At(int32_t x, int32_t y) const { return ReadPixel(View, x, y); }
    void Set(int32_t x, int32_t y, uint32_t pixel) { WritePixel(View, x, y, pixel); }
    void Fill(uint32_t pixel) {
        for (int32_t y = 0; y < View.Height; ++y) {
            for (int32_t x = 0; x < View.Width; ++x) {
                Set(x, y, pixel);
            }
        }
    }
};

// The kernels of a test: a level's (through its instruction set), or none for the reference
// alone.
using KernelChoice = std::optional<SimdLevel>;

// Puts the choice in use; false where the processor lacks the level.
inline bool UseKernels(KernelChoice choice) {
    if (!choice) {
        UseBlendKernels(nullptr);
        return true;
    }
    return UseLevel(*choice);
}

inline std::string KernelChoiceName(const testing::TestParamInfo<KernelChoice>& info) {
    return info.param ? SimdLevelName(*info.param) : "reference";
}
