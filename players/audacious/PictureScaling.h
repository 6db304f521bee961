#pragma once

// The fountain's picture in a widget of any size: whole-number zoom, centred on black.

#include <cstdint>

// The largest whole zoom at which a picture of pictureWidth by pictureHeight fits a widget of
// width by height; 1 when even that does not fit (the picture is then cut at its edges).
int32_t PictureZoom(int32_t width, int32_t height, int32_t pictureWidth, int32_t pictureHeight);

// Writes the widget's pixels (width by height, `stride` pixels from one row to the next): the
// picture (0x00RRGGBB, `pictureStride` pixels a row) at PictureZoom, each of its pixels a square
// of zoom by zoom, centred (the extra pixel of an odd margin to the right and bottom), on black.
void ZoomPicture(const uint32_t* picture, int32_t pictureWidth, int32_t pictureHeight,
                 int32_t pictureStride, uint32_t* target, int32_t width, int32_t height,
                 int32_t stride);
