#pragma once

// The particle draws of one frame, for timing the blend: what the fountain asks of the drawing
// surface, from a fixed seed.

#include "drawing/AdditivePass.h"
#include "drawing/BlendRect.h"
#include "drawing/BlendSampling.h"
#include "drawing/DrawAdditive.h"
#include "drawing/PictureItem.h"
#include "drawing/SoftwareSurface.h"
#include "drawing/TRect.h"
#include "fountain/InstructionSet.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <utility>
#include <vector>

// The pixel formats and the kernel levels the benchmarks compare, by the names they print.
inline constexpr std::pair<const char*, PixelFormat> BlendFormats[] = {
    {"xrgb8888", PixelFormat::Xrgb8888},
    {"rgb888", PixelFormat::Rgb888},
    {"rgb565", PixelFormat::Rgb565},
    {"rgb555", PixelFormat::Rgb555}};
// A kernel level: a level's kernels, or none for the reference alone.
using BlendLevel = std::optional<SimdLevel>;
inline std::vector<BlendLevel> BlendLevels() {
    std::vector<BlendLevel> levels = {std::nullopt};
    for (const InstructionSet* set : InstructionSets()) {
        levels.emplace_back(set->Level);
    }
    return levels;
}
inline const char* BlendLevelName(BlendLevel level) {
    return level ? SimdLevelName(*level) : "reference";
}
// Puts the level's kernels in use; false where the processor lacks it.
inline bool UseBlendLevel(BlendLevel level) {
    if (!level) {
        UseBlendKernels(nullptr);
        return true;
    }
    return UseInstructionSet(*level) == *level;
}

struct BlendFrame {
    std::vector<AdditivePass> Passes;
    int64_t Pixels = 0; // destination pixels written or keyed, after clipping
};

// `particles` particles, three passes each, squares `minSize` to `maxSize` wide, Alpha 0 to 254.
inline BlendFrame MakeBlendFrame(int32_t particles, int32_t minSize, int32_t maxSize,
                                 uint32_t seed) {
    std::mt19937 random(seed);
    BlendFrame frame;
    for (int32_t p = 0; p < particles; ++p) {
        const int32_t size = std::uniform_int_distribution<int32_t>(minSize, maxSize)(random);
        const int32_t left = std::uniform_int_distribution<int32_t>(-10, 400)(random);
        const int32_t top = std::uniform_int_distribution<int32_t>(-10, 300)(random);
        const int32_t style = std::uniform_int_distribution<int32_t>(0, 2)(random);
        const TRect dest{left, top, left + size, top + size};
        for (int32_t pass = 0; pass < 3; ++pass) {
            const int32_t alpha = std::uniform_int_distribution<int32_t>(0, 254)(random);
            frame.Passes.push_back({dest, 3 * style + pass, alpha});
            if (alpha > 0) {
                const int32_t w = std::min(dest.Right, 400) - std::max(dest.Left, 0);
                const int32_t h = std::min(dest.Bottom, 300) - std::max(dest.Top, 0);
                frame.Pixels += w > 0 && h > 0 ? int64_t{w} * h : 0;
            }
        }
    }
    return frame;
}

// The 400 by 300 drawing surface and the sheet's "Particle" item, in one format, drawn as the
// fountain draws: batches of up to 240 passes.
struct BlendScene {
    static constexpr size_t BatchSize = 240;

    class Host : public PatternSurfaceHost {
      public:
        explicit Host(PixelFormat format) : format_(format) {}
        bool DrawingObjectsExist() const override { return true; }
        std::unique_ptr<LockableSurface> CreatePatternSurface(int32_t width, int32_t height,
                                                              bool) override {
            return std::make_unique<SoftwareSurface>(width, height, format_);
        }

      private:
        PixelFormat format_;
    };

    std::unique_ptr<SoftwareSurface> Dest;
    Host PatternHost;
    TPictureCollectionItem Sheet;

    explicit BlendScene(PixelFormat format)
        : Dest(std::make_unique<SoftwareSurface>(400, 300, format)), PatternHost(format) {
        SetUpParticleItem(Sheet);
        Sheet.DrawingObjectsCreated(PatternHost);
        Sheet.DrawingSurfacesRestored(PatternHost);
    }

    void Draw(const BlendFrame& frame) {
        const std::span<const AdditivePass> passes(frame.Passes);
        for (size_t first = 0; first < passes.size(); first += BatchSize) {
            Sheet.DrawPasses(*Dest,
                             passes.subspan(first, std::min(BatchSize, passes.size() - first)));
        }
    }
};

// The same passes as kernel calls alone, on blocks sampled beforehand: what the draw would cost
// with no lookup, no lock and no classification. A particle's passes go through one call, as the
// draw sends them. Only for layouts with a kernel at the level in use (otherwise empty).
struct KernelFrame {
    struct Call {
        uint8_t* Dest;
        const uint32_t* Sources[blend_kernels::MaxStack];
        uint32_t Alphas[blend_kernels::MaxStack];
        int32_t Count;
        intptr_t Stride;
        int32_t Width, Height;
        bool Padded;
    };
    blend_kernels::RectKernel Kernel = nullptr;
    blend_kernels::StackKernel Stack = nullptr;
    intptr_t DestPitch = 0;
    std::vector<Call> Calls;
    ScaledPatterns Blocks;

    KernelFrame(BlendScene& scene, const BlendFrame& frame) {
        const SurfaceView& dest = scene.Dest->View();
        Kernel = blend_kernels::AddKernelFor(dest.Layout);
        Stack = blend_kernels::StackKernelFor(dest.Layout);
        DestPitch = dest.Pitch;
        LockableSurface& sheet = *scene.Sheet.Pattern(0).Surface;
        SurfaceView source;
        if (Kernel == nullptr || !sheet.Lock(source)) {
            return;
        }
        Blocks.Prepare(scene.Sheet.PatternCount(), true, sheet.ColorKey());
        const TRect* previous = nullptr;
        for (const AdditivePass& pass : frame.Passes) {
            const TRect& r = pass.DestRect;
            const int32_t width = r.Right - r.Left;
            const int32_t height = r.Bottom - r.Top;
            const int32_t left = std::max(r.Left, 0), top = std::max(r.Top, 0);
            const int32_t right = std::min(r.Right, dest.Width);
            const int32_t bottom = std::min(r.Bottom, dest.Height);
            if (pass.Alpha <= 0 || right <= left || bottom <= top) {
                previous = nullptr;
                continue;
            }
            const uint32_t* block = Blocks.Find(pass.PatternIndex, width, height, source,
                                                scene.Sheet.Pattern(pass.PatternIndex).Rect) +
                                    (top - r.Top) * ScaledPatterns::Stride(width) + (left - r.Left);
            const uint32_t alpha = AddScale(ChooseBlend(dest, pass.Alpha), pass.Alpha);
            const bool stacks = Stack != nullptr && previous != nullptr &&
                                previous->Left == r.Left && previous->Top == r.Top &&
                                previous->Right == r.Right && previous->Bottom == r.Bottom &&
                                Calls.back().Count < blend_kernels::MaxStack;
            if (stacks) {
                Call& call = Calls.back();
                call.Sources[call.Count] = block;
                call.Alphas[call.Count++] = alpha;
            } else {
                Calls.push_back({PixelAddress(dest, left, top),
                                 {block},
                                 {alpha},
                                 1,
                                 ScaledPatterns::Stride(width),
                                 right - left,
                                 bottom - top,
                                 r.Left >= 0 && r.Right <= dest.Width &&
                                     (r.Left + ScaledPatterns::Stride(width)) * 4 <= dest.Pitch});
            }
            previous = &r;
        }
        sheet.Unlock();
    }

    void Draw() const {
        for (const Call& call : Calls) {
            if (Stack != nullptr) {
                Stack(call.Dest, DestPitch, call.Sources, call.Alphas, call.Count, call.Stride,
                      call.Width, call.Height, call.Padded);
            } else {
                Kernel(call.Dest, DestPitch, call.Sources[0], call.Stride, call.Width, call.Height,
                       call.Alphas[0]);
            }
        }
    }
};
