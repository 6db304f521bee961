// VideoFrame: area-averaging resampling, the background and cover pictures, and the frames
// composed from them and the fountain.

#include "offscreen/VideoFrame.h"

#include "offscreen/SoftwareCanvas.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <type_traits>

namespace {

// The sum is taken in `unsigned`, so 200 + 100 reaches the test as 300 and becomes 255; in 8 bits
// it would wrap to 44.
uint8_t AddSaturating(uint8_t a, uint8_t b) {
    const unsigned sum = unsigned{a} + b;
    return static_cast<uint8_t>(sum > 255 ? 255 : sum);
}

void AddRow(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        out[i] = AddSaturating(a[i], b[i]);
    }
}

// Scales each byte by `brightness` / 256, rounded to nearest: 255 at 96 gives (24480 + 128) >> 8 =
// 96. A brightness of 256 returns the byte unchanged and 0 gives black; above 256 a bright byte
// would no longer fit. `in` and `out` may be the same row, as both callers have it.
void DarkenRow(const uint8_t* in, uint8_t* out, size_t bytes, int32_t brightness) {
    for (size_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<uint8_t>((in[i] * brightness + 128) >> 8);
    }
}

// The narrow path's division: floor(n / divisor) as the high half of a 16 by 16-bit product,
// shifted, where that is exact for every n up to `largest` (false otherwise).
bool FindMultiplier(uint32_t divisor, uint32_t largest, uint32_t& multiplier, int32_t& shift) {
    if (largest > 0xFFFF) {
        return false;
    }
    // Each shift doubles the power of two before the division, rounded up, so the multiplier grows
    // more precise until it passes 16 bits; the last one that fits is kept. For a divisor of 9,
    // shift 3 gives 58255 and shift 4 gives 116509, so the loop stops at 4 and the decrement below
    // goes back to 3.
    for (shift = 0; shift < 16; ++shift) {
        const uint64_t m = ((uint64_t{1} << (16 + shift)) + divisor - 1) / divisor;
        if (m > 0xFFFF) {
            break;
        }
        multiplier = static_cast<uint32_t>(m);
    }
    // Even no shift needs a multiplier of 17 bits (a divisor of 1): the wide path then.
    if (--shift < 0) {
        return false;
    }
    // Rounding the multiplier up can make a quotient one too large, so every numerator is tried,
    // at most 65536 of them. The product of two 16-bit values still fits `uint32_t`.
    for (uint32_t n = 0; n <= largest; ++n) {
        if (((n * multiplier) >> 16 >> shift) != n / divisor) {
            return false;
        }
    }
    return true;
}

} // namespace

// Works out one axis: which source pixels each output pixel covers, and by how much. From 2 pixels
// to 3, the outputs get the weights (2, 0), (1, 1) and (0, 2), all starting at source pixel 0.
// Both sizes must be at least 1.
AreaResampler::Taps AreaResampler::MakeTaps(int32_t sourceSize, int32_t size) {
    // In units of 1 / `size` of a source pixel, output pixel x covers [x × sourceSize,
    // (x + 1) × sourceSize) and source pixel i covers [i × size, (i + 1) × size). Every edge is a
    // multiple of their greatest common divisor, and so is every weight: divided by it, the
    // weights stay exact and small.
    Taps taps;
    const int64_t s = sourceSize, d = size;
    const int64_t unit = std::gcd(s, d);
    // An output pixel spans `sourceSize` units, so its weights sum to this same number wherever it
    // lies, and one divisor serves the whole picture.
    taps.Units = static_cast<uint32_t>(s / unit);
    // A first pass finds the widest cover, because the weights are stored with the same number of
    // places for each output pixel. The end of a span is exclusive, hence the - 1 before dividing
    // for `last`.
    for (int64_t x = 0; x < d; ++x) {
        const int64_t first = x * s / d, last = ((x + 1) * s - 1) / d;
        taps.PerOutput = std::max<int32_t>(taps.PerOutput, static_cast<int32_t>(last - first + 1));
    }
    taps.First.resize(static_cast<size_t>(size));
    taps.Weights.assign(static_cast<size_t>(size) * taps.PerOutput, 0);
    for (int64_t x = 0; x < d; ++x) {
        const int64_t first = x * s / d, last = ((x + 1) * s - 1) / d;
        // Kept inside the source, with leading zero weights where it is moved back.
        const int64_t start = std::min<int64_t>(first, s - taps.PerOutput);
        taps.First[static_cast<size_t>(x)] = static_cast<int32_t>(start);
        for (int64_t i = first; i <= last; ++i) {
            // The overlap of the two spans: the nearer end less the farther start. In the 2 to 3
            // case, output 1 covers [2, 4) and source 0 covers [0, 3), which leaves 1.
            const int64_t overlap = std::min((i + 1) * d, (x + 1) * s) - std::max(i * d, x * s);
            taps.Weights[static_cast<size_t>(x * taps.PerOutput + i - start)] =
                static_cast<uint32_t>(overlap / unit);
        }
    }
    return taps;
}

// Members are initialised in the order the class declares them, so both sets of taps exist before
// `divisor_` and `held_` are computed from them. The body then settles, once for this pair of
// sizes, whether the sums are kept in 16 or 32 bits.
AreaResampler::AreaResampler(int32_t sourceWidth, int32_t sourceHeight, int32_t width,
                             int32_t height, SimdLevel level)
    : width_(width), height_(height), columns_(MakeTaps(sourceWidth, width)),
      rows_(MakeTaps(sourceHeight, height)), divisor_(uint64_t{columns_.Units} * rows_.Units),
      kernels_(&fill_kernels::FillKernelsFor(level)), held_(static_cast<size_t>(rows_.PerOutput)) {
    const size_t ring = static_cast<size_t>(width) * 3 * rows_.PerOutput;
    uint32_t multiplier = 0;
    // The largest numerator is a white pixel's sum plus the half added for rounding. It passes 16
    // bits once the divisor exceeds 256: 255 × 256 + 128 is 65408, but 255 × 257 is already 65535
    // before its half. A divisor of 1, as in a whole-number zoom on both axes, takes the wide path
    // too.
    narrow_ =
        divisor_ <= 0xFFFF && FindMultiplier(static_cast<uint32_t>(divisor_),
                                             static_cast<uint32_t>(255 * divisor_ + divisor_ / 2),
                                             multiplier, division_.Shift);
    division_.Half = static_cast<uint16_t>(divisor_ / 2);
    division_.Multiplier = static_cast<uint16_t>(multiplier);
    if (narrow_ && columns_.PerOutput == 2) {
        acrossPlan_ =
            fill_kernels::AcrossPlan(sourceWidth, columns_.First, columns_.Weights, columns_.Units);
    }
    if (narrow_) {
        across16_.resize(ring);
    } else {
        across32_.resize(ring);
    }
    sums_.resize(static_cast<size_t>(width) * 3);
    singleRow_.resize(static_cast<size_t>(width) * 3);
}

// Caches rows already resampled across, since neighbouring output rows often share source rows
// when scaling up. The pointer stays good until a row with the same remainder is asked for: with
// three slots, row 7 sits in slot 1 until row 10 replaces it. The values are undivided sums; the
// division comes once, after the rows are combined.
template <class Sum>
const Sum* AreaResampler::Across(const uint8_t* source, size_t sourceStride, int32_t row,
                                 Sum* ring) {
    // A ring of as many rows as an output row covers: the rows an output row needs are
    // consecutive, so each has its own slot.
    const size_t slot = static_cast<size_t>(row % rows_.PerOutput);
    Sum* sums = ring + slot * static_cast<size_t>(width_) * 3;
    if (held_[slot] == row) {
        return sums;
    }
    held_[slot] = row;
    const uint8_t* in = source + static_cast<size_t>(row) * sourceStride;
    const int32_t taps = columns_.PerOutput;
    if constexpr (std::is_same_v<Sum, uint16_t>) {
        if (taps == 2) {
            kernels_->Across(in, acrossPlan_.Rows(), sums);
            return sums;
        }
    }
    if (taps == 2) {
        // Any zoom up: written out, it costs half the loop's time.
        const uint32_t* weights = columns_.Weights.data();
        for (int32_t x = 0; x < width_; ++x, weights += 2) {
            // With two taps, `First` is at most the source width less 2, so p[3] to p[5] stay
            // inside the row even for the last output pixel.
            const uint8_t* p = in + static_cast<size_t>(columns_.First[x]) * 3;
            sums[3 * x] = static_cast<Sum>(weights[0] * p[0] + weights[1] * p[3]);
            sums[3 * x + 1] = static_cast<Sum>(weights[0] * p[1] + weights[1] * p[4]);
            sums[3 * x + 2] = static_cast<Sum>(weights[0] * p[2] + weights[1] * p[5]);
        }
        return sums;
    }
    for (int32_t x = 0; x < width_; ++x) {
        const uint32_t* weights = columns_.Weights.data() + static_cast<size_t>(x) * taps;
        const uint8_t* p = in + static_cast<size_t>(columns_.First[x]) * 3;
        // Each sum is at most 255 times the columns' `Units`. Where `Sum` is 16 bits, the
        // constructor's test on the larger `divisor_` has already shown that this fits, so the
        // casts below lose nothing.
        uint32_t r = 0, g = 0, b = 0;
        for (int32_t t = 0; t < taps; ++t, p += 3) {
            r += weights[t] * p[0];
            g += weights[t] * p[1];
            b += weights[t] * p[2];
        }
        sums[3 * x] = static_cast<Sum>(r);
        sums[3 * x + 1] = static_cast<Sum>(g);
        sums[3 * x + 2] = static_cast<Sum>(b);
    }
    return sums;
}

// Makes the output row by row, choosing by how many source rows have a weight: one or two go to
// the kernels when the sums are narrow, and the rest are summed in 64 bits. Each path rounds the
// same way, so the choice affects speed and not the picture.
template <bool Adding>
void AreaResampler::Run(const uint8_t* source, size_t sourceStride, const uint8_t* under,
                        size_t underStride, uint8_t* out, size_t outStride) {
    const size_t rowSums = static_cast<size_t>(width_) * 3;
    const int32_t taps = rows_.PerOutput;
    // The caches know rows by number only, and this call may bring a new picture; without the
    // reset, rows of the previous one would be reused.
    std::fill(held_.begin(), held_.end(), -1);
    singleRowOf_ = -1;
    for (int32_t y = 0; y < height_; ++y) {
        const int32_t first = rows_.First[y];
        const uint32_t* weights = rows_.Weights.data() + static_cast<size_t>(y) * taps;
        uint8_t* o = out + static_cast<size_t>(y) * outStride;
        const uint8_t* u = Adding ? under + static_cast<size_t>(y) * underStride : nullptr;
        // The rows this output row covers, of weights not 0.
        int32_t row[2] = {}, used = 0;
        // Counting stops at 3, which stands for "more than two"; only the first two positions are
        // remembered.
        for (int32_t t = 0; t < taps && used <= 2; ++t) {
            if (weights[t] != 0) {
                used < 2 ? (row[used] = t, 0) : 0;
                ++used;
            }
        }
        if (narrow_ && used == 1) {
            // A row inside one source row is that row resampled across, the same for every
            // output row inside it: made once, then copied (or added).
            const int32_t only = first + row[0];
            if (singleRowOf_ != only) {
                const uint16_t* across = Across(source, sourceStride, only, across16_.data());
                // The second row has weight 0, so the same pointer serves for both. Nothing is
                // added here, even when adding, because the result is reused for output rows that
                // have different rows of `under` beneath them.
                kernels_->Down(across, across, static_cast<uint16_t>(weights[row[0]]), 0, division_,
                               nullptr, singleRow_.data(), rowSums);
                singleRowOf_ = only;
            }
            if (Adding) {
                kernels_->Add(u, singleRow_.data(), o, rowSums);
            } else {
                std::memcpy(o, singleRow_.data(), rowSums);
            }
            continue;
        }
        if (narrow_ && used == 2) {
            // The two rows are less than `PerOutput` apart, so they use different slots and the
            // second call can't overwrite what `a` points to.
            const uint16_t* a = Across(source, sourceStride, first + row[0], across16_.data());
            const uint16_t* b = Across(source, sourceStride, first + row[1], across16_.data());
            kernels_->Down(a, b, static_cast<uint16_t>(weights[row[0]]),
                           static_cast<uint16_t>(weights[row[1]]), division_, u, o, rowSums);
            continue;
        }
        std::fill(sums_.begin(), sums_.end(), 0);
        for (int32_t t = 0; t < taps; ++t) {
            if (weights[t] == 0) {
                continue;
            }
            const uint64_t weight = weights[t];
            if (narrow_) {
                const uint16_t* a = Across(source, sourceStride, first + t, across16_.data());
                for (size_t i = 0; i < rowSums; ++i) {
                    sums_[i] += a[i] * weight;
                }
            } else {
                const uint32_t* a = Across(source, sourceStride, first + t, across32_.data());
                for (size_t i = 0; i < rowSums; ++i) {
                    sums_[i] += a[i] * weight;
                }
            }
        }
        for (size_t i = 0; i < rowSums; ++i) {
            // Half the divisor rounds to nearest: with a divisor of 4, a sum of 6 gives (6 + 2) /
            // 4 = 2. The weights sum to the divisor, so the value can't exceed 255.
            const auto value = static_cast<uint8_t>((sums_[i] + divisor_ / 2) / divisor_);
            o[i] = Adding ? AddSaturating(u[i], value) : value;
        }
    }
}

void AreaResampler::Resample(const uint8_t* source, size_t sourceStride, uint8_t* out,
                             size_t outStride) {
    Run<false>(source, sourceStride, nullptr, 0, out, outStride);
}

void AreaResampler::ResampleAdding(const uint8_t* source, size_t sourceStride, const uint8_t* under,
                                   size_t underStride, uint8_t* out, size_t outStride) {
    Run<true>(source, sourceStride, under, underStride, out, outStride);
}

RgbImage ScaleTo(const RgbImage& image, int32_t width, int32_t height) {
    RgbImage scaled(width, height);
    AreaResampler(image.Width, image.Height, width, height)
        .Resample(image.Pixels.data(), static_cast<size_t>(image.Width) * 3, scaled.Pixels.data(),
                  static_cast<size_t>(width) * 3);
    return scaled;
}

// A 1000 by 1000 picture in a 1920 by 1080 frame is cut to 1000 by 562, from row 219 on, and then
// scaled. The shape is cut and not stretched, apart from the rounding of the crop to whole pixels.
RgbImage CoverFrame(const RgbImage& image, int32_t width, int32_t height, int32_t brightness) {
    // The largest part of the picture with the frame's shape, centred.
    int64_t cropWidth = image.Width, cropHeight = image.Height;
    // The shapes are compared by cross-multiplying, in 64 bits, which avoids fractions. The
    // minimum of 1 below keeps a crop of a very long or thin picture from becoming empty.
    if (cropWidth * height > cropHeight * width) {
        cropWidth = std::max<int64_t>(1, cropHeight * width / height);
    } else {
        cropHeight = std::max<int64_t>(1, cropWidth * height / width);
    }
    const int64_t left = (image.Width - cropWidth) / 2, top = (image.Height - cropHeight) / 2;
    RgbImage frame(width, height);
    // The crop isn't copied out: the source pointer starts at its top left corner, while the
    // stride remains that of the whole picture.
    AreaResampler(static_cast<int32_t>(cropWidth), static_cast<int32_t>(cropHeight), width, height)
        .Resample(image.Pixels.data() + static_cast<size_t>(top * image.Width + left) * 3,
                  static_cast<size_t>(image.Width) * 3, frame.Pixels.data(),
                  static_cast<size_t>(width) * 3);
    DarkenRow(frame.Pixels.data(), frame.Pixels.data(), frame.Pixels.size(), brightness);
    return frame;
}

void Paste(const RgbImage& image, int32_t x, int32_t y, RgbImage& frame) {
    const int32_t left = std::max(0, x), right = std::min(frame.Width, x + image.Width);
    const int32_t top = std::max(0, y), bottom = std::min(frame.Height, y + image.Height);
    // A negative width would turn into a huge `size_t` in the copy. The rows need no such test,
    // since their loop doesn't run when `top` reaches `bottom`.
    if (left >= right) {
        return;
    }
    for (int32_t row = top; row < bottom; ++row) {
        std::memcpy(frame.Row(row) + static_cast<size_t>(left) * 3,
                    image.Row(row - y) + static_cast<size_t>(left - x) * 3,
                    static_cast<size_t>(right - left) * 3);
    }
}

// `frame_` starts as a copy of `base_`, which is why `Compose` can leave everything outside the
// fountain alone. The base must have the frame's size and contain the fountain's whole place, as
// rows are addressed without clipping.
VideoFrameComposer::VideoFrameComposer(const VideoLayout& layout, RgbImage base, SimdLevel level)
    : layout_(layout), base_(std::move(base)), frame_(base_),
      resampler_(CanvasWidth, CanvasHeight, layout.Fountain.Width, layout.Fountain.Height, level),
      zoomedRow_(static_cast<size_t>(layout.Fountain.Width) * 3) {
    const LayoutRect& place = layout_.Fountain;
    baseBlackUnderFountain_ = true;
    for (int32_t y = place.Y; y < place.Y + place.Height; ++y) {
        const uint8_t* row = base_.Row(y) + static_cast<size_t>(place.X) * 3;
        // True only if every byte under the fountain is 0. Adding to black changes nothing, so the
        // fountain can then simply be written over it.
        baseBlackUnderFountain_ =
            baseBlackUnderFountain_ &&
            std::all_of(row, row + zoomedRow_.size(), [](uint8_t v) { return v == 0; });
    }
}

// Widens each canvas row once by repeating its pixels, then writes it `scale` times: at scale 3,
// canvas row 10 fills rows 30 to 32 of the fountain's place.
void VideoFrameComposer::ComposeWhole(const uint8_t* fountainRgb) {
    const LayoutRect& place = layout_.Fountain;
    const int32_t scale = layout_.WholeScale;
    const size_t bytes = zoomedRow_.size();
    for (int32_t y = 0; y < CanvasHeight; ++y) {
        const uint8_t* in = fountainRgb + static_cast<size_t>(y) * CanvasWidth * 3;
        uint8_t* zoomed = zoomedRow_.data();
        for (int32_t x = 0; x < CanvasWidth; ++x, in += 3) {
            for (int32_t k = 0; k < scale; ++k, zoomed += 3) {
                zoomed[0] = in[0];
                zoomed[1] = in[1];
                zoomed[2] = in[2];
            }
        }
        for (int32_t k = 0; k < scale; ++k) {
            const int32_t row = place.Y + y * scale + k;
            uint8_t* out = frame_.Row(row) + static_cast<size_t>(place.X) * 3;
            if (baseBlackUnderFountain_) {
                std::memcpy(out, zoomedRow_.data(), bytes);
            } else {
                // Adds onto `base_` and not onto the frame, which still holds the previous
                // picture; otherwise the glow would build up from frame to frame.
                AddRow(base_.Row(row) + static_cast<size_t>(place.X) * 3, zoomedRow_.data(), out,
                       bytes);
            }
        }
    }
}

// The result refers to `frame_`, which the next call overwrites, so a caller that needs the
// picture longer must copy it.
const RgbImage& VideoFrameComposer::Compose(const uint8_t* fountainRgb, int32_t brightness) {
    const LayoutRect& place = layout_.Fountain;
    if (faded_) {
        // The outside back to the base, before a frame that is not faded (or faded otherwise).
        frame_.Pixels = base_.Pixels;
        faded_ = false;
    }
    // Only a width of exactly `WholeScale` canvases can be made by repeating pixels; any other
    // goes through the resampler.
    if (place.Width == CanvasWidth * layout_.WholeScale) {
        ComposeWhole(fountainRgb);
    } else {
        const size_t stride = static_cast<size_t>(frame_.Width) * 3;
        uint8_t* out = frame_.Row(place.Y) + static_cast<size_t>(place.X) * 3;
        if (baseBlackUnderFountain_) {
            resampler_.Resample(fountainRgb, static_cast<size_t>(CanvasWidth) * 3, out, stride);
        } else {
            resampler_.ResampleAdding(fountainRgb, static_cast<size_t>(CanvasWidth) * 3,
                                      base_.Row(place.Y) + static_cast<size_t>(place.X) * 3, stride,
                                      out, stride);
        }
    }
    if (brightness < 256) {
        const int32_t level = std::max(0, brightness);
        DarkenRow(frame_.Pixels.data(), frame_.Pixels.data(), frame_.Pixels.size(), level);
        // Darkening reaches the base's pixels outside the fountain too. Unless they were restored
        // next time, fading would compound: 200 at brightness 128 becomes 100, then 50.
        faded_ = true;
    }
    return frame_;
}
