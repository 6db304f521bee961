#pragma once

// A frame's surface as RGB bytes and as a PNG.

#include "drawing/SoftwareSurface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The surface as 8-bit RGB, rows top to bottom: each channel of a direct-colour pixel expanded
// with its channel rule (the top bit on bit 7, no bit replication), a palette index looked up in
// the surface's palette.
void SurfaceToRgb(const SoftwareSurface& surface, std::vector<uint8_t>& rgb);

// The surface as PNG file bytes (8-bit RGB, as above).
std::vector<uint8_t> SurfaceToPng(const SoftwareSurface& surface, std::vector<uint8_t>& rgb);
