// Built with -mavx2 and chosen only when the processor has AVX2. Only this file's own functions
// live here: an inline function shared with other files could be emitted in its AVX2 form and
// picked by the linker for everyone.
#include "drawing/BlendKernels.h"

#include "processor/ProcessorFeatures.h"

#if defined(__AVX2__) && defined(GLOWMOTE_AVX2)
#include <immintrin.h>
#endif

namespace blend_kernels {

#if defined(__AVX2__) && defined(GLOWMOTE_AVX2)

namespace {

// As the SSE2 kernel's AddFour, eight pixels at a time; unpacking and packing stay within 128-bit
// lanes, so the pixel order is kept.
inline __m256i AddEight(__m256i d, __m256i s, __m256i alpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i low = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s), alpha);
    const __m256i high = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s), alpha);
    const __m256i scaled = _mm256_and_si256(_mm256_packus_epi16(low, high), colour);
    const __m256i sum = _mm256_adds_epu8(_mm256_and_si256(d, colour), scaled);
    return _mm256_or_si256(sum, _mm256_andnot_si256(colour, _mm256_and_si256(d, s)));
}

// Lanes 8 - n to 15 - n of this pick the first n lanes of a vector.
alignas(32) constexpr int32_t TailLanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                               0,  0,  0,  0,  0,  0,  0,  0};

// The adds of `Count` blocks one after another, in registers.
template <int Count> struct Stack {
    const uint32_t* Sources[Count];
    __m256i Alphas[Count];

    Stack(const uint32_t* const* sources, const uint32_t* alphas) {
        for (int k = 0; k < Count; ++k) {
            Sources[k] = sources[k];
            Alphas[k] = _mm256_set1_epi16(static_cast<short>(alphas[k]));
        }
    }
    __m256i Whole(__m256i d, intptr_t at) const {
        for (int k = 0; k < Count; ++k) {
            d = AddEight(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Sources[k] + at)),
                         Alphas[k]);
        }
        return d;
    }
    __m256i Masked(__m256i d, intptr_t at, __m256i lanes) const {
        for (int k = 0; k < Count; ++k) {
            d = AddEight(
                d, _mm256_maskload_epi32(reinterpret_cast<const int*>(Sources[k] + at), lanes),
                Alphas[k]);
        }
        return d;
    }
};

// Whole vectors, then the last one to eight pixels of the row with masked loads and stores, which
// touch nothing beyond the row: no scalar tail and no second pass over any pixel.
template <int Count>
void AddRows(uint8_t* dest, intptr_t destPitch, const uint32_t* const* sources,
             const uint32_t* alphas, intptr_t sourceStride, int32_t width, int32_t height) {
    if (width <= 0) {
        return;
    }
    const Stack<Count> stack(sources, alphas);
    const int32_t whole = (width - 1) & ~7; // pixels before the last vector
    const __m256i tail =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(TailLanes + 8 - (width - whole)));
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dest + y * destPitch;
        const intptr_t row = y * sourceStride;
        for (int32_t x = 0; x < whole; x += 8) {
            __m256i* p = reinterpret_cast<__m256i*>(d + x * 4);
            _mm256_storeu_si256(p, stack.Whole(_mm256_loadu_si256(p), row + x));
        }
        int* last = reinterpret_cast<int*>(d + whole * 4);
        _mm256_maskstore_epi32(last, tail,
                               stack.Masked(_mm256_maskload_epi32(last, tail), row + whole, tail));
    }
}

} // namespace

void AddXrgb8888Avx2(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                     intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha) {
    AddRows<1>(dest, destPitch, &source, &alpha, sourceStride, width, height);
}

void StackXrgb8888Avx2(uint8_t* dest, intptr_t destPitch, const uint32_t* const* sources,
                       const uint32_t* alphas, int32_t count, intptr_t sourceStride, int32_t width,
                       int32_t height) {
    // One to three blocks (the caller never asks for more).
    constexpr decltype(&AddRows<1>) byCount[MaxStack] = {AddRows<1>, AddRows<2>, AddRows<3>};
    byCount[count - 1](dest, destPitch, sources, alphas, sourceStride, width, height);
}

#else

void AddXrgb8888Avx2(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                     intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha) {
    AddXrgb8888Sse2(dest, destPitch, source, sourceStride, width, height, alpha);
}

void StackXrgb8888Avx2(uint8_t* dest, intptr_t destPitch, const uint32_t* const* sources,
                       const uint32_t* alphas, int32_t count, intptr_t sourceStride, int32_t width,
                       int32_t height) {
    StackXrgb8888Sse2(dest, destPitch, sources, alphas, count, sourceStride, width, height);
}

#endif

} // namespace blend_kernels
