// Whole-number zoom of the fountain's picture into a widget's pixels.

#include "players/audacious/PictureScaling.h"

#include <algorithm>
#include <cstddef>

int32_t PictureZoom(int32_t width, int32_t height, int32_t pictureWidth, int32_t pictureHeight) {
    return std::max(1, std::min(width / pictureWidth, height / pictureHeight));
}

void ZoomPicture(const uint32_t* picture, int32_t pictureWidth, int32_t pictureHeight,
                 uint32_t* target, int32_t width, int32_t height, int32_t stride) {
    const int32_t zoom = PictureZoom(width, height, pictureWidth, pictureHeight);
    // May be negative where the picture is wider or taller than the widget.
    const int32_t left = (width - pictureWidth * zoom) / 2;
    const int32_t top = (height - pictureHeight * zoom) / 2;
    const int32_t firstX = std::max(0, left);
    const int32_t endX = std::min(width, left + pictureWidth * zoom);
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = target + static_cast<ptrdiff_t>(y) * stride;
        const int32_t sourceY = y - top;
        if (sourceY < 0 || sourceY >= pictureHeight * zoom || firstX >= endX) {
            std::fill(row, row + width, 0u);
            continue;
        }
        // A row the same as the one above is copied.
        if (y > 0 && sourceY % zoom != 0 && y - 1 - top >= 0) {
            std::copy(row - stride, row - stride + width, row);
            continue;
        }
        const uint32_t* source = picture + static_cast<ptrdiff_t>(sourceY / zoom) * pictureWidth;
        std::fill(row, row + firstX, 0u);
        for (int32_t x = firstX; x < endX; ++x) {
            row[x] = source[(x - left) / zoom];
        }
        std::fill(row + endX, row + width, 0u);
    }
}
