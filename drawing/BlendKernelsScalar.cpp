// The blend's kernels in plain C++, for every destination format: the fallback and the arm64 path.

#include "drawing/BlendKernels.h"

namespace blend_kernels {
namespace {

// Each value picks a Layout at compile time. AddScalar then takes a pixel through Load, Expand,
// the three channel sums, Contract and Store.
enum DestFormat { DestXrgb8888, DestRgb888, DestRgb565, DestRgb555 };

// Channel positions fixed at compile time, so the loop makes no format decisions.
template <DestFormat Format> struct Layout;
template <> struct Layout<DestXrgb8888> {
    static constexpr int Bytes = 4;
    // The top byte is dropped here and Contract leaves it zero, so a written pixel loses its old
    // top byte while a skipped one keeps it.
    static uint32_t Expand(uint32_t d) { return d & 0xFFFFFF; }
    static uint32_t Contract(uint32_t r, uint32_t g, uint32_t b) {
        return (r << 16) | (g << 8) | b;
    }
};
template <> struct Layout<DestRgb888> {
    static constexpr int Bytes = 3;
    static uint32_t Expand(uint32_t d) { return d; }
    static uint32_t Contract(uint32_t r, uint32_t g, uint32_t b) {
        return (r << 16) | (g << 8) | b;
    }
};
template <> struct Layout<DestRgb565> {
    static constexpr int Bytes = 2;
    static uint32_t Expand(uint32_t d) {
        // The low bits are filled with zeros, not replicated: 0xFFFF becomes 0xF8FCF8. Adding
        // nothing therefore contracts back to the same 16 bits.
        return ((d & 0xF800) << 8) | ((d & 0x07E0) << 5) | ((d & 0x001F) << 3);
    }
    static uint32_t Contract(uint32_t r, uint32_t g, uint32_t b) {
        // Truncates, so an add of less than 8 to red or blue, or less than 4 to green, leaves the
        // stored channel unchanged however often it is repeated.
        return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
    }
};
template <> struct Layout<DestRgb555> {
    static constexpr int Bytes = 2;
    static uint32_t Expand(uint32_t d) {
        return ((d & 0x7C00) << 9) | ((d & 0x03E0) << 6) | ((d & 0x001F) << 3);
    }
    static uint32_t Contract(uint32_t r, uint32_t g, uint32_t b) {
        // Bit 15 comes out clear, whatever the pixel held there before.
        return ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3);
    }
};

// Reads byte by byte, lowest first, so alignment does not matter. With three bytes the fourth is
// left alone, as it belongs to the next pixel or lies past the row.
inline uint32_t Load(const uint8_t* p, int bytes) {
    uint32_t v = p[0] | (uint32_t{p[1]} << 8);
    if (bytes >= 3) {
        v |= uint32_t{p[2]} << 16;
    }
    if (bytes == 4) {
        v |= uint32_t{p[3]} << 24;
    }
    return v;
}

inline void Store(uint8_t* p, int bytes, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    if (bytes >= 3) {
        p[2] = static_cast<uint8_t>(v >> 16);
    }
    if (bytes == 4) {
        p[3] = static_cast<uint8_t>(v >> 24);
    }
}

inline uint32_t Saturate(uint32_t v) {
    return v > 255 ? 255 : v;
}

// destPitch counts bytes but sourceStride counts pixels. A stride of 0 reads the same source row
// for each destination row.
template <DestFormat Format>
void AddScalar(uint8_t* dest, intptr_t destPitch, const uint32_t* source, intptr_t sourceStride,
               int32_t width, int32_t height, uint32_t alpha) {
    using L = Layout<Format>;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dest + y * destPitch;
        const uint32_t* s = source + y * sourceStride;
        for (int32_t x = 0; x < width; ++x, d += L::Bytes) {
            const uint32_t c = s[x];
            // Must come before the add: adding zero would still rewrite the pixel and clear its
            // unused bits.
            if (c == KeptPixel) {
                continue;
            }
            const uint32_t e = L::Expand(Load(d, L::Bytes));
            // With alpha at most 256 the sum stays within 510. Source 200 at alpha 128 gives 100,
            // and over a destination of 180 the sum of 280 is held at 255.
            const uint32_t r = Saturate(((e >> 16) & 0xFF) + ((((c >> 16) & 0xFF) * alpha) >> 8));
            const uint32_t g = Saturate(((e >> 8) & 0xFF) + ((((c >> 8) & 0xFF) * alpha) >> 8));
            const uint32_t b = Saturate((e & 0xFF) + (((c & 0xFF) * alpha) >> 8));
            Store(d, L::Bytes, L::Contract(r, g, b));
        }
    }
}

} // namespace

void AddXrgb8888Scalar(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                       intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha) {
    AddScalar<DestXrgb8888>(dest, destPitch, source, sourceStride, width, height, alpha);
}

void AddRgb888Scalar(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                     intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha) {
    AddScalar<DestRgb888>(dest, destPitch, source, sourceStride, width, height, alpha);
}

void AddRgb565Scalar(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                     intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha) {
    AddScalar<DestRgb565>(dest, destPitch, source, sourceStride, width, height, alpha);
}

void AddRgb555Scalar(uint8_t* dest, intptr_t destPitch, const uint32_t* source,
                     intptr_t sourceStride, int32_t width, int32_t height, uint32_t alpha) {
    AddScalar<DestRgb555>(dest, destPitch, source, sourceStride, width, height, alpha);
}

// BlendRect.cpp points at this table from the start, so blends use it until UseBlendKernels sets
// another.
const KernelTable PlainKernels = PlainKernelTable();

} // namespace blend_kernels
