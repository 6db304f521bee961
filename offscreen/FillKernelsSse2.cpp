// The fill's kernels in SSE2 (WebAssembly SIMD in the page, through emscripten's SSE2 header).
#include "offscreen/FillKernels.h"

#if defined(GLOWMOTE_SSE2)
#include <emmintrin.h>
#endif

namespace fill_kernels {

#if defined(GLOWMOTE_SSE2)

namespace {

// Each output pixel from one eight-byte load of its two source pixels (and two bytes after them),
// widened, weighted, and the second pixel's lanes added onto the first's.
void AcrossSse2(const uint8_t* source, const AcrossRows& rows, uint16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const int32_t vectorPixels = rows.VectorPixels;
    for (int32_t x = 0; x < vectorPixels; ++x) {
        const __m128i pixels = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + rows.First[x] * 3)), zero);
        const __m128i weighted =
            _mm_mullo_epi16(pixels, _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                        rows.LaneWeights + static_cast<size_t>(x) * 8)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<size_t>(x) * 3),
                         _mm_add_epi16(weighted, _mm_srli_si128(weighted, 6)));
    }
    for (int32_t x = vectorPixels; x < rows.Width; ++x) {
        const uint16_t* weights = rows.Weights + static_cast<size_t>(x) * 2;
        const uint8_t* p = source + static_cast<size_t>(rows.First[x]) * 3;
        uint16_t* o = out + static_cast<size_t>(x) * 3;
        for (int c = 0; c < 3; ++c) {
            o[c] = static_cast<uint16_t>(weights[0] * p[c] + weights[1] * p[c + 3]);
        }
    }
}

// Sixteen lanes: the two rows weighted, divided by the high half of a product, packed to bytes.
inline __m128i DownSixteen(const uint16_t* a, const uint16_t* b, __m128i wa, __m128i wb,
                           __m128i half, __m128i multiplier, __m128i shift) {
    const auto eight = [&](size_t at) {
        const __m128i n = _mm_add_epi16(
            _mm_add_epi16(
                _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)), wa),
                _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)), wb)),
            half);
        return _mm_srl_epi16(_mm_mulhi_epu16(n, multiplier), shift);
    };
    return _mm_packus_epi16(eight(0), eight(8));
}

void DownSse2(const uint16_t* a, const uint16_t* b, uint16_t wa, uint16_t wb,
              const Division& division, const uint8_t* under, uint8_t* out, size_t count) {
    if (count < 16) {
        DownPlain(a, b, wa, wb, division, under, out, count);
        return;
    }
    const __m128i va = _mm_set1_epi16(static_cast<short>(wa));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(wb));
    const __m128i half = _mm_set1_epi16(static_cast<short>(division.Half));
    const __m128i multiplier = _mm_set1_epi16(static_cast<short>(division.Multiplier));
    const __m128i shift = _mm_cvtsi32_si128(division.Shift);
    // The last sixteen lanes may overlap the ones before; they are worked out first, from `under`
    // as it was (it may be `out`), and stored last.
    const size_t last = count - 16;
    __m128i lastOut = DownSixteen(a + last, b + last, va, vb, half, multiplier, shift);
    if (under) {
        lastOut =
            _mm_adds_epu8(lastOut, _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + last)));
    }
    for (size_t i = 0; i < last; i += 16) {
        __m128i value = DownSixteen(a + i, b + i, va, vb, half, multiplier, shift);
        if (under) {
            value =
                _mm_adds_epu8(value, _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), value);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + last), lastOut);
}

void AddSse2(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
    }
    AddPlain(a + i, b + i, out + i, count - i);
}

} // namespace

const FillKernelTable Sse2FillKernels = {AcrossSse2, DownSse2, AddSse2};

#else

const FillKernelTable Sse2FillKernels = {AcrossPlain, DownPlain, AddPlain};

#endif

} // namespace fill_kernels
