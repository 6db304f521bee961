#pragma once

// RgbAt: one pixel of a picture in red, green, blue bytes, rows top down.

#include <cstddef>
#include <cstdint>
#include <vector>

inline uint32_t RgbAt(const std::vector<uint8_t>& rgb, int width, int x, int y) {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}
