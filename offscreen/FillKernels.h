#pragma once

// Internal to the area averaging (offscreen/VideoFrame.cpp): the row kernels of a fill, where the
// fountain is zoomed up by a fraction, one table per instruction set. Included by the AVX2
// kernels' file, so it declares and defines nothing inline that other files use.

#include "processor/ProcessorFeatures.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fill_kernels {

// How a row of RGB source pixels is resampled across when each output pixel covers at most two
// source pixels (any zoom up): output lane 3x + c (channel c of pixel x) is
// Weights[2x] × source[3 First[x] + c] + Weights[2x + 1] × source[3 First[x] + 3 + c], in 16
// bits. Laid out once per video for every level's way of reading it; the kernels see it as plain
// pointers (AcrossRows), so that the AVX2 file instantiates no container code of its own.
struct AcrossBlock {
    int32_t Lane = 0, SourceByte = 0;
    uint8_t Shuffle[32];
    int8_t Weights[32];
};

struct AcrossRows {
    int32_t SourceWidth = 0, Width = 0;
    const int32_t* First = nullptr;    // per output pixel: the first source pixel it covers
    const uint16_t* Weights = nullptr; // per output pixel: the weights of that pixel and the next
    // Per output pixel, its two weights as eight 16-bit lanes (three of each, then two zeros), for
    // levels that read the two source pixels in one load; in the leading VectorPixels pixels that
    // load (eight bytes) stays inside the source row and the four lanes written stay in the row.
    const uint16_t* LaneWeights = nullptr;
    int32_t VectorPixels = 0;
    // For levels with a byte shuffle: the row in blocks of 16 output lanes (the last one moved
    // back to end with the row), each read from the 16 source bytes at SourceByte. A block's
    // shuffle puts each lane's two source bytes side by side (twice 8 lanes, indexes into the
    // same 16 bytes), and its weights are theirs, as signed bytes. None where some block needs
    // more than 16 bytes (zooms below 2) or a weight is too large for a signed byte.
    const AcrossBlock* Blocks = nullptr;
    int32_t BlockCount = 0;
};

class AcrossPlan {
  public:
    AcrossPlan() = default;
    // `weights` holds two per output pixel, the first at source pixel `first[x]` (at most
    // sourceWidth - 2); they sum to `units` (at most 255).
    AcrossPlan(int32_t sourceWidth, const std::vector<int32_t>& first,
               const std::vector<uint32_t>& weights, uint32_t units);
    AcrossRows Rows() const;

  private:
    int32_t sourceWidth_ = 0, vectorPixels_ = 0;
    std::vector<int32_t> first_;
    std::vector<uint16_t> weights_, laneWeights_;
    std::vector<AcrossBlock> blocks_;
};

// A source row (`rows.SourceWidth` RGB pixels) resampled across into rows.Width × 3 lanes.
using AcrossKernel = void (*)(const uint8_t* source, const AcrossRows& rows, uint16_t* out);

// floor(n / divisor) for the n a fill meets, as (n × Multiplier) >> 16 >> Shift.
struct Division {
    uint16_t Half = 0, Multiplier = 0;
    int32_t Shift = 0;
};

// One output row from the two rows across that it covers, `a` × `wa` + `b` × `wb` (fitting 16
// bits), divided, then added onto `under` with saturation where `under` is not null (it may be
// `out`). `count` lanes.
using DownKernel = void (*)(const uint16_t* a, const uint16_t* b, uint16_t wa, uint16_t wb,
                            const Division& division, const uint8_t* under, uint8_t* out,
                            size_t count);

// out = a + b per byte, saturating (`a` or `b` may be `out`).
using AddKernel = void (*)(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count);

struct FillKernelTable {
    AcrossKernel Across;
    DownKernel Down;
    AddKernel Add;
};

extern const FillKernelTable PlainFillKernels; // FillKernelsScalar.cpp
extern const FillKernelTable Sse2FillKernels;  // FillKernelsSse2.cpp (WebAssembly SIMD in the page)
extern const FillKernelTable Avx2FillKernels;  // FillKernelsAvx2.cpp, where the processor has it
extern const FillKernelTable NeonFillKernels;  // FillKernelsNeon.cpp

// The plain kernels, for the tables of levels a build lacks and for the ends of rows (named here,
// not taken from PlainFillKernels, so that every table is filled before any code runs).
void AcrossPlain(const uint8_t* source, const AcrossRows& rows, uint16_t* out);
void DownPlain(const uint16_t* a, const uint16_t* b, uint16_t wa, uint16_t wb,
               const Division& division, const uint8_t* under, uint8_t* out, size_t count);
void AddPlain(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count);

// The table of `level`, or of the nearest level this processor runs.
const FillKernelTable& FillKernelsFor(SimdLevel level);

} // namespace fill_kernels
