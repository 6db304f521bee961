// Built with -mavx2 and chosen only when the processor has AVX2. Only this file's own functions
// live here: an inline function shared with other files could be emitted in its AVX2 form and
// picked by the linker for everyone.
#include "drawing/BlendKernels.h"

#include "processor/ProcessorFeatures.h"

#if defined(__AVX2__) && defined(GLOWMOTE_AVX2)
#include <cstring>
#include <immintrin.h>
#endif

namespace blend_kernels {

#if defined(__AVX2__) && defined(GLOWMOTE_AVX2)

namespace {

// As the SSE2 kernels: channels widened to 16-bit lanes as s * 256, whose high half of the product
// with alpha (at most 256) is (s * alpha) >> 8, packed again. The top byte of each pixel is carried
// along and thrown away at the end (bytes saturate apart, so it cannot spill into the colour).
inline __m256i ScaleEight(__m256i s, __m256i alpha) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s), alpha),
                               _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s), alpha));
}

inline __m128i ScaleFour(__m128i s, __m128i alpha) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, s), alpha),
                            _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, s), alpha));
}

// The adds of `Count` blocks one after another, in registers: each saturates before the next, and
// a kept pixel (no colour bits, top byte set) adds nothing. The destination's top byte survives
// where every block's pixel is kept, as after that many single adds.
template <int Count> struct Stack {
    const uint32_t* Sources[Count];
    __m256i Alphas[Count];

    Stack(const uint32_t* const* sources, const uint32_t* alphas) {
        for (int k = 0; k < Count; ++k) {
            Sources[k] = sources[k];
            Alphas[k] = _mm256_set1_epi16(static_cast<short>(alphas[k]));
        }
    }
    __m256i Eight(__m256i d, intptr_t at) const {
        __m256i sum = d;
        __m256i kept = _mm256_set1_epi32(-1);
        for (int k = 0; k < Count; ++k) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Sources[k] + at));
            sum = _mm256_adds_epu8(sum, ScaleEight(s, Alphas[k]));
            kept = _mm256_and_si256(kept, s);
        }
        const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
        return _mm256_or_si256(_mm256_and_si256(sum, colour),
                               _mm256_andnot_si256(colour, _mm256_and_si256(d, kept)));
    }
    template <class Load> __m128i Four(__m128i d, Load load) const {
        __m128i sum = d;
        __m128i kept = _mm_set1_epi32(-1);
        for (int k = 0; k < Count; ++k) {
            const __m128i s = load(Sources[k]);
            sum = _mm_adds_epu8(sum, ScaleFour(s, _mm256_castsi256_si128(Alphas[k])));
            kept = _mm_and_si128(kept, s);
        }
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
        return _mm_or_si128(_mm_and_si128(sum, colour),
                            _mm_andnot_si128(colour, _mm_and_si128(d, kept)));
    }
};

__m128i LoadFour(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
__m128i LoadTwo(const void* p) {
    return _mm_loadl_epi64(static_cast<const __m128i*>(p));
}
__m128i LoadOne(const void* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

// Whole vectors only, no masked loads or stores. Padded rows take one 256-bit vector per eight
// pixels, the padding adding nothing. Otherwise a row's last vector ends at its last pixel and may
// overlap the one before it. It is worked out from the destination as it was, first, so the
// overlapped pixels get the same values twice. Rows of four to seven pixels take 128-bit vectors,
// rows of one to three 64- and 32-bit loads and stores.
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
        if (width <= 8) {
            for (int32_t y = 0; y < height; ++y) {
                __m256i* p = reinterpret_cast<__m256i*>(dest + y * destPitch);
                _mm256_storeu_si256(p, stack.Eight(_mm256_loadu_si256(p), y * sourceStride));
            }
            return;
        }
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* d = dest + y * destPitch;
            const intptr_t row = y * sourceStride;
            for (int32_t x = 0; x < width; x += 8) {
                __m256i* p = reinterpret_cast<__m256i*>(d + x * 4);
                _mm256_storeu_si256(p, stack.Eight(_mm256_loadu_si256(p), row + x));
            }
        }
        return;
    }
    if (width >= 8) {
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* d = dest + y * destPitch;
            const intptr_t row = y * sourceStride;
            __m256i* lastD = reinterpret_cast<__m256i*>(d + (width - 8) * 4);
            const __m256i lastOut = stack.Eight(_mm256_loadu_si256(lastD), row + width - 8);
            for (int32_t x = 0; x < width - 8; x += 8) {
                __m256i* p = reinterpret_cast<__m256i*>(d + x * 4);
                _mm256_storeu_si256(p, stack.Eight(_mm256_loadu_si256(p), row + x));
            }
            _mm256_storeu_si256(lastD, lastOut);
        }
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dest + y * destPitch;
        const intptr_t row = y * sourceStride;
        if (width >= 4) {
            const intptr_t last = width - 4;
            const __m128i lastOut = stack.Four(LoadFour(d + last * 4), [&](const uint32_t* s) {
                return LoadFour(s + row + last);
            });
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(d),
                stack.Four(LoadFour(d), [&](const uint32_t* s) { return LoadFour(s + row); }));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + last * 4), lastOut);
            continue;
        }
        if (width >= 2) {
            _mm_storel_epi64(
                reinterpret_cast<__m128i*>(d),
                stack.Four(LoadTwo(d), [&](const uint32_t* s) { return LoadTwo(s + row); }));
        }
        if (width != 2) {
            const intptr_t x = width - 1;
            const int32_t pixel = _mm_cvtsi128_si32(stack.Four(
                LoadOne(d + x * 4), [&](const uint32_t* s) { return LoadOne(s + row + x); }));
            std::memcpy(d + x * 4, &pixel, 4);
        }
    }
}

// A particle's three widened blocks (ParticleSetLayout) in one go: per eight pixels of a row, two
// multiplies and a pack a block, the adds, and one and with the mask that clears the top byte
// wherever a block writes the pixel (the strengths' top lanes are 0, so the adds leave it as it
// was). The padding pixels add nothing and keep their top byte.
struct Wide {
    static __m256i Strength(uint32_t scale) {
        // Twice the scale against the lanes' b * 128.
        return _mm256_set1_epi64x(static_cast<long long>(scale * 0x0000000200020002ull));
    }
    static __m256i Scaled(const uint8_t* wide, __m256i strength) {
        return _mm256_packus_epi16(
            _mm256_mulhi_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(wide)),
                               strength),
            _mm256_mulhi_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(wide + 32)),
                               strength));
    }
    static void Square(uint8_t* dest, intptr_t destPitch, const uint8_t* set, int32_t side,
                       int32_t firstRow, int32_t rows, uint32_t red, uint32_t green,
                       uint32_t blue) {
        using Layout = ParticleSetLayout;
        const __m256i r = Strength(red), g = Strength(green), b = Strength(blue);
        const intptr_t block = Layout::WideRowBytes(side), rowBytes = Layout::RowBytes(side);
        const uint8_t* row = set + firstRow * rowBytes;
        const int32_t chunks = (side + 7) / 8;
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* mask = row + Layout::MaskOffset(side);
            for (int32_t c = 0; c < chunks; ++c) {
                __m256i* p = reinterpret_cast<__m256i*>(dest + c * 32);
                const uint8_t* w = row + c * 64;
                __m256i sum = _mm256_adds_epu8(_mm256_loadu_si256(p), Scaled(w, r));
                sum = _mm256_adds_epu8(sum, Scaled(w + block, g));
                sum = _mm256_adds_epu8(sum, Scaled(w + 2 * block, b));
                _mm256_storeu_si256(
                    p, _mm256_and_si256(sum, _mm256_loadu_si256(
                                                 reinterpret_cast<const __m256i*>(mask + c * 32))));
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

const KernelTable Avx2Kernels = StackedRows<Rows>::Table(DrawSquares);

#else

const KernelTable Avx2Kernels = PlainKernelTable();

#endif

} // namespace blend_kernels
