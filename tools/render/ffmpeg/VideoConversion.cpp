// VideoConversion: RGB frames as zoomed yuv420p pictures, the plain way and the fast one.

#include "tools/render/ffmpeg/VideoConversion.h"

#include <cstddef>
#include <cstring>

namespace {

// BT.601 limited range in integers, as players expect of yuv420p tagged so.
uint8_t Luma(int r, int g, int b) {
    // The weights add up to 220, so black gives 16 and white ((220 * 255 + 128) >> 8) + 16 = 235:
    // the result fits a byte without clamping.
    return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
uint8_t BlueDifference(int r, int g, int b) {
    // The weights cancel out, so any grey gives 128. Pure blue gives 240 and pure yellow 16, the
    // latter because shifting a negative sum rounds it down.
    return static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
uint8_t RedDifference(int r, int g, int b) {
    return static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

// Steps by the plane's stride, which may differ from the picture's width.
uint8_t* Row(const YuvPlanes& out, int plane, int32_t y) {
    return out.Data[plane] + static_cast<ptrdiff_t>(y) * out.Stride[plane];
}

} // namespace

// Works out each output pixel on its own by dividing its position back to a source pixel. Convert
// uses the same formulas and rounding, so both must change together to keep giving equal bytes.
void ConvertToYuv420Reference(const uint8_t* rgb, int32_t width, int32_t height, int32_t scale,
                              const YuvPlanes& out) {
    const int32_t outWidth = width * scale, outHeight = height * scale;
    const auto source = [&](int32_t x, int32_t y) {
        return rgb + (static_cast<size_t>(y / scale) * width + x / scale) * 3;
    };
    for (int32_t y = 0; y < outHeight; ++y) {
        uint8_t* luma = Row(out, 0, y);
        for (int32_t x = 0; x < outWidth; ++x) {
            const uint8_t* p = source(x, y);
            luma[x] = Luma(p[0], p[1], p[2]);
        }
    }
    // Each chroma sample covers two by two output pixels; with an odd output size the last row or
    // column gets no sample of its own.
    for (int32_t y = 0; y < outHeight / 2; ++y) {
        uint8_t* blue = Row(out, 1, y);
        uint8_t* red = Row(out, 2, y);
        for (int32_t x = 0; x < outWidth / 2; ++x) {
            int sum[3] = {};
            for (int32_t dy = 0; dy < 2; ++dy) {
                for (int32_t dx = 0; dx < 2; ++dx) {
                    const uint8_t* p = source(2 * x + dx, 2 * y + dy);
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += p[c];
                    }
                }
            }
            // Adding 2 rounds the mean to nearest: 10, 10, 11 and 11 sum to 42 and give 11.
            const int r = (sum[0] + 2) / 4, g = (sum[1] + 2) / 4, b = (sum[2] + 2) / 4;
            blue[x] = BlueDifference(r, g, b);
            red[x] = RedDifference(r, g, b);
        }
    }
}

Yuv420Converter::Yuv420Converter(int32_t width, int32_t height, int32_t scale)
    : width_(width), height_(height), scale_(scale), columnSums_(static_cast<size_t>(width) * 3) {
    // Works out once which source columns lie under each chroma sample. At scale 3, sample 1
    // covers output columns 2 and 3, so source columns 0 and 1.
    for (int32_t x = 0; x < width * scale / 2; ++x) {
        leftColumns_.push_back(2 * x / scale);
        rightColumns_.push_back((2 * x + 1) / scale);
    }
}

// Writes luma by source row and chroma by output row, reusing finished rows where zooming repeats
// them. The column sums are a member overwritten here, so one converter cannot serve two calls at
// once.
void Yuv420Converter::Convert(const uint8_t* rgb, const YuvPlanes& out) {
    const int32_t outWidth = width_ * scale_;
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* p = rgb + static_cast<size_t>(y) * width_ * 3;
        uint8_t* first = Row(out, 0, y * scale_);
        if (scale_ == 1) {
            for (int32_t x = 0; x < width_; ++x, p += 3) {
                first[x] = Luma(p[0], p[1], p[2]);
            }
        } else {
            // Ends exactly at the row's end, since each source pixel writes scale_ bytes and
            // outWidth is width_ times that.
            for (uint8_t* luma = first; luma != first + outWidth; p += 3) {
                const uint8_t value = Luma(p[0], p[1], p[2]);
                for (int32_t k = 0; k < scale_; ++k) {
                    *luma++ = value;
                }
            }
        }
        for (int32_t k = 1; k < scale_; ++k) {
            std::memcpy(Row(out, 0, y * scale_ + k), first, static_cast<size_t>(outWidth));
        }
    }

    // A chroma row depends only on the source rows under it, which zooming repeats.
    const int32_t chromaWidth = outWidth / 2, chromaHeight = height_ * scale_ / 2;
    // No source row is -1, so the first chroma row is always computed and the copy below never
    // reaches for row -1.
    int32_t previousTop = -1, previousBottom = -1;
    for (int32_t y = 0; y < chromaHeight; ++y) {
        const int32_t top = 2 * y / scale_, bottom = (2 * y + 1) / scale_;
        uint8_t* blue = Row(out, 1, y);
        uint8_t* red = Row(out, 2, y);
        // At scale 4, chroma rows 0 and 1 both lie on source row 0, so the second is a copy. At
        // scale 2 each has its own source row.
        if (top == previousTop && bottom == previousBottom) {
            std::memcpy(blue, Row(out, 1, y - 1), static_cast<size_t>(chromaWidth));
            std::memcpy(red, Row(out, 2, y - 1), static_cast<size_t>(chromaWidth));
            continue;
        }
        previousTop = top;
        previousBottom = bottom;
        const uint8_t* upper = rgb + static_cast<size_t>(top) * width_ * 3;
        const uint8_t* lower = rgb + static_cast<size_t>(bottom) * width_ * 3;
        uint16_t* sums = columnSums_.data();
        for (int32_t i = 0; i < width_ * 3; ++i) {
            // Two bytes add up to as much as 510, hence 16 bits.
            sums[i] = static_cast<uint16_t>(upper[i] + lower[i]);
        }
        for (int32_t x = 0; x < chromaWidth; ++x) {
            const uint16_t* left = sums + static_cast<ptrdiff_t>(leftColumns_[x]) * 3;
            const uint16_t* right = sums + static_cast<ptrdiff_t>(rightColumns_[x]) * 3;
            const int r = (left[0] + right[0] + 2) / 4, g = (left[1] + right[1] + 2) / 4,
                      b = (left[2] + right[2] + 2) / 4;
            blue[x] = BlueDifference(r, g, b);
            red[x] = RedDifference(r, g, b);
        }
    }
}
