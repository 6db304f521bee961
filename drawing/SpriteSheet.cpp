// The sprite sheet: the particle patterns' pixels, drawn from their shapes and colour rule.

#include "drawing/SpriteSheet.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <array>
#include <cmath>
#include <fstream>

namespace {

// Gives each pixel of a shape an intensity from 0 to 510 and blends it with a base colour: black
// up to the colour at 255, then on to white at 510. Glow and star look their intensity up by
// squared distance from the centre, while the sparkle is computed ring by ring on first use and
// then kept. The sheet puts one shape in each row and one base colour in each column; it too is
// built once, and the BMP functions serialise that shared picture. The pseudo-random parts use
// fixed seeds, so repeated builds give the same pixels.
struct IntensityStep {
    int32_t MaxDistanceSquared;
    int32_t Intensity;
};

// Round glow centred at (10, 9): white-hot core, halo fading out at radius 9.
constexpr IntensityStep GlowSteps[] = {
    {0, 510},  {1, 450},  {2, 430},  {5, 390},  {8, 352},  {10, 332}, {13, 312},
    {18, 272}, {20, 254}, {26, 216}, {32, 198}, {34, 180}, {40, 162}, {41, 144},
    {45, 126}, {53, 108}, {58, 90},  {61, 72},  {68, 54},  {74, 36},  {80, 18},
};

// Five-pointed star, brightest at (10, 9), lit only inside its outline.
constexpr IntensityStep StarSteps[] = {
    {0, 448},  {1, 410},  {2, 398},  {5, 374},  {8, 350},  {10, 338},  {13, 326}, {18, 300},
    {20, 288}, {26, 264}, {32, 252}, {34, 240}, {40, 228}, {53, 224},  {58, 212}, {65, 188},
    {74, 176}, {80, 166}, {82, 154}, {89, 142}, {97, 130}, {106, 120}, {125, 84},
};

// Both ends are included. An unused second span is {1, 0}: its first column lies past its last, so
// no x matches it.
struct Span {
    int32_t First, Last;
};

// The star's outline: up to two lit column spans per row.
constexpr Span StarRows[20][2] = {
    {{10, 10}, {1, 0}}, {{10, 10}, {1, 0}}, {{10, 10}, {1, 0}}, {{10, 10}, {1, 0}},
    {{9, 10}, {1, 0}},  {{9, 11}, {1, 0}},  {{9, 11}, {1, 0}},  {{9, 11}, {1, 0}},
    {{0, 19}, {1, 0}},  {{2, 18}, {1, 0}},  {{3, 16}, {1, 0}},  {{5, 15}, {1, 0}},
    {{6, 13}, {1, 0}},  {{6, 14}, {1, 0}},  {{6, 14}, {1, 0}},  {{6, 14}, {1, 0}},
    {{5, 8}, {12, 14}}, {{5, 7}, {13, 15}}, {{5, 6}, {14, 15}}, {{5, 5}, {15, 15}},
};

// Takes the first step that reaches the distance, so the table must ascend. In the glow, (12, 9)
// has squared distance 4, passes 0, 1 and 2 and stops at 5, giving 390. Beyond the last step the
// result is 0.
template <size_t N>
int32_t StepIntensity(const IntensityStep (&steps)[N], int32_t distanceSquared) {
    for (const IntensityStep& step : steps) {
        if (distanceSquared <= step.MaxDistanceSquared) {
            return step.Intensity;
        }
    }
    return 0;
}

// Indexes StarRows by y unchecked; SpriteIntensity turns away coordinates outside the cell first.
// In row 16, columns 5 to 8 and 12 to 14 are lit and the gap between them stays dark.
bool InsideStar(int32_t x, int32_t y) {
    for (const Span& span : StarRows[y]) {
        if (x >= span.First && x <= span.Last) {
            return true;
        }
    }
    return false;
}

// The sparkle is built ring by ring around (10, 10); ring r holds the pixels at a distance d with
// r <= d < r + 1. Each ring has a fixed count, mean, lowest and highest intensity; the values are
// chosen to meet those and then laid out along ragged rays with a speckled haze between them.
struct RingFigures {
    // Count must equal the number of cell pixels in the ring, because BuildSparkle hands out one
    // value per pixel. The counts of all rings add up to 400.
    int32_t Count, Mean, Lowest, Highest;
};

// The pixel farthest from (10, 10) is (0, 0), at squared distance 200. That lies between 14 * 14
// and 15 * 15, so ring 14 is the last.
constexpr int32_t SparkleRings = 15;
constexpr RingFigures SparkleRingFigures[SparkleRings] = {
    {1, 510, 510, 510},  {8, 438, 392, 472}, {16, 306, 186, 392}, {20, 226, 136, 334},
    {24, 186, 108, 320}, {40, 144, 10, 268}, {36, 114, 10, 230},  {48, 87, 10, 184},
    {56, 67, 10, 208},   {56, 50, 10, 134},  {50, 43, 10, 160},   {20, 38, 10, 106},
    {20, 29, 10, 76},    {4, 19, 10, 44},    {1, 10, 10, 10},
};

// The white-hot core, and the inner rings' brighter values, set by hand.
constexpr int32_t CoreValues[][16] = {
    {510},
    {472, 460, 448, 440, 436, 428, 428, 392},
    {392, 380, 372, 364, 356, 348, 340, 332, 324, 330, 252, 250, 232, 230, 208},
    {334, 316, 300, 290, 280, 270},
    {320, 292, 272},
    {268, 268},
};
// How many entries of each CoreValues row are real; the rest of a row is zero fill and must not be
// read as intensities.
constexpr int32_t CoreCounts[] = {1, 8, 15, 6, 3, 2};
constexpr int32_t CoreRings = 6;

// White-hot values only ever sit this close to the centre (d < 5.4).
constexpr int32_t WhiteHotMaxDistanceSquared = 29;

// The haze levels, each also 2 brighter.
constexpr int32_t HazeBase[] = {10, 44, 76, 106, 134, 160, 184, 208, 230, 250};

// The result ascends because the bases do and lie more than 2 apart; RingValues relies on this
// when it treats neighbours as one step up or down. For 10 to 44 it gives 10, 12 and 44.
std::vector<int32_t> HazeLevels(int32_t lowest, int32_t highest) {
    std::vector<int32_t> levels;
    for (int32_t base : HazeBase) {
        for (int32_t level : {base, base + 2}) {
            if (level >= lowest && level <= highest) {
                levels.push_back(level);
            }
        }
    }
    return levels;
}

// Advances the caller's seed and returns 15 bits, 0 to 32767. They come from the upper half
// because the low bits of such a generator repeat after short periods.
uint32_t NextRandom(uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return (seed & 0x7FFFFFFF) >> 16;
}

// The values of one ring, brightest first.
std::vector<int32_t> RingValues(int32_t ring) {
    const RingFigures& figures = SparkleRingFigures[ring];
    std::vector<int32_t> values;
    if (ring < CoreRings) {
        values.assign(CoreValues[ring], CoreValues[ring] + CoreCounts[ring]);
    }
    // Makes sure the ring's extremes really occur. A highest value above 252 is already the first
    // hand-set one. The size checks matter for ring 14, whose single pixel has 10 as both highest
    // and lowest and must get one value, not two.
    if (figures.Highest <= 252 && static_cast<int32_t>(values.size()) < figures.Count) {
        values.push_back(figures.Highest);
    }
    if (figures.Lowest <= 252 && static_cast<int32_t>(values.size()) < figures.Count) {
        values.push_back(figures.Lowest);
    }
    const int32_t free = figures.Count - static_cast<int32_t>(values.size());
    if (free > 0) {
        const std::vector<int32_t> levels =
            HazeLevels(figures.Lowest, std::min(figures.Highest, 252));
        const int32_t top = static_cast<int32_t>(levels.size()) - 1;
        // Mostly dim haze with some brighter specks: a cubic spread of pseudo-random targets.
        std::vector<int32_t> chosen(free);
        uint32_t seed = static_cast<uint32_t>(ring) * 7919u + 13u;
        // What the free slots must add up to. Ring 13 needs 4 * 19 = 76; its extremes 44 and 10
        // leave 22 for two slots. Both start at level 10, which leaves 2, and one step from 10 to
        // 12 settles it: 44, 12, 10, 10.
        int32_t remaining = figures.Count * figures.Mean;
        for (int32_t v : values) {
            remaining -= v;
        }
        const int64_t span = levels[top] - levels[0];
        for (int32_t k = 0; k < free; ++k) {
            const int64_t u = NextRandom(seed) & 1023;
            // Cubing u pulls the targets towards the lowest level: u = 512, half its range, moves
            // only an eighth of the way up. The product exceeds 32 bits, hence int64_t.
            const int64_t target = levels[0] + span * u * u * u / (int64_t{1024} * 1024 * 1024);
            int32_t best = 0;
            for (int32_t i = 1; i <= top; ++i) {
                if (std::abs(levels[i] - target) < std::abs(levels[best] - target)) {
                    best = i;
                }
            }
            chosen[k] = best;
            remaining -= levels[best];
        }
        // Move single values a level up or down until the ring's sum (so its mean) is met.
        int32_t k = 0;
        int32_t idle = 0;
        // A positive remainder means the ring is still too dim, a negative one too bright. Moves
        // that would overshoot are passed over, and going round the slots in turn spreads the
        // changes instead of piling them on one pixel.
        while (remaining != 0) {
            const int32_t i = chosen[k];
            if (remaining > 0 && i < top && levels[i + 1] - levels[i] <= remaining) {
                remaining -= levels[i + 1] - levels[i];
                ++chosen[k];
                idle = 0;
            } else if (remaining < 0 && i > 0 && levels[i] - levels[i - 1] <= -remaining) {
                remaining += levels[i] - levels[i - 1];
                --chosen[k];
                idle = 0;
            } else if (++idle > free) {
                // Nothing fits: take the smallest move in the needed direction and go on.
                int32_t bestSlot = -1;
                int32_t bestStep = 0;
                for (int32_t j = 0; j < free; ++j) {
                    const int32_t at = chosen[j];
                    int32_t step = 0;
                    if (remaining > 0 && at < top) {
                        step = levels[at + 1] - levels[at];
                    } else if (remaining < 0 && at > 0) {
                        step = levels[at] - levels[at - 1];
                    } else {
                        continue;
                    }
                    // The strict comparison keeps the first slot among equal steps.
                    if (bestSlot < 0 || step < bestStep) {
                        bestSlot = j;
                        bestStep = step;
                    }
                }
                // Every slot is already at the end of the levels, so the sum cannot be brought
                // closer.
                if (bestSlot < 0) {
                    break;
                }
                // This step may be larger than the remainder and turn its sign, after which the
                // loop corrects the other way. The slot has to move before remaining changes,
                // since both lines read its sign.
                chosen[bestSlot] += remaining > 0 ? 1 : -1;
                remaining += remaining > 0 ? -bestStep : bestStep;
                idle = 0;
            }
            k = (k + 1) % free;
        }
        for (int32_t index : chosen) {
            values.push_back(levels[index]);
        }
    }
    // BuildSparkle places values in this order, so the brightest get the first choice of pixels.
    std::sort(values.begin(), values.end(), std::greater<>());
    return values;
}

// The whole part of the square root, found in integers so that no rounding can shift a pixel
// across a ring edge: 99 gives 9 and 100 gives 10.
int32_t RingOf(int32_t distanceSquared) {
    int32_t ring = 0;
    while ((ring + 1) * (ring + 1) <= distanceSquared) {
        ++ring;
    }
    return ring;
}

struct Ray {
    double X, Y;   // unit direction, y down
    int32_t Reach; // last ring at full strength
};

// Up and to the right runs the longest ray, to the cell's edge; the others fade after ring 6.
constexpr Ray SparkleRays[] = {
    {0.64278760968653936, -0.76604444311897801, 99}, // 50 degrees
    {-0.64278760968653936, -0.76604444311897801, 6}, // 130
    {-0.93969262078590843, 0.34202014332566871, 6},  // 200
    {0.0, 1.0, 6},                                   // 270
    {0.93969262078590832, 0.34202014332566888, 6},   // 340
};

// How strongly the pixel lies on a ray, plus a little noise; only the order matters.
double RayScore(int32_t x, int32_t y, int32_t ring) {
    const double dx = x - 10;
    const double dy = y - 10;
    const double d = std::sqrt(dx * dx + dy * dy);
    double best = 0;
    for (const Ray& ray : SparkleRays) {
        double c = d > 0 ? (dx * ray.X + dy * ray.Y) / d : 1;
        // Directions pointing away from the ray count as zero; without this the even powers below
        // would score them as highly as those along it.
        c = std::max(c, 0.0);
        // Squaring three times gives the eighth power of the cosine, which narrows the ray: a
        // pixel 45 degrees off keeps only 1/16.
        c *= c;
        c *= c;
        c *= c;
        const double weight = ring <= ray.Reach ? 1.0 : ring == ray.Reach + 1 ? 0.6 : 0.25;
        best = std::max(best, c * weight);
    }
    // The noise depends on x and y alone and adds less than 0.35, enough to roughen the rays and
    // to order the pixels between them.
    const uint32_t hash = (static_cast<uint32_t>(x) * 73856093u) ^
                          (static_cast<uint32_t>(y) * 19349663u) ^ 0x5bd1e995u;
    const uint32_t mixed = (hash ^ (hash >> 13)) * 0x27d4eb2du;
    return best + 0.35 * static_cast<double>((mixed >> 8) & 0xFFFF) / 65536.0;
}

std::array<int32_t, 400> BuildSparkle() {
    std::array<int32_t, 400> cell{};
    for (int32_t ring = 0; ring < SparkleRings; ++ring) {
        struct Place {
            int32_t X, Y, DistanceSquared;
            double Score;
        };
        std::vector<Place> places;
        for (int32_t y = 0; y < SpriteCellSize; ++y) {
            for (int32_t x = 0; x < SpriteCellSize; ++x) {
                const int32_t d2 = (x - 10) * (x - 10) + (y - 10) * (y - 10);
                if (RingOf(d2) == ring) {
                    places.push_back({x, y, d2, RayScore(x, y, ring)});
                }
            }
        }
        // Equal scores keep their row by row order, so the layout does not depend on the sort's
        // implementation.
        std::stable_sort(places.begin(), places.end(),
                         [](const Place& a, const Place& b) { return a.Score > b.Score; });
        std::vector<bool> used(places.size(), false);
        // Brightest values to the best-placed pixels; white-hot ones only near the centre.
        for (int32_t value : RingValues(ring)) {
            // Searches from the best place each time, because a place too far out for a white-hot
            // value stays open for a later value of 255 or less.
            for (size_t i = 0; i < places.size(); ++i) {
                if (!used[i] &&
                    (value <= 255 || places[i].DistanceSquared <= WhiteHotMaxDistanceSquared)) {
                    used[i] = true;
                    cell[places[i].Y * SpriteCellSize + places[i].X] = value;
                    break;
                }
            }
        }
    }
    return cell;
}

Picture BuildSheet() {
    Picture picture;
    picture.Width = SpriteSheetSize;
    picture.Height = SpriteSheetSize;
    // Three bytes per pixel with no padding between rows, the layout PictureToBmp reads back.
    picture.Bgr.assign(static_cast<size_t>(SpriteSheetSize) * SpriteSheetSize * 3, 0);
    for (int32_t row = 0; row < 3; ++row) {
        const SpriteShape shape = static_cast<SpriteShape>(row);
        for (int32_t column = 0; column < 3; ++column) {
            const uint32_t base = SpriteBaseColor(shape, column);
            for (int32_t y = 0; y < SpriteCellSize; ++y) {
                for (int32_t x = 0; x < SpriteCellSize; ++x) {
                    // With 20 pixel cells, row 1 and column 2 cover x from 40 to 59 and y from 20
                    // to 39.
                    picture.SetRgb(column * SpriteCellSize + x, row * SpriteCellSize + y,
                                   SpriteColor(base, SpriteIntensity(shape, x, y)));
                }
            }
        }
    }
    return picture;
}

// Writes the lowest byte first whatever the machine's own order: 300 in 4 bytes becomes 44, 1, 0,
// 0.
void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int32_t bytes) {
    for (int32_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

} // namespace

int32_t SpriteIntensity(SpriteShape shape, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= SpriteCellSize || y >= SpriteCellSize) {
        return 0;
    }
    switch (shape) {
    case SpriteShape::Sparkle: {
        // Built at the first sparkle pixel asked for; later calls only read the table.
        static const std::array<int32_t, 400> sparkle = BuildSparkle();
        return sparkle[y * SpriteCellSize + x];
    }
    case SpriteShape::Glow:
        return StepIntensity(GlowSteps, (x - 10) * (x - 10) + (y - 9) * (y - 9));
    case SpriteShape::Star:
        // The outline is tested first, since the distance steps alone would light a round patch.
        return InsideStar(x, y) ? StepIntensity(StarSteps, (x - 10) * (x - 10) + (y - 9) * (y - 9))
                                : 0;
    }
    return 0;
}

uint32_t SpriteBaseColor(SpriteShape shape, int32_t column) {
    switch (column) {
    case 0:
        return 0xFF0000;
    case 1:
        return shape == SpriteShape::Star ? 0x60FF00 : 0x00FF00;
    default:
        return 0x0006FF;
    }
}

// Intensities outside 0 to 510 are clamped. For base 0x0006FF at 306, toBase is 255 and toWhite
// 51: red becomes 51, green 55.8 rounded to 56, and blue stays 255, giving 0x3338FF.
uint32_t SpriteColor(uint32_t baseColor, int32_t intensity) {
    const int32_t toBase = std::clamp(intensity, 0, 255);
    const int32_t toWhite = std::clamp(intensity - 255, 0, 255);
    uint32_t rgb = 0;
    for (int32_t shift : {16, 8, 0}) {
        const int32_t base = static_cast<int32_t>((baseColor >> shift) & 0xFF);
        const int32_t scaled = base * toBase + (255 - base) * toWhite;
        rgb |= static_cast<uint32_t>((2 * scaled + 255) / 510) << shift; // rounded half up
    }
    return rgb;
}

const Picture& SpriteSheetPicture() {
    static const Picture sheet = BuildSheet();
    return sheet;
}

std::vector<uint8_t> PictureToBmp(const Picture& picture) {
    // BMP rows are padded to 4 bytes: a width of 5 needs 15 bytes and takes 16. The 54 bytes added
    // below are the 14-byte file header and the 40-byte info header.
    const uint32_t rowBytes = (static_cast<uint32_t>(picture.Width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(picture.Height);
    std::vector<uint8_t> out;
    out.reserve(54 + imageBytes);
    out.push_back('B');
    out.push_back('M');
    PutLittleEndian(out, 54 + imageBytes, 4);
    PutLittleEndian(out, 0, 4);  // reserved
    PutLittleEndian(out, 54, 4); // offset of the pixels
    PutLittleEndian(out, 40, 4); // BITMAPINFOHEADER
    PutLittleEndian(out, static_cast<uint32_t>(picture.Width), 4);
    PutLittleEndian(out, static_cast<uint32_t>(picture.Height), 4); // positive: bottom-up
    PutLittleEndian(out, 1, 2);                                     // planes
    PutLittleEndian(out, 24, 2);
    PutLittleEndian(out, 0, 4); // BI_RGB
    PutLittleEndian(out, imageBytes, 4);
    PutLittleEndian(out, 2835, 4); // 72 dots per inch
    PutLittleEndian(out, 2835, 4);
    PutLittleEndian(out, 0, 4); // no palette
    PutLittleEndian(out, 0, 4);
    // The positive height promises the bottom row first, so rows are written in reverse. Bytes go
    // out unchanged, as 24-bit BMP also stores blue, green, red.
    for (int32_t y = picture.Height - 1; y >= 0; --y) {
        const uint8_t* row = &picture.Bgr[static_cast<size_t>(y) * picture.Width * 3];
        out.insert(out.end(), row, row + picture.Width * 3);
        out.resize(out.size() + (rowBytes - picture.Width * 3), 0);
    }
    return out;
}

std::vector<uint8_t> SpriteSheetBmp() {
    return PictureToBmp(SpriteSheetPicture());
}

bool WriteSpriteSheetBmp(const std::string& path) {
    const std::vector<uint8_t> bytes = SpriteSheetBmp();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return false;
    }
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a write that fails only then, as on a full disk,
    // still shows in the stream state returned below.
    file.close();
    return static_cast<bool>(file);
}
