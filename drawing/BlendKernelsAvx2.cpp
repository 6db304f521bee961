// Built with -mavx2 and chosen only when the processor has AVX2. Only this file's own functions
// live here: an inline function shared with other files could be emitted in its AVX2 form and
// picked by the linker for everyone.
#include "drawing/BlendKernels.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace blend_kernels {

#if defined(__AVX2__)

namespace {

// As the SSE2 kernel, eight pixels at a time; unpacking and packing stay within 128-bit lanes, so
// the pixel order is kept.
inline __m256i AddEight(__m256i d, __m256i s, __m256i alpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i low =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), alpha), 8);
    const __m256i high =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), alpha), 8);
    const __m256i scaled = _mm256_and_si256(_mm256_packus_epi16(low, high), colour);
    const __m256i sum = _mm256_adds_epu8(_mm256_and_si256(d, colour), scaled);
    return _mm256_or_si256(sum, _mm256_andnot_si256(colour, _mm256_and_si256(d, s)));
}

// Lanes 8 - n to 15 - n of this pick the first n lanes of a vector.
alignas(32) constexpr int32_t TailLanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                               0,  0,  0,  0,  0,  0,  0,  0};

// Whole vectors, then the last one to eight pixels of the row with masked loads and stores, which
// touch nothing beyond the row: no scalar tail and no second pass over any pixel.
void AddXrgb8888Avx2Rows(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                         intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha) {
    if (width <= 0) {
        return;
    }
    const __m256i a = _mm256_set1_epi16(static_cast<short>(alpha));
    const int32_t whole = (width - 1) & ~7; // pixels before the last vector
    const __m256i tail =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(TailLanes + 8 - (width - whole)));
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dest + y * destPitch;
        const uint32_t* s = source + y * sourceStride;
        for (int32_t x = 0; x < whole; x += 8) {
            __m256i* p = reinterpret_cast<__m256i*>(d + x * 4);
            _mm256_storeu_si256(
                p, AddEight(_mm256_loadu_si256(p),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x)), a));
        }
        int* lastD = reinterpret_cast<int*>(d + whole * 4);
        const __m256i lastS = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + whole), tail);
        _mm256_maskstore_epi32(lastD, tail, AddEight(_mm256_maskload_epi32(lastD, tail), lastS, a));
    }
}

} // namespace

void AddXrgb8888Avx2(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                     intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha) {
    AddXrgb8888Avx2Rows(dest, destPitch, source, sourceStride, width, height, alpha);
}

#else

void AddXrgb8888Avx2(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                     intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha) {
    AddXrgb8888Sse2(dest, destPitch, source, sourceStride, width, height, alpha);
}

#endif

} // namespace blend_kernels
