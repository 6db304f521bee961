// The blend's kernels with NEON (64-bit ARM), four pixels at a time.

#include "drawing/BlendKernels.h"

#include "processor/ProcessorFeatures.h"

#if defined(GLOWMOTE_NEON)
#include <arm_neon.h>
#include <cstring>
#endif

namespace blend_kernels {

#if defined(GLOWMOTE_NEON)

namespace {

// (s * alpha) >> 8 per byte (alpha at most 256, so the 16-bit product cannot overflow). The top
// byte of each pixel is carried along and thrown away at the end (bytes saturate apart, so it
// cannot spill into the colour).
inline uint8x16_t ScaleFour(uint8x16_t s, uint16_t alpha) {
    const uint8x8_t low = vshrn_n_u16(vmulq_n_u16(vmovl_u8(vget_low_u8(s)), alpha), 8);
    return vshrn_high_n_u16(low, vmulq_n_u16(vmovl_high_u8(s), alpha), 8);
}

inline uint8x8_t ScaleTwo(uint8x8_t s, uint16_t alpha) {
    return vshrn_n_u16(vmulq_n_u16(vmovl_u8(s), alpha), 8);
}

// Where a pixel's colour lies: the low three bytes.
inline uint8x16_t ColourFour() {
    return vreinterpretq_u8_u32(vdupq_n_u32(0x00FFFFFF));
}

inline uint8x8_t ColourTwo() {
    return vreinterpret_u8_u32(vdup_n_u32(0x00FFFFFF));
}

// The adds of `Count` blocks one after another, in registers: each saturates before the next, and
// a kept pixel (no colour bits, top byte set) adds nothing. The destination's top byte survives
// where every block's pixel is kept, as after that many single adds.
template <int Count> struct Stack {
    const uint32_t* Sources[Count];
    uint16_t Alphas[Count];

    Stack(const uint32_t* const* sources, const uint32_t* alphas) {
        for (int k = 0; k < Count; ++k) {
            Sources[k] = sources[k];
            Alphas[k] = static_cast<uint16_t>(alphas[k]);
        }
    }
    uint8x16_t Four(uint8x16_t d, intptr_t at) const {
        uint8x16_t sum = d;
        uint8x16_t kept = vdupq_n_u8(0xFF);
        for (int k = 0; k < Count; ++k) {
            const uint8x16_t s = vreinterpretq_u8_u32(vld1q_u32(Sources[k] + at));
            sum = vqaddq_u8(sum, ScaleFour(s, Alphas[k]));
            kept = vandq_u8(kept, s);
        }
        return vbslq_u8(ColourFour(), sum, vandq_u8(d, kept));
    }
    // Two pixels from `at`, or one (the second lane is then ignored).
    uint8x8_t Two(uint8x8_t d, intptr_t at, bool one) const {
        uint8x8_t sum = d;
        uint8x8_t kept = vdup_n_u8(0xFF);
        for (int k = 0; k < Count; ++k) {
            const uint8x8_t s = one ? vreinterpret_u8_u32(vld1_dup_u32(Sources[k] + at))
                                    : vreinterpret_u8_u32(vld1_u32(Sources[k] + at));
            sum = vqadd_u8(sum, ScaleTwo(s, Alphas[k]));
            kept = vand_u8(kept, s);
        }
        return vbsl_u8(ColourTwo(), sum, vand_u8(d, kept));
    }
};

// Whole vectors only. Padded rows take one vector per four pixels, the padding adding nothing.
// Otherwise a row's last vector ends at its last pixel and may overlap the one before it. It is
// worked out from the destination as it was, first, so the overlapped pixels get the same values
// twice. Rows of one to three pixels go through 64- and 32-bit loads and stores.
struct Rows {
    template <int Count>
    static void Add(uint8_t* dest, intptr_t destPitch, const uint32_t* const* sources,
                    const uint32_t* alphas, intptr_t sourceStride, int32_t width, int32_t height,
                    bool padded);
};

template <int Count>
void Rows::Add(uint8_t* dest, intptr_t destPitch, const uint32_t* const* sources,
               const uint32_t* alphas, intptr_t sourceStride, int32_t width, int32_t height,
               bool padded) {
    if (width <= 0) {
        return;
    }
    const Stack<Count> stack(sources, alphas);
    if (padded) {
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* d = dest + y * destPitch;
            const intptr_t row = y * sourceStride;
            for (int32_t x = 0; x < width; x += 4) {
                uint8_t* p = d + x * 4;
                vst1q_u8(p, stack.Four(vld1q_u8(p), row + x));
            }
        }
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dest + y * destPitch;
        const intptr_t row = y * sourceStride;
        if (width >= 4) {
            uint8_t* lastD = d + (width - 4) * 4;
            const uint8x16_t lastOut = stack.Four(vld1q_u8(lastD), row + width - 4);
            for (int32_t x = 0; x < width - 4; x += 4) {
                uint8_t* p = d + x * 4;
                vst1q_u8(p, stack.Four(vld1q_u8(p), row + x));
            }
            vst1q_u8(lastD, lastOut);
            continue;
        }
        if (width >= 2) {
            vst1_u8(d, stack.Two(vld1_u8(d), row, false));
        }
        if (width != 2) {
            const intptr_t x = width - 1;
            uint32_t pixel;
            std::memcpy(&pixel, d + x * 4, 4);
            const uint8x8_t out = stack.Two(vreinterpret_u8_u32(vdup_n_u32(pixel)), row + x, true);
            pixel = vget_lane_u32(vreinterpret_u32_u8(out), 0);
            std::memcpy(d + x * 4, &pixel, 4);
        }
    }
}

// A particle's three widened blocks (ParticleSetLayout) in one go, four pixels a vector: two
// doubling multiplies and narrows a block, the adds, and one and with the mask that clears the top
// byte wherever a block writes the pixel (the strengths' top lanes are 0, so the adds leave it as
// it was). The padding pixels add nothing and keep their top byte.
struct Wide {
    static int16x8_t Strength(uint32_t scale) {
        const auto lane = static_cast<int16_t>(scale);
        const int16_t lanes[8] = {lane, lane, lane, 0, lane, lane, lane, 0};
        return vld1q_s16(lanes);
    }
    // Pixels 4q to 4q + 3 of the eight at `wide`: their first two lie in the first half. The
    // doubled product of b * 128 and the scale has (b * scale) >> 8 in its high half.
    static uint8x16_t Scaled(const uint8_t* wide, int16x8_t strength) {
        const int16x8_t low = vqdmulhq_s16(vreinterpretq_s16_u8(vld1q_u8(wide)), strength);
        const int16x8_t high = vqdmulhq_s16(vreinterpretq_s16_u8(vld1q_u8(wide + 32)), strength);
        return vmovn_high_u16(vmovn_u16(vreinterpretq_u16_s16(low)), vreinterpretq_u16_s16(high));
    }
    static void Square(uint8_t* dest, intptr_t destPitch, const uint8_t* set, int32_t side,
                       int32_t firstRow, int32_t rows, uint32_t red, uint32_t green,
                       uint32_t blue) {
        using Layout = ParticleSetLayout;
        const int16x8_t r = Strength(red), g = Strength(green), b = Strength(blue);
        const intptr_t block = Layout::WideRowBytes(side), rowBytes = Layout::RowBytes(side);
        const uint8_t* row = set + firstRow * rowBytes;
        const int32_t quarters = (side + 3) / 4;
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* mask = row + Layout::MaskOffset(side);
            for (int32_t q = 0; q < quarters; ++q) {
                uint8_t* p = dest + q * 16;
                const uint8_t* w = row + (q / 2) * 64 + (q % 2) * 16;
                uint8x16_t sum = vqaddq_u8(vld1q_u8(p), Scaled(w, r));
                sum = vqaddq_u8(sum, Scaled(w + block, g));
                sum = vqaddq_u8(sum, Scaled(w + 2 * block, b));
                vst1q_u8(p, vandq_u8(sum, vld1q_u8(mask + q * 16)));
            }
            dest += destPitch;
            row += rowBytes;
        }
    }
};

size_t DrawSquares(const ParticleSquares& batch, const ParticlePasses* particles, size_t count) {
    return DrawParticleSquares<Wide>(batch, particles, count);
}

} // namespace

const KernelTable NeonKernels = StackedRows<Rows>::Table(DrawSquares);

#else

const KernelTable NeonKernels = PlainKernelTable();

#endif

} // namespace blend_kernels
