// The blend's kernels with SSE2 (WebAssembly SIMD in the web tree), four pixels at a time.

#include "drawing/BlendKernels.h"

#include "processor/ProcessorFeatures.h"

#if defined(GLOWMOTE_SSE2)
#include <cstring>
#include <emmintrin.h>
#endif

namespace blend_kernels {

#if defined(GLOWMOTE_SSE2)

namespace {

// Four pixels: channels widened to 16-bit lanes as s * 256, whose high half of the product with
// alpha (at most 256) is (s * alpha) >> 8, packed again. The top byte of each pixel is carried
// along and thrown away at the end (bytes saturate apart, so it cannot spill into the colour).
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
    __m128i Alphas[Count];

    Stack(const uint32_t* const* sources, const uint32_t* alphas) {
        for (int k = 0; k < Count; ++k) {
            Sources[k] = sources[k];
            Alphas[k] = _mm_set1_epi16(static_cast<short>(alphas[k]));
        }
    }
    template <class Load> __m128i Add(__m128i d, Load load) const {
        __m128i sum = d;
        __m128i kept = _mm_set1_epi32(-1);
        for (int k = 0; k < Count; ++k) {
            const __m128i s = load(Sources[k]);
            sum = _mm_adds_epu8(sum, ScaleFour(s, Alphas[k]));
            kept = _mm_and_si128(kept, s);
        }
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
        return _mm_or_si128(_mm_and_si128(sum, colour),
                            _mm_andnot_si128(colour, _mm_and_si128(d, kept)));
    }
    __m128i Four(__m128i d, intptr_t at) const {
        return Add(d, [at](const uint32_t* s) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        });
    }
    __m128i Two(__m128i d, intptr_t at) const {
        return Add(d, [at](const uint32_t* s) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + at));
        });
    }
    __m128i One(__m128i d, intptr_t at) const {
        return Add(
            d, [at](const uint32_t* s) { return _mm_cvtsi32_si128(static_cast<int32_t>(s[at])); });
    }
};

// Rows of one to three pixels, through 32- and 64-bit loads and stores.
template <int Count>
void AddNarrowRows(uint8_t* dest, intptr_t destPitch, const Stack<Count>& stack,
                   intptr_t sourceStride, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dest + y * destPitch;
        const intptr_t row = y * sourceStride;
        if (width >= 2) {
            __m128i* p = reinterpret_cast<__m128i*>(d);
            _mm_storel_epi64(p, stack.Two(_mm_loadl_epi64(p), row));
        }
        if (width != 2) {
            const int32_t x = width - 1;
            int32_t pixel;
            std::memcpy(&pixel, d + x * 4, 4);
            pixel = _mm_cvtsi128_si32(stack.One(_mm_cvtsi32_si128(pixel), row + x));
            std::memcpy(d + x * 4, &pixel, 4);
        }
    }
}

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
        // One vector per four pixels, the padding adding nothing: a row of up to four is one.
        if (width <= 4) {
            for (int32_t y = 0; y < height; ++y) {
                __m128i* p = reinterpret_cast<__m128i*>(dest + y * destPitch);
                _mm_storeu_si128(p, stack.Four(_mm_loadu_si128(p), y * sourceStride));
            }
            return;
        }
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* d = dest + y * destPitch;
            const intptr_t row = y * sourceStride;
            for (int32_t x = 0; x < width; x += 4) {
                __m128i* p = reinterpret_cast<__m128i*>(d + x * 4);
                _mm_storeu_si128(p, stack.Four(_mm_loadu_si128(p), row + x));
            }
        }
        return;
    }
    if (width < 4) {
        AddNarrowRows(dest, destPitch, stack, sourceStride, width, height);
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dest + y * destPitch;
        const intptr_t row = y * sourceStride;
        // The last vector may overlap the one before it; it is worked out from the destination
        // as it was, so the overlapped pixels get the same values twice.
        __m128i* lastD = reinterpret_cast<__m128i*>(d + (width - 4) * 4);
        const __m128i lastOut = stack.Four(_mm_loadu_si128(lastD), row + width - 4);
        for (int32_t x = 0; x < width - 4; x += 4) {
            __m128i* p = reinterpret_cast<__m128i*>(d + x * 4);
            _mm_storeu_si128(p, stack.Four(_mm_loadu_si128(p), row + x));
        }
        _mm_storeu_si128(lastD, lastOut);
    }
}

// Not in the page: there the widened blocks measured slower than the stacked rows (the bytes
// of their rows are half as many to load).
#if !defined(__wasm_simd128__)

// A particle's three widened blocks (ParticleSetLayout) in one go, four pixels a vector: two
// multiplies and a pack a block, the adds, and one and with the mask that clears the top byte
// wherever a block writes the pixel (the strengths' top lanes are 0, so the adds leave it as it
// was). The padding pixels add nothing and keep their top byte.
struct Wide {
    static __m128i Strength(uint32_t scale) {
        // Twice the scale against the lanes' b * 128.
        const auto lane = static_cast<short>(scale * 2);
        return _mm_set_epi16(0, lane, lane, lane, 0, lane, lane, lane);
    }
    // Pixels 4q to 4q + 3 of the eight at `wide`: their first two lie in the first half.
    static __m128i Scaled(const uint8_t* wide, __m128i strength) {
        return _mm_packus_epi16(
            _mm_mulhi_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(wide)), strength),
            _mm_mulhi_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(wide + 32)),
                            strength));
    }
    static void Square(uint8_t* dest, intptr_t destPitch, const uint8_t* set, int32_t side,
                       int32_t firstRow, int32_t rows, uint32_t red, uint32_t green,
                       uint32_t blue) {
        using Layout = ParticleSetLayout;
        const __m128i r = Strength(red), g = Strength(green), b = Strength(blue);
        const intptr_t block = Layout::WideRowBytes(side), rowBytes = Layout::RowBytes(side);
        const uint8_t* row = set + firstRow * rowBytes;
        const int32_t quarters = (side + 3) / 4;
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* mask = row + Layout::MaskOffset(side);
            for (int32_t q = 0; q < quarters; ++q) {
                __m128i* p = reinterpret_cast<__m128i*>(dest + q * 16);
                const uint8_t* w = row + (q / 2) * 64 + (q % 2) * 16;
                __m128i sum = _mm_adds_epu8(_mm_loadu_si128(p), Scaled(w, r));
                sum = _mm_adds_epu8(sum, Scaled(w + block, g));
                sum = _mm_adds_epu8(sum, Scaled(w + 2 * block, b));
                _mm_storeu_si128(
                    p, _mm_and_si128(
                           sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + q * 16))));
            }
            dest += destPitch;
            row += rowBytes;
        }
    }
};

size_t DrawSquares(const ParticleSquares& batch, const ParticlePasses* particles, size_t count) {
    return DrawParticleSquares<Wide>(batch, particles, count);
}

#endif

} // namespace

#if defined(__wasm_simd128__)
const KernelTable Sse2Kernels = StackedRows<Rows>::Table();
#else
const KernelTable Sse2Kernels = StackedRows<Rows>::Table(DrawSquares);
#endif

#else

const KernelTable Sse2Kernels = PlainKernelTable();

#endif

} // namespace blend_kernels
