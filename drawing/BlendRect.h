#pragma once

// BlendRect, the additive blend of one rectangle, and the kernels it uses.

#include "drawing/SurfaceView.h"
#include "drawing/TRect.h"

#include <cstdint>

enum Blend : uint8_t {
    BlendCopy,      // the source pixel (a palette index) replaces the destination's
    BlendAdd,       // per channel min(255, s + d)
    BlendScaledAdd, // per channel min(255, d + ((s * Alpha) >> 8))
};

// Draws SourceRect of Source scaled into DestRect of Dest (nearest pixel, 16.16 steps, clipped to
// Dest). BlendScaledAdd takes Alpha clamped to 0..256 (256 adds in full). Pixels of Source equal to
// ColorKey are skipped when ColorKeyEnabled (low 24 bits only for 32-bit sources). Silently does
// nothing for any rectangle it cannot draw. The fast version; identical in every written byte to
// BlendRectReference. It samples the source row by row; a picture item's batches draw from
// pre-scaled blocks of its patterns instead (DrawAdditivePasses).
void BlendRect(const SurfaceView& dest, const SurfaceView& source, const TRect& destRect,
               const TRect& sourceRect, Blend blend, int32_t alpha, bool colorKeyEnabled,
               uint32_t colorKey);

// Whether BlendRectRows can draw adds onto `dest`: a direct-colour layout with a kernel among
// those in use.
bool CanBlendRows(const SurfaceView& dest);
// BlendRect's adds (BlendAdd, BlendScaledAdd) in the rows [rowBegin, rowEnd) of Dest only, each
// pixel exactly as BlendRect writes it, and nothing elsewhere; so rows apart can be drawn apart,
// at the same time. Draws nothing where CanBlendRows is false or for another blend.
void BlendRectRows(const SurfaceView& dest, const SurfaceView& source, const TRect& destRect,
                   const TRect& sourceRect, Blend blend, int32_t alpha, bool colorKeyEnabled,
                   uint32_t colorKey, int32_t rowBegin, int32_t rowEnd);

// The plain per-pixel implementation that the fast kernels must match.
void BlendRectReference(const SurfaceView& dest, const SurfaceView& source, const TRect& destRect,
                        const TRect& sourceRect, Blend blend, int32_t alpha, bool colorKeyEnabled,
                        uint32_t colorKey);

// The full add's strength for a blend and Alpha: 256 for BlendAdd ((s * 256) >> 8 is s),
// otherwise Alpha clamped to 0..256.
inline uint32_t AddScale(Blend blend, int32_t alpha) {
    return blend == BlendAdd ? 256u
                             : static_cast<uint32_t>(alpha < 0     ? 0
                                                     : alpha > 256 ? 256
                                                                   : alpha);
}

namespace blend_kernels {
struct KernelTable;
}
// The kernels the fast blends use: those of the instruction set in use, which hands them over when
// it is chosen (fountain/InstructionSet.h), and the plain ones until then; null leaves every blend
// to the reference (for tests that compare against it).
void UseBlendKernels(const blend_kernels::KernelTable* kernels);
const blend_kernels::KernelTable* BlendKernelsInUse();
