// The fill's kernels in NEON (Advanced SIMD), part of every 64-bit ARM processor.
#include "offscreen/FillKernels.h"

#if defined(GLOWMOTE_NEON)
#include <arm_neon.h>
#endif

namespace fill_kernels {

#if defined(GLOWMOTE_NEON)

namespace {

// Eight lanes from 16 bytes of pairs (each lane's two source bytes) and their weights: the
// products, then each pair's two added.
inline uint16x8_t WeighPairs(uint8x16_t pairs, uint8x16_t weights) {
    return vpaddq_u16(vmull_u8(vget_low_u8(pairs), vget_low_u8(weights)),
                      vmull_high_u8(pairs, weights));
}

// As the AVX2 kernel: the blocks' 16 source bytes looked up into pairs, weighted and added.
void AcrossNeon(const uint8_t* source, const AcrossRows& rows, uint16_t* out) {
    if (rows.BlockCount == 0) {
        AcrossPlain(source, rows, out);
        return;
    }
    for (int32_t k = 0; k < rows.BlockCount; ++k) {
        const AcrossBlock& block = rows.Blocks[k];
        const uint8x16_t bytes = vld1q_u8(source + block.SourceByte);
        const auto* weights = reinterpret_cast<const uint8_t*>(block.Weights);
        vst1q_u16(out + block.Lane,
                  WeighPairs(vqtbl1q_u8(bytes, vld1q_u8(block.Shuffle)), vld1q_u8(weights)));
        vst1q_u16(out + block.Lane + 8, WeighPairs(vqtbl1q_u8(bytes, vld1q_u8(block.Shuffle + 16)),
                                                   vld1q_u8(weights + 16)));
    }
}

struct DownConstants {
    uint16_t Wa, Wb;
    uint16x8_t Half, Multiplier;
    int16x8_t Shift; // negative: to the right
};

inline uint8x8_t DownEight(const uint16_t* a, const uint16_t* b, const DownConstants& k) {
    const uint16x8_t n = vaddq_u16(
        vaddq_u16(vmulq_n_u16(vld1q_u16(a), k.Wa), vmulq_n_u16(vld1q_u16(b), k.Wb)), k.Half);
    // The high halves of the 16 by 16-bit products.
    const uint32x4_t low = vmull_u16(vget_low_u16(n), vget_low_u16(k.Multiplier));
    const uint32x4_t high = vmull_high_u16(n, k.Multiplier);
    const uint16x8_t quotient = vuzp2q_u16(vreinterpretq_u16_u32(low), vreinterpretq_u16_u32(high));
    return vmovn_u16(vshlq_u16(quotient, k.Shift));
}

inline uint8x16_t DownSixteen(const uint16_t* a, const uint16_t* b, const DownConstants& k) {
    return vcombine_u8(DownEight(a, b, k), DownEight(a + 8, b + 8, k));
}

void DownNeon(const uint16_t* a, const uint16_t* b, uint16_t wa, uint16_t wb,
              const Division& division, const uint8_t* under, uint8_t* out, size_t count) {
    if (count < 16) {
        DownPlain(a, b, wa, wb, division, under, out, count);
        return;
    }
    const DownConstants k{wa, wb, vdupq_n_u16(division.Half), vdupq_n_u16(division.Multiplier),
                          vdupq_n_s16(static_cast<int16_t>(-division.Shift))};
    // As the SSE2 kernel: the last lanes first, from `under` as it was, stored last.
    const size_t last = count - 16;
    uint8x16_t lastOut = DownSixteen(a + last, b + last, k);
    if (under) {
        lastOut = vqaddq_u8(lastOut, vld1q_u8(under + last));
    }
    for (size_t i = 0; i < last; i += 16) {
        uint8x16_t value = DownSixteen(a + i, b + i, k);
        if (under) {
            value = vqaddq_u8(value, vld1q_u8(under + i));
        }
        vst1q_u8(out + i, value);
    }
    vst1q_u8(out + last, lastOut);
}

void AddNeon(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        vst1q_u8(out + i, vqaddq_u8(vld1q_u8(a + i), vld1q_u8(b + i)));
    }
    AddPlain(a + i, b + i, out + i, count - i);
}

} // namespace

const FillKernelTable NeonFillKernels = {AcrossNeon, DownNeon, AddNeon};

#else

const FillKernelTable NeonFillKernels = {AcrossPlain, DownPlain, AddPlain};

#endif

} // namespace fill_kernels
