// BlendRect: the clipped additive blend of one rectangle, handed to the kernels in use.

#include "drawing/BlendRect.h"

#include "drawing/BlendSampling.h"

#include <algorithm>
#include <atomic>

// The fast blend: the same guards and walk as the reference, then one kernel chosen per call by
// (destination layout, kernels in use), fed with source pixels that are already sampled, expanded
// and colour-keyed. Anything without a kernel goes to the reference.

using namespace blend_kernels;

namespace {

// Written when the instruction set is chosen or a test changes it, between frames; drawing
// threads only read it.
std::atomic<const KernelTable*> KernelsInUse{&PlainKernels};

// Keeps the low 32 bits, so an oversized 16.16 value wraps: 40000 * 65536 = 2621440000 becomes
// -1673527296, which PlanWalk then refuses as a negative start.
int32_t Wrap(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

const KernelTable* TableInUse() {
    // Relaxed order makes only the pointer read atomic. It does not order the table's contents, so
    // a table filled at run time must be complete and visible to the drawing threads by other
    // means.
    return KernelsInUse.load(std::memory_order_relaxed);
}

// The clipped walk: which destination pixels are written and where in the source each is read.
struct Walk {
    // The steps divide by the unclipped size, so clipping never changes the scale.
    int64_t DestWidth;  // unclipped
    int64_t DestHeight; // unclipped
    int32_t StepX, StepY;
    // Destination columns and rows cut off at the left and top edges; 0 where nothing is cut.
    int32_t ClipSkipX, ClipSkipY;
    int32_t Left, Top, Width, Height; // clipped
    // 16.16 source position of the first pixel that survives clipping.
    int32_t X0, Y0;
};

// Returns false when there is nothing to draw. `walk` may then be only partly filled and must not
// be used.
bool PlanWalk(const SurfaceView& dest, const SurfaceView& source, const TRect& destRect,
              const TRect& sourceRect, Walk& walk) {
    // Also keeps both divisors below above zero.
    if (destRect.Left >= destRect.Right || destRect.Top >= destRect.Bottom) {
        return false;
    }
    if (!SourceRectInside(source, sourceRect)) {
        return false;
    }
    walk.DestWidth = int64_t{destRect.Right} - destRect.Left;
    walk.DestHeight = int64_t{destRect.Bottom} - destRect.Top;
    // Source pixels per destination pixel in 16.16, rounded down: 32 pixels onto 48 give 43690, so
    // the last column reads (47 * 43690) >> 16 = 31, still inside the source.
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

    // Moves the start past the clipped columns. With destRect.Left = -10, a step of 32768 (half a
    // pixel) and sourceRect.Left = 8, X0 is 327680 + 524288 = 851968, which is source column 13.
    walk.X0 = Wrap(int64_t{walk.ClipSkipX} * walk.StepX + int64_t{sourceRect.Left} * 65536);
    walk.Y0 = Wrap(int64_t{walk.ClipSkipY} * walk.StepY + int64_t{sourceRect.Top} * 65536);
    // The walks step in unsigned arithmetic, where a negative start would turn into a huge source
    // index.
    if (walk.X0 < 0 || walk.Y0 < 0) {
        return false;
    }
    // This is the position one step after the last pixel. It may equal the source size because
    // nothing is read there.
    return (Wrap(int64_t{walk.Width} * walk.StepX + walk.X0) >> 16) <= source.Width &&
           (Wrap(int64_t{walk.Height} * walk.StepY + walk.Y0) >> 16) <= source.Height;
}

// Copies raw palette indices without the sampler or a kernel. The key is compared as a whole
// number, so one above 255 matches no pixel.
void CopyIndexed(const SurfaceView& dest, const SurfaceView& source, const Walk& walk,
                 bool keyEnabled, uint32_t colorKey) {
    uint32_t positionY = static_cast<uint32_t>(walk.Y0);
    for (int32_t j = 0; j < walk.Height; ++j) {
        const uint8_t* sourceRow = PixelAddress(source, 0, static_cast<int32_t>(positionY >> 16));
        uint8_t* destRow = PixelAddress(dest, walk.Left, walk.Top + j);
        uint32_t positionX = static_cast<uint32_t>(walk.X0);
        for (int32_t i = 0; i < walk.Width; ++i) {
            const uint8_t s = sourceRow[positionX >> 16];
            // Advances before the key test, so that a skipped pixel still uses up its step.
            positionX += static_cast<uint32_t>(walk.StepX);
            if (!keyEnabled || s != colorKey) {
                destRow[i] = s;
            }
        }
        positionY += static_cast<uint32_t>(walk.StepY);
    }
}

// Large rectangles: each row sampled into a small buffer by the walk itself. Only the walk's rows
// that lie in [rowBegin, rowEnd) are drawn, each from where the whole walk reads it.
void AddSampledRows(const SurfaceView& dest, const Walk& walk, const SourceSampler& sampler,
                    RectKernel kernel, uint32_t alpha, int32_t rowBegin, int32_t rowEnd) {
    // Bounds the stack buffer to 1 KB whatever the width: a row of 600 pixels goes out as 256, 256
    // and 88.
    constexpr int32_t Chunk = 256;
    uint32_t buffer[Chunk];
    // Converts surface rows to rows of the walk: with Top = 20 and rowBegin = 50, drawing starts
    // at walk row 30. A band that misses the walk leaves the loop empty.
    const int32_t first = std::max(rowBegin - walk.Top, 0);
    const int32_t end = std::min(rowEnd - walk.Top, walk.Height);
    // Unsigned multiplication wraps exactly as repeated addition does, so a band starts on the
    // same source row that a full walk would have reached.
    uint32_t positionY = static_cast<uint32_t>(walk.Y0) +
                         static_cast<uint32_t>(first) * static_cast<uint32_t>(walk.StepY);
    for (int32_t j = first; j < end; ++j) {
        const int32_t sourceY = static_cast<int32_t>(positionY >> 16);
        // Restarts for each row but carries on across the chunks of a row, so chunk borders leave
        // no seam.
        uint32_t positionX = static_cast<uint32_t>(walk.X0);
        for (int32_t done = 0; done < walk.Width; done += Chunk) {
            const int32_t count = std::min(Chunk, walk.Width - done);
            for (int32_t i = 0; i < count; ++i) {
                buffer[i] = sampler.At(static_cast<int32_t>(positionX >> 16), sourceY);
                positionX += static_cast<uint32_t>(walk.StepX);
            }
            // Each call passes a single row, so the source stride of 0 is never needed to reach
            // another one.
            kernel(PixelAddress(dest, walk.Left + done, walk.Top + j), dest.Pitch, buffer, 0, count,
                   1, alpha);
        }
        positionY += static_cast<uint32_t>(walk.StepY);
    }
}

} // namespace

RectKernel blend_kernels::AddKernelFor(PixelLayout layout) {
    const KernelTable* table = TableInUse();
    // The layout's numeric value is the index, so the table's arrays must follow the order of
    // PixelLayout.
    return table != nullptr ? table->Add[static_cast<int>(layout)] : nullptr;
}

StackKernel blend_kernels::StackKernelFor(PixelLayout layout) {
    const KernelTable* table = TableInUse();
    return table != nullptr ? table->Stack[static_cast<int>(layout)] : nullptr;
}

const RowsKernel* blend_kernels::RowsKernelsFor(PixelLayout layout) {
    const KernelTable* table = TableInUse();
    const RowsKernel* rows = table != nullptr ? table->Rows[static_cast<int>(layout)] : nullptr;
    // A list whose first entry is null counts as no list, which lets callers test one pointer
    // before indexing by count - 1.
    return rows != nullptr && rows[0] != nullptr ? rows : nullptr;
}

ParticlesKernel blend_kernels::ParticlesKernelFor(PixelLayout layout) {
    const KernelTable* table = TableInUse();
    // Other layouts get null here, and their particles are then drawn one by one.
    return table != nullptr && layout == PixelLayout::Xrgb8888 ? table->Squares : nullptr;
}

void UseBlendKernels(const KernelTable* kernels) {
    KernelsInUse.store(kernels, std::memory_order_relaxed);
}

const KernelTable* BlendKernelsInUse() {
    return TableInUse();
}

void BlendRect(const SurfaceView& dest, const SurfaceView& source, const TRect& destRect,
               const TRect& sourceRect, Blend blend, int32_t alpha, bool colorKeyEnabled,
               uint32_t colorKey) {
    const bool adds = blend == BlendAdd || blend == BlendScaledAdd;
    const bool copiesIndices = blend == BlendCopy && dest.BitCount == 8 && source.BitCount == 8;
    // The layout is looked up only for an add onto a direct-colour surface; every other case
    // leaves the kernel null.
    const RectKernel kernel =
        adds && dest.Kind == SurfaceKind::Direct ? AddKernelFor(dest.Layout) : nullptr;
    // A null table sends even the index copy to the reference, so that switching the kernels off
    // switches off every fast path.
    if (TableInUse() == nullptr || (adds && kernel == nullptr) || (!adds && !copiesIndices)) {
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
    // The walk is already clipped to the surface, so the full row range cuts nothing more. The
    // temporary sampler refers to `source` and lives until the call returns.
    AddSampledRows(dest, walk, SourceSampler(source, colorKeyEnabled, colorKey), kernel,
                   AddScale(blend, alpha), 0, dest.Height);
}

bool CanBlendRows(const SurfaceView& dest) {
    return TableInUse() != nullptr && dest.Kind == SurfaceKind::Direct &&
           AddKernelFor(dest.Layout) != nullptr;
}

void BlendRectRows(const SurfaceView& dest, const SurfaceView& source, const TRect& destRect,
                   const TRect& sourceRect, Blend blend, int32_t alpha, bool colorKeyEnabled,
                   uint32_t colorKey, int32_t rowBegin, int32_t rowEnd) {
    const RectKernel kernel = CanBlendRows(dest) ? AddKernelFor(dest.Layout) : nullptr;
    if (kernel == nullptr || (blend != BlendAdd && blend != BlendScaledAdd)) {
        return; // not a blend that rows can be drawn apart for
    }
    // Planned for the whole rectangle, not for the band. Steps and start are then the same for
    // every band, and separately drawn bands join without a shift.
    Walk walk;
    if (!PlanWalk(dest, source, destRect, sourceRect, walk)) {
        return;
    }
    // Limits the band to the surface; an inverted or outside band draws nothing.
    AddSampledRows(dest, walk, SourceSampler(source, colorKeyEnabled, colorKey), kernel,
                   AddScale(blend, alpha), std::max(rowBegin, 0), std::min(rowEnd, dest.Height));
}
