// The plainly written reference blend that every kernel level must match bit for bit.

#include "drawing/BlendRect.h"

#include <algorithm>

// Written for clarity, one pixel at a time, with every format decision made per pixel. The fast
// kernels are tested against this.

namespace {

// Wrap-around 32-bit arithmetic, as the position registers of the walk behave.
int32_t Wrap(int64_t value) {
    // Keeps the low 32 bits. 32768 * 65536 comes out as -2147483648, which the sign checks on the
    // start position then catch.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

int32_t Saturate(int32_t value) {
    // There is no lower bound because the sums are of channel values and a strength of 0 or more.
    return std::min(value, 255);
}

} // namespace

// Every guard returns before the first write, so a refused rectangle leaves the destination
// untouched. The guards and arithmetic mirror PlanWalk in BlendRect.cpp, and a change to one has
// to be made in the other or the two blends differ.
void BlendRectReference(const SurfaceView& dest, const SurfaceView& source, const TRect& destRect,
                        const TRect& sourceRect, Blend blend, int32_t alpha, bool colorKeyEnabled,
                        uint32_t colorKey) {
    // Without this an unknown value would reach the scaled add below with its alpha unclamped.
    if (blend != BlendCopy && blend != BlendAdd && blend != BlendScaledAdd) {
        return;
    }
    // Also keeps the divisors of the step calculation above zero.
    if (destRect.Left >= destRect.Right || destRect.Top >= destRect.Bottom) {
        return;
    }
    if (sourceRect.Left < 0 || sourceRect.Left >= sourceRect.Right ||
        sourceRect.Right > source.Width || sourceRect.Top < 0 ||
        sourceRect.Top >= sourceRect.Bottom || sourceRect.Bottom > source.Height) {
        return;
    }

    // Steps from the rectangles as given, before clipping.
    const int64_t destWidth = int64_t{destRect.Right} - destRect.Left;
    // Taken in 64 bits because the edges may be further apart than an int32_t can hold.
    const int64_t destHeight = int64_t{destRect.Bottom} - destRect.Top;
    // A 16.16 step, rounded down. Ten source pixels over three gives 218453, and the walk reads
    // columns 0, 3 and 6.
    const int32_t stepX = Wrap((int64_t{sourceRect.Right - sourceRect.Left} * 65536) / destWidth);
    const int32_t stepY = Wrap((int64_t{sourceRect.Bottom - sourceRect.Top} * 65536) / destHeight);

    int32_t left = destRect.Left;
    int32_t clipSkipX = 0;
    if (left < 0) {
        // Counts the destination pixels cut off on the left, so the walk can start where it would
        // have been by then.
        clipSkipX = Wrap(-int64_t{left});
        left = 0;
    }
    const int32_t right = std::min(destRect.Right, dest.Width);
    if (right <= 0 || right - left <= 0) {
        return;
    }
    int32_t top = destRect.Top;
    int32_t clipSkipY = 0;
    if (top < 0) {
        clipSkipY = Wrap(-int64_t{top});
        top = 0;
    }
    const int32_t bottom = std::min(destRect.Bottom, dest.Height);
    if (bottom <= 0 || bottom - top <= 0) {
        return;
    }
    const int32_t width = right - left;
    const int32_t height = bottom - top;

    // With 10 pixels clipped, a step of 2.0 and a source left of 4, the walk starts at column 24.
    const int32_t x0 = Wrap(int64_t{clipSkipX} * stepX + int64_t{sourceRect.Left} * 65536);
    const int32_t y0 = Wrap(int64_t{clipSkipY} * stepY + int64_t{sourceRect.Top} * 65536);
    // A negative start would turn into a huge column or row once the position is treated as
    // unsigned.
    if (x0 < 0 || y0 < 0) {
        return;
    }
    // This is the position one step past the last pixel, so equality is allowed: 64 columns over
    // 32 pixels end at 64, but the last read is column 62.
    if ((Wrap(int64_t{width} * stepX + x0) >> 16) > source.Width ||
        (Wrap(int64_t{height} * stepY + y0) >> 16) > source.Height) {
        return;
    }

    if (blend == BlendScaledAdd) {
        alpha = std::clamp(alpha, 0, 256);
    }

    // Unsigned, so that adding a step wraps by definition and the shift brings in zeros.
    uint32_t positionY = static_cast<uint32_t>(y0);
    for (int32_t j = 0; j < height; ++j) {
        const int32_t sourceY = static_cast<int32_t>(positionY >> 16);
        uint32_t positionX = static_cast<uint32_t>(x0);
        for (int32_t i = 0; i < width; ++i) {
            const int32_t sourceX = static_cast<int32_t>(positionX >> 16);
            const uint32_t s = ReadPixel(source, sourceX, sourceY);
            const uint32_t d = ReadPixel(dest, left + i, top + j);
            // Advanced before the colour key test, whose continue would otherwise leave the walk
            // on the same source pixel.
            positionX += static_cast<uint32_t>(stepX);

            if (colorKeyEnabled) {
                // In a 32-bit source the top byte is ignored: 0xFF102030 matches a key of
                // 0x00102030.
                const uint32_t compared = source.BitCount == 32 ? 0xFFFFFF : 0xFFFFFFFF;
                if ((s & compared) == (colorKey & compared)) {
                    continue;
                }
            }

            uint32_t result = 0;
            if (blend == BlendCopy) {
                result = s;
            } else {
                // Each surface's own channels decode its pixel, so the two formats may differ.
                const int32_t sr = static_cast<int32_t>(source.Red.Expand(s));
                const int32_t sg = static_cast<int32_t>(source.Green.Expand(s));
                const int32_t sb = static_cast<int32_t>(source.Blue.Expand(s));
                const int32_t dr = static_cast<int32_t>(dest.Red.Expand(d));
                const int32_t dg = static_cast<int32_t>(dest.Green.Expand(d));
                const int32_t db = static_cast<int32_t>(dest.Blue.Expand(d));
                int32_t r, g, b;
                if (blend == BlendAdd) {
                    r = Saturate(dr + sr);
                    g = Saturate(dg + sg);
                    b = Saturate(db + sb);
                } else {
                    // Multiplied before the shift, and the fraction is dropped: 3 at alpha 100 is
                    // 300 >> 8, which adds 1.
                    r = Saturate(dr + ((sr * alpha) >> 8));
                    g = Saturate(dg + ((sg * alpha) >> 8));
                    b = Saturate(db + ((sb * alpha) >> 8));
                }
                result = dest.Red.Contract(static_cast<uint32_t>(r)) |
                         dest.Green.Contract(static_cast<uint32_t>(g)) |
                         dest.Blue.Contract(static_cast<uint32_t>(b));
            }
            WritePixel(dest, left + i, top + j, result);
        }
        positionY += static_cast<uint32_t>(stepY);
    }
}
