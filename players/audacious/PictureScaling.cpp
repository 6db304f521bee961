// Whole-number zoom of the fountain's picture into a widget's pixels.

#include "players/audacious/PictureScaling.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

int32_t PictureZoom(int32_t width, int32_t height, int32_t pictureWidth, int32_t pictureHeight) {
    return std::max(1, std::min(width / pictureWidth, height / pictureHeight));
}

void ZoomPicture(const uint32_t* picture, int32_t pictureWidth, int32_t pictureHeight,
                 int32_t pictureStride, uint32_t* target, int32_t width, int32_t height,
                 int32_t stride) {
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
        // The rows of one source row after its first are copies of the one above.
        if (sourceY % zoom != 0 && y > 0) {
            std::memcpy(row, row - stride, sizeof(uint32_t) * static_cast<size_t>(width));
            continue;
        }
        const uint32_t* source = picture + static_cast<ptrdiff_t>(sourceY / zoom) * pictureStride;
        std::fill(row, row + firstX, 0u);
        if (zoom == 1) {
            std::memcpy(row + firstX, source + (firstX - left),
                        sizeof(uint32_t) * static_cast<size_t>(endX - firstX));
        } else {
            int32_t sourceX = (firstX - left) / zoom;
            int32_t repeat = zoom - (firstX - left) % zoom; // copies left of the current pixel
            for (int32_t x = firstX; x < endX; ++x) {
                row[x] = source[sourceX];
                if (--repeat == 0) {
                    ++sourceX;
                    repeat = zoom;
                }
            }
        }
        std::fill(row + endX, row + width, 0u);
    }
}
