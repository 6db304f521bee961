#pragma once

// Picture: a 24-bit picture in memory.

#include <cstddef>
#include <cstdint>
#include <vector>

// A 24-bit picture in memory, rows top-down, blue, green, red per pixel, no row padding.
struct Picture {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Bgr; // Width * Height * 3 bytes

    bool Empty() const { return Width <= 0 || Height <= 0; }
    // 0x00RRGGBB of the pixel at (x, y); no bounds check.
    uint32_t Rgb(int32_t x, int32_t y) const {
        const uint8_t* p = &Bgr[(static_cast<size_t>(y) * Width + x) * 3];
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    void SetRgb(int32_t x, int32_t y, uint32_t rgb) {
        uint8_t* p = &Bgr[(static_cast<size_t>(y) * Width + x) * 3];
        p[0] = rgb & 0xFF;
        p[1] = (rgb >> 8) & 0xFF;
        p[2] = (rgb >> 16) & 0xFF;
    }
};
