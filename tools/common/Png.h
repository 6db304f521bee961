#pragma once

// EncodePng: an RGB picture as PNG bytes.

#include <cstdint>
#include <vector>

// Encodes an 8-bit RGB picture, rows top to bottom, as PNG file bytes.
std::vector<uint8_t> EncodePng(int width, int height, const uint8_t* rgb);
