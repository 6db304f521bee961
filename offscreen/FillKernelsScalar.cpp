// The plain fill kernels, which every other level must match to the byte, the plan they all read,
// and the choice among the levels.

#include "offscreen/FillKernels.h"

#include <algorithm>

namespace fill_kernels {

void AcrossPlain(const uint8_t* source, const AcrossRows& rows, uint16_t* out) {
    const uint16_t* weights = rows.Weights;
    for (int32_t x = 0; x < rows.Width; ++x, weights += 2, out += 3) {
        const uint8_t* p = source + static_cast<size_t>(rows.First[x]) * 3;
        out[0] = static_cast<uint16_t>(weights[0] * p[0] + weights[1] * p[3]);
        out[1] = static_cast<uint16_t>(weights[0] * p[1] + weights[1] * p[4]);
        out[2] = static_cast<uint16_t>(weights[0] * p[2] + weights[1] * p[5]);
    }
}

namespace {

// Written per case, so that the compiler does many lanes at once.
template <bool Adding>
void DownRow(const uint16_t* a, const uint16_t* b, uint16_t wa, uint16_t wb,
             const Division& division, const uint8_t* under, uint8_t* out, size_t count) {
    const uint16_t half = division.Half, multiplier = division.Multiplier;
    const int32_t shift = division.Shift;
    for (size_t i = 0; i < count; ++i) {
        const auto n = static_cast<uint16_t>(a[i] * wa + b[i] * wb + half);
        // The high half of a 16 by 16-bit product.
        const auto high = static_cast<uint16_t>((uint32_t{n} * multiplier) >> 16);
        const auto value = static_cast<uint8_t>(high >> shift);
        if constexpr (Adding) {
            const unsigned sum = unsigned{under[i]} + value;
            out[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
        } else {
            out[i] = value;
        }
    }
}

} // namespace

void DownPlain(const uint16_t* a, const uint16_t* b, uint16_t wa, uint16_t wb,
               const Division& division, const uint8_t* under, uint8_t* out, size_t count) {
    if (under) {
        DownRow<true>(a, b, wa, wb, division, under, out, count);
    } else {
        DownRow<false>(a, b, wa, wb, division, under, out, count);
    }
}

void AddPlain(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const unsigned sum = unsigned{a[i]} + b[i];
        out[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
    }
}

namespace {

// The blocks of 16 output lanes for a byte shuffle, or none where one would need more than the
// 16 source bytes it reads.
std::vector<AcrossBlock> MakeBlocks(int32_t sourceWidth, const std::vector<int32_t>& first,
                                    const std::vector<uint16_t>& weights, uint32_t units) {
    const auto lanes = static_cast<int32_t>(first.size()) * 3;
    const int32_t sourceBytes = sourceWidth * 3;
    if (units > 127 || lanes < 16 || sourceBytes < 16) {
        return {};
    }
    std::vector<AcrossBlock> blocks;
    for (int32_t start = 0; start < lanes; start += 16) {
        AcrossBlock block{};
        block.Lane = std::min(start, lanes - 16);
        const int32_t firstByte = first[block.Lane / 3] * 3;
        const int32_t lastByte = first[(block.Lane + 15) / 3] * 3 + 5;
        // Kept inside the source row: moved back, which keeps every byte needed inside the 16.
        block.SourceByte = std::min(firstByte, sourceBytes - 16);
        if (lastByte - block.SourceByte >= 16) {
            return {};
        }
        for (int32_t k = 0; k < 16; ++k) {
            const int32_t lane = block.Lane + k, x = lane / 3, c = lane % 3;
            const int32_t at = first[x] * 3 + c - block.SourceByte;
            block.Shuffle[2 * k] = static_cast<uint8_t>(at);
            block.Shuffle[2 * k + 1] = static_cast<uint8_t>(at + 3);
            block.Weights[2 * k] = static_cast<int8_t>(weights[2 * x]);
            block.Weights[2 * k + 1] = static_cast<int8_t>(weights[2 * x + 1]);
        }
        blocks.push_back(block);
    }
    return blocks;
}

} // namespace

AcrossPlan::AcrossPlan(int32_t sourceWidth, const std::vector<int32_t>& first,
                       const std::vector<uint32_t>& weights, uint32_t units)
    : sourceWidth_(sourceWidth), first_(first), weights_(weights.begin(), weights.end()) {
    const auto width = static_cast<int32_t>(first.size());
    laneWeights_.resize(static_cast<size_t>(width) * 8);
    for (int32_t x = 0; x < width; ++x) {
        uint16_t* lanes = laneWeights_.data() + static_cast<size_t>(x) * 8;
        std::fill(lanes, lanes + 3, weights_[2 * x]);
        std::fill(lanes + 3, lanes + 6, weights_[2 * x + 1]);
        // An eight-byte load from the first pixel, and the four lanes written (the fourth is the
        // next pixel's, written again by it), inside their rows.
        if (first[x] * 3 + 8 <= sourceWidth * 3 && x + 1 < width) {
            vectorPixels_ = x + 1;
        }
    }
    blocks_ = MakeBlocks(sourceWidth, first_, weights_, units);
}

AcrossRows AcrossPlan::Rows() const {
    AcrossRows rows;
    rows.SourceWidth = sourceWidth_;
    rows.Width = static_cast<int32_t>(first_.size());
    rows.First = first_.data();
    rows.Weights = weights_.data();
    rows.LaneWeights = laneWeights_.data();
    rows.VectorPixels = vectorPixels_;
    rows.Blocks = blocks_.data();
    rows.BlockCount = static_cast<int32_t>(blocks_.size());
    return rows;
}

const FillKernelTable PlainFillKernels = {AcrossPlain, DownPlain, AddPlain};

const FillKernelTable& FillKernelsFor(SimdLevel level) {
    switch (NearestRunningSimdLevel(level, ProcessorSimdLevel())) {
    case SimdLevel::Sse2:
        return Sse2FillKernels;
    case SimdLevel::Avx2:
        return Avx2FillKernels;
    case SimdLevel::Neon:
        return NeonFillKernels;
    case SimdLevel::Plain:
        break;
    }
    return PlainFillKernels;
}

} // namespace fill_kernels
