// Built with -mavx2 and chosen only when the processor has AVX2. Only this file's own functions
// live here: an inline function shared with other files could be emitted in its AVX2 form and
// picked by the linker for everyone.
#include "offscreen/FillKernels.h"

#if defined(__AVX2__) && defined(GLOWMOTE_AVX2)
#include <immintrin.h>
#endif

namespace fill_kernels {

#if defined(__AVX2__) && defined(GLOWMOTE_AVX2)

namespace {

// Sixteen lanes at once: their 16 source bytes in both halves of a register, each lane's two
// bytes shuffled side by side, then multiplied by their weights and the pairs added.
void AcrossAvx2(const uint8_t* source, const AcrossRows& rows, uint16_t* out) {
    if (rows.BlockCount == 0) {
        Sse2FillKernels.Across(source, rows, out);
        return;
    }
    for (int32_t k = 0; k < rows.BlockCount; ++k) {
        const AcrossBlock& block = rows.Blocks[k];
        const __m256i bytes = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + block.SourceByte)));
        const __m256i pairs = _mm256_shuffle_epi8(
            bytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block.Shuffle)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + block.Lane),
            _mm256_maddubs_epi16(
                pairs, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block.Weights))));
    }
}

inline __m256i DownSixteen(const uint16_t* a, const uint16_t* b, __m256i wa, __m256i wb,
                           __m256i half, __m256i multiplier, __m128i shift) {
    const __m256i n = _mm256_add_epi16(
        _mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)), wa),
            _mm256_mullo_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)), wb)),
        half);
    return _mm256_srl_epi16(_mm256_mulhi_epu16(n, multiplier), shift);
}

// Thirty-two lanes: packed per 128-bit half, then put back in order.
inline __m256i DownThirtyTwo(const uint16_t* a, const uint16_t* b, __m256i wa, __m256i wb,
                             __m256i half, __m256i multiplier, __m128i shift) {
    const __m256i packed =
        _mm256_packus_epi16(DownSixteen(a, b, wa, wb, half, multiplier, shift),
                            DownSixteen(a + 16, b + 16, wa, wb, half, multiplier, shift));
    return _mm256_permute4x64_epi64(packed, 0xD8);
}

void DownAvx2(const uint16_t* a, const uint16_t* b, uint16_t wa, uint16_t wb,
              const Division& division, const uint8_t* under, uint8_t* out, size_t count) {
    if (count < 32) {
        Sse2FillKernels.Down(a, b, wa, wb, division, under, out, count);
        return;
    }
    const __m256i va = _mm256_set1_epi16(static_cast<short>(wa));
    const __m256i vb = _mm256_set1_epi16(static_cast<short>(wb));
    const __m256i half = _mm256_set1_epi16(static_cast<short>(division.Half));
    const __m256i multiplier = _mm256_set1_epi16(static_cast<short>(division.Multiplier));
    const __m128i shift = _mm_cvtsi32_si128(division.Shift);
    // As the SSE2 kernel: the last lanes first, from `under` as it was, stored last.
    const size_t last = count - 32;
    __m256i lastOut = DownThirtyTwo(a + last, b + last, va, vb, half, multiplier, shift);
    if (under) {
        lastOut = _mm256_adds_epu8(
            lastOut, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + last)));
    }
    for (size_t i = 0; i < last; i += 32) {
        __m256i value = DownThirtyTwo(a + i, b + i, va, vb, half, multiplier, shift);
        if (under) {
            value = _mm256_adds_epu8(
                value, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + i)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), value);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + last), lastOut);
}

void AddAvx2(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count) {
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + i),
            _mm256_adds_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i))));
    }
    AddPlain(a + i, b + i, out + i, count - i);
}

} // namespace

const FillKernelTable Avx2FillKernels = {AcrossAvx2, DownAvx2, AddAvx2};

#else

const FillKernelTable Avx2FillKernels = {AcrossPlain, DownPlain, AddPlain};

#endif

} // namespace fill_kernels
