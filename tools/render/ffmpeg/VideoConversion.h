#pragma once

// VideoConversion: the renderer's RGB frames as the video encoder's yuv420p pictures.

#include <cstdint>
#include <vector>

// Where a yuv420p picture lives: the luma plane, then the blue and red difference planes, each
// with the distance in bytes from one row to the next.
struct YuvPlanes {
    uint8_t* Data[3] = {};
    int Stride[3] = {};
};

// The plain conversion, one output pixel at a time: each picture zoomed by a whole `scale` with
// sharp pixels, luma per pixel and colour from the mean of each 2 by 2 block, BT.601 limited
// range in integers. Of an odd width or height, the last chroma column or row is left as it was.
void ConvertToYuv420Reference(const uint8_t* rgb, int32_t width, int32_t height, int32_t scale,
                              const YuvPlanes& out);

// The same pictures to the bit, at the cost of the source rather than the zoomed picture: each
// luma sample is worked out once and repeated, and each row of chroma from the one or two source
// rows it covers.
class Yuv420Converter {
  public:
    Yuv420Converter(int32_t width, int32_t height, int32_t scale);
    void Convert(const uint8_t* rgb, const YuvPlanes& out);

  private:
    int32_t width_, height_, scale_;
    // The first and the last source column under each chroma column.
    std::vector<int32_t> leftColumns_, rightColumns_;
    // Per source column, the sums of red, green and blue over the chroma row's two source rows.
    std::vector<uint16_t> columnSums_;
};
