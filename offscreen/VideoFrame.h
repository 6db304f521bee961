#pragma once

// VideoFrame: a video frame of any shape, composed from the fountain's picture and the parts that
// stay the same all through the video (the background, the cover, the text).

#include "offscreen/FillKernels.h"
#include "offscreen/VideoLayout.h"
#include "processor/ProcessorFeatures.h"

#include <cstdint>
#include <vector>

// An 8-bit RGB picture, rows top to bottom, no padding.
struct RgbImage {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;

    RgbImage() = default;
    RgbImage(int32_t width, int32_t height)
        : Width(width), Height(height), Pixels(static_cast<size_t>(width) * height * 3) {}
    uint8_t* Row(int32_t y) { return Pixels.data() + static_cast<size_t>(y) * Width * 3; }
    const uint8_t* Row(int32_t y) const {
        return Pixels.data() + static_cast<size_t>(y) * Width * 3;
    }
};

// Area-averaging resampling from one size to another: each output pixel is the mean of the
// source area under it, weighted by how much of each source pixel it covers, in integers (the
// same bytes everywhere). Up-scaling by a whole number is therefore the sharp zoom, and a
// fractional scale is what a sharp zoom to the next whole scale up, area-averaged down, gives.
// Where the sums fit 16 bits (every fill of the fountain at the named sizes), the rows take the
// kernels of `level` (or of the nearest one the processor runs), which give the same bytes at
// every level.
class AreaResampler {
  public:
    AreaResampler(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height,
                  SimdLevel level = ChosenSimdLevel());
    // `source` is sourceWidth by sourceHeight RGB with `sourceStride` bytes a row; each output row
    // y goes to `out` + y × `outStride`.
    void Resample(const uint8_t* source, size_t sourceStride, uint8_t* out, size_t outStride);
    // The same, added onto `under` (rows `underStride` apart; it may be `out`), saturating at
    // 255 per channel.
    void ResampleAdding(const uint8_t* source, size_t sourceStride, const uint8_t* under,
                        size_t underStride, uint8_t* out, size_t outStride);

  private:
    struct Taps {
        int32_t PerOutput = 0;         // source pixels that an output pixel may cover
        uint32_t Units = 0;            // what each output's weights sum to
        std::vector<int32_t> First;    // per output: the first source pixel it covers
        std::vector<uint32_t> Weights; // per output, PerOutput weights
    };
    static Taps MakeTaps(int32_t sourceSize, int32_t size);
    // Source row `row` resampled across, from the ring (made now if the ring does not hold it).
    template <class Sum>
    const Sum* Across(const uint8_t* source, size_t sourceStride, int32_t row, Sum* ring);
    template <bool Adding>
    void Run(const uint8_t* source, size_t sourceStride, const uint8_t* under, size_t underStride,
             uint8_t* out, size_t outStride);

    int32_t width_, height_;
    Taps columns_, rows_;
    uint64_t divisor_; // the product of the two sums of weights
    // Where every sum fits 16 bits (the fountain at the named sizes) the rows across are kept in
    // 16 bits and divided by a multiplication, many lanes at once in the row kernels.
    bool narrow_ = false;
    fill_kernels::Division division_;
    const fill_kernels::FillKernelTable* kernels_;
    fill_kernels::AcrossPlan acrossPlan_; // where narrow, two columns an output pixel
    std::vector<uint16_t> across16_;
    std::vector<uint32_t> across32_;
    std::vector<int32_t> held_;  // the source row in each slot of the ring, or -1
    std::vector<uint64_t> sums_; // an output row's sums, where it covers more than two rows
    // The output row of the last output row that lay inside one source row, and that row.
    std::vector<uint8_t> singleRow_;
    int32_t singleRowOf_ = -1;
};

// The picture that covers a frame from `image`: scaled to cover it, centred (what does not fit
// is cut off), and darkened to `brightness` / 256 so that the fountain stays the brightest thing.
RgbImage CoverFrame(const RgbImage& image, int32_t width, int32_t height, int32_t brightness);
// A picture scaled into `box`'s size whatever its shape (for the cover: a square).
RgbImage ScaleTo(const RgbImage& image, int32_t width, int32_t height);
// Copies `image` into `frame` at (x, y), clipped to the frame.
void Paste(const RgbImage& image, int32_t x, int32_t y, RgbImage& frame);

// The brightness a background picture keeps, of 256.
constexpr int32_t BackgroundBrightness = 96;

// Composes frames: the fountain's 400 by 300 picture scaled into its place and added onto the
// base (background, cover and text), saturating per channel, so that its glow stays additive.
// The frame it writes keeps the base outside the fountain from one frame to the next; only the
// fountain's place is written again, unless the frame is faded.
class VideoFrameComposer {
  public:
    VideoFrameComposer(const VideoLayout& layout, RgbImage base,
                       SimdLevel level = ChosenSimdLevel());

    // The frame for `fountainRgb` (400 by 300 RGB) at `brightness` of 256 (256: not faded).
    const RgbImage& Compose(const uint8_t* fountainRgb, int32_t brightness = 256);
    const VideoLayout& Layout() const { return layout_; }

  private:
    void ComposeWhole(const uint8_t* fountainRgb);

    VideoLayout layout_;
    RgbImage base_, frame_;
    bool baseBlackUnderFountain_ = false;
    bool faded_ = false; // whether the frame's outside was last written faded
    AreaResampler resampler_;
    std::vector<uint8_t> zoomedRow_;
};
