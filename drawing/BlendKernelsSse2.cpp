#include "drawing/BlendKernels.h"

#if defined(__SSE2__)
#include <cstring>
#include <emmintrin.h>
#endif

namespace blend_kernels {

#if defined(__SSE2__)

namespace {

// Four pixels: channels widened to 16-bit lanes, multiplied by alpha, shifted back, packed and
// added with byte saturation. A kept pixel has no colour bits, so it adds nothing, and its top
// byte marks where the destination's top byte survives.
inline __m128i AddFour(__m128i d, __m128i s, __m128i alpha) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), alpha), 8);
    const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), alpha), 8);
    const __m128i scaled = _mm_and_si128(_mm_packus_epi16(low, high), colour);
    const __m128i sum = _mm_adds_epu8(_mm_and_si128(d, colour), scaled);
    return _mm_or_si128(sum, _mm_andnot_si128(colour, _mm_and_si128(d, s)));
}

// Rows of one to three pixels, through 32- and 64-bit loads and stores.
void AddNarrowRows(uint8_t* dest, intptr_t destPitch, const uint32_t* source, intptr_t sourceStride,
                   int32_t width, int32_t height, __m128i alpha) {
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dest + y * destPitch;
        const uint32_t* s = source + y * sourceStride;
        if (width >= 2) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d),
                             AddFour(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)),
                                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)), alpha));
        }
        if (width != 2) {
            const int32_t x = width - 1;
            int32_t pixel;
            std::memcpy(&pixel, d + x * 4, 4);
            pixel = _mm_cvtsi128_si32(AddFour(
                _mm_cvtsi32_si128(pixel), _mm_cvtsi32_si128(static_cast<int32_t>(s[x])), alpha));
            std::memcpy(d + x * 4, &pixel, 4);
        }
    }
}

} // namespace

void AddXrgb8888Sse2(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                     intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha) {
    const __m128i a = _mm_set1_epi16(static_cast<short>(alpha));
    if (width < 4) {
        if (width > 0) {
            AddNarrowRows(dest, destPitch, source, sourceStride, width, height, a);
        }
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dest + y * destPitch;
        const uint32_t* s = source + y * sourceStride;
        // The last vector may overlap the one before it; it is worked out from the destination
        // as it was, so the overlapped pixels get the same values twice.
        __m128i* lastD = reinterpret_cast<__m128i*>(d + (width - 4) * 4);
        const __m128i lastOut =
            AddFour(_mm_loadu_si128(lastD),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + width - 4)), a);
        for (int32_t x = 0; x < width - 4; x += 4) {
            __m128i* p = reinterpret_cast<__m128i*>(d + x * 4);
            _mm_storeu_si128(p,
                             AddFour(_mm_loadu_si128(p),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x)), a));
        }
        _mm_storeu_si128(lastD, lastOut);
    }
}

#else

void AddXrgb8888Sse2(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                     intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha) {
    AddXrgb8888Scalar(dest, destPitch, source, sourceStride, width, height, alpha);
}

#endif

} // namespace blend_kernels
