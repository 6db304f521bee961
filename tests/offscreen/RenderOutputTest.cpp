// glowmote-render's output: the same seed gives the same bytes, and the pictures drawn.

#include "audio/Tune.h"
#include "audio/Waveform.h"
#include "tools/render/command/RenderOptions.h"
#include "offscreen/Renderer.h"
#include "offscreen/SoftwareCanvas.h"
#include "offscreen/TraceLine.h"
#include "tests/support/RgbPixels.h"
#include "tools/render/outputs/FrameImage.h"

#include "fountain/FrameStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the offscreen renderer on a synthesized tune and compares its results as bytes: repeated
// runs against each other, and one run against a fountain stepped by hand. RunFrames gathers
// pictures, PNG files and trace lines of a fresh renderer, while TraceValue, ReadDouble,
// ExpectSame and ExpectColor take a trace line apart and compare its numbers. The remaining tests
// pin down what those runs rest on: number formatting, the software canvas in each pixel format,
// and the palette.
constexpr PixelFormat AllFormats[] = {PixelFormat::Xrgb8888, PixelFormat::Rgb888,
                                      PixelFormat::Rgb565, PixelFormat::Rgb555, PixelFormat::Pal8};

// Synthesized on the first call and then shared by the tests in this file, so runs cannot differ
// through their audio.
const Audio& Tune() {
    static const Audio tune = SynthesizeTune();
    return tune;
}

// Every picture and trace line of a run, and the PNG files of every 20th picture.
struct RunOutput {
    std::vector<std::vector<uint8_t>> Pictures;
    std::vector<std::vector<uint8_t>> Pngs;
    std::vector<std::string> Trace;
};

RunOutput RunFrames(uint32_t seed, PixelFormat format, int frames) {
    // A new renderer for each call, so no fountain state carries over from one run to the next.
    Renderer renderer(Tune(), Settings{}, seed, 60, format);
    RunOutput output;
    std::vector<uint8_t> rgb;
    for (int k = 0; k < frames; ++k) {
        const FrameRecord record =
            renderer.RenderFrame([&](int64_t frame, const SoftwareSurface& surface) {
                // The buffer is reused from frame to frame; push_back stores a copy, so the next
                // conversion leaves earlier pictures alone.
                SurfaceToRgb(surface, rgb);
                output.Pictures.push_back(rgb);
                if (frame % 20 == 0) {
                    output.Pngs.push_back(SurfaceToPng(surface, rgb));
                }
            });
        output.Trace.push_back(TraceLine(record));
    }
    return output;
}

TEST(RenderRun, SameSeedAndInputGiveTheSameBytes) {
    for (const PixelFormat format : AllFormats) {
        const RunOutput first = RunFrames(5, format, 40);
        const RunOutput second = RunFrames(5, format, 40);
        // Must stop the test on failure, since indices 20 and 39 are read below.
        ASSERT_EQ(first.Pictures.size(), 40u);
        EXPECT_EQ(first.Pictures, second.Pictures) << PixelFormatName(format);
        EXPECT_EQ(first.Pngs, second.Pngs) << PixelFormatName(format);
        EXPECT_EQ(first.Trace, second.Trace) << PixelFormatName(format);
        // Guards against a hollow pass: a renderer that drew one still picture would satisfy the
        // equality checks above.
        EXPECT_NE(first.Pictures[20], first.Pictures[39]) << "the fountain does not move";
        EXPECT_NE(RunFrames(6, format, 40).Trace, first.Trace) << "the seed is not used";
    }
}

// The value of `key` in a trace line: the text up to the next comma or closing brace, or the
// three numbers of a colour.
std::string TraceValue(const std::string& line, const std::string& key) {
    // The quotes and colon belong to the marker so that "drift" does not match "drift_rate", nor
    // "frame" match "frame_time".
    const std::string marker = "\"" + key + "\":";
    const size_t start = line.find(marker);
    if (start == std::string::npos) {
        ADD_FAILURE() << key << " is missing in " << line;
        return "";
    }
    const size_t from = start + marker.size();
    // A colour has commas of its own, so it runs through its closing bracket; a plain value stops
    // before the delimiter. `"live":12,` gives `12`, and `"current":[1,2,3]` gives `[1,2,3]`.
    const size_t to = line[from] == '[' ? line.find(']', from) + 1 : line.find_first_of(",}", from);
    return line.substr(from, to - from);
}

double ReadDouble(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so anything left over after the number is
    // reported here.
    EXPECT_EQ(*end, '\0') << text;
    return value;
}

void ExpectSame(double traced, double actual, const std::string& what) {
    // Bit for bit, so that -0 and 0 differ too.
    EXPECT_EQ(std::memcmp(&traced, &actual, sizeof traced), 0)
        << what << ": " << traced << " vs " << actual;
}

void ExpectColor(const std::string& traced, const TColor& color, const std::string& what) {
    double red = 0, green = 0, blue = 0;
    // The assertion leaves only this helper, not the calling test, so the frame's other checks
    // still run.
    ASSERT_EQ(std::sscanf(traced.c_str(), "[%lf,%lf,%lf]", &red, &green, &blue), 3) << traced;
    ExpectSame(red, color.Red, what + " red");
    ExpectSame(green, color.Green, what + " green");
    ExpectSame(blue, color.Blue, what + " blue");
}

// Discards all drawing, so that FrameStep can be run for its effect on the state alone.
class NoCanvas : public FountainCanvas {
  public:
    void DrawPasses(std::span<const AdditivePass>) override {}
    void Present() override {}
    void Clear() override {}
};

TEST(RenderRun, TraceTellsTheFountainsState) {
    Settings settings;
    settings.DriftRate = 1.7; // crosses the drift bounds within the run
    settings.SpriteStyle = 3;
    Renderer renderer(Tune(), settings, 11, 60, PixelFormat::Xrgb8888);

    // The same run, driven here straight through the fountain.
    auto state = std::make_unique<FountainState>();
    RandomGenerator random;
    // Takes the renderer's seed, 11, and starts at tick 0; the same generator must then serve
    // every step, or the random sequences part.
    StartFountain(*state, random, 11, 0);
    NoCanvas canvas;
    bool sawReversal = false;
    for (int k = 1; k <= 300; ++k) {
        const std::string line = TraceLine(renderer.RenderFrame());
        // Whole milliseconds, rounded down from the frame number rather than summed, so rounding
        // does not build up: frames 1, 2 and 3 fall at 16, 33 and 50.
        const uint32_t tick = static_cast<uint32_t>(k * 1000 / 60);
        // The tick becomes a position at 44100 samples per second, also rounded down: tick 16
        // gives 705.
        const uint8_t sample = LevelSampleAt(Tune(), int64_t{tick} * 44100 / 1000, false);
        // Steps once for each rendered frame, before the comparisons. It also changes the
        // settings, whose Drift and DriftRate are compared below.
        FrameStep(*state, settings, random, tick, sample, canvas);

        const std::string name = "frame " + std::to_string(k);
        EXPECT_EQ(TraceValue(line, "frame"), std::to_string(k));
        EXPECT_EQ(TraceValue(line, "tick"), std::to_string(tick));
        ExpectSame(ReadDouble(TraceValue(line, "frame_time")), state->FrameTime, name);
        // Every eighth frame latches the level and reads no sample.
        EXPECT_EQ(TraceValue(line, "level_sample"), k % 8 == 0 ? "null" : std::to_string(sample))
            << name;
        EXPECT_EQ(TraceValue(line, "live"), std::to_string(CountLiveParticles(*state))) << name;
        ExpectSame(ReadDouble(TraceValue(line, "drift")), settings.Drift, name);
        ExpectSame(ReadDouble(TraceValue(line, "drift_rate")), settings.DriftRate, name);
        ExpectColor(TraceValue(line, "current"), state->CurrentColor, name + " current");
        ExpectColor(TraceValue(line, "target"), state->TargetColor, name + " target");
        sawReversal = sawReversal || settings.DriftRate < 0;
    }
    // Without a negative rate at some point, the run would not have covered the turn at a drift
    // bound.
    EXPECT_TRUE(sawReversal);
    // Compares the whole struct, padding included, so state that the trace leaves out must agree
    // as well.
    EXPECT_EQ(std::memcmp(&renderer.State(), state.get(), sizeof(FountainState)), 0);
}

TEST(TraceNumbers, ReadBackExactly) {
    const double values[] = {0.1,
                             1.0 / 3,
                             -0.15,
                             1e-5,
                             123456789012345680.0,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(),
                             -0.0,
                             0.0};
    for (const double value : values) {
        const std::string text = FormatDouble(value);
        // Finite values may use only these characters, which rules out names such as "inf" and
        // hexadecimal forms.
        EXPECT_EQ(text.find_first_not_of("0123456789+-.e"), std::string::npos) << text;
        ExpectSame(ReadDouble(text), value, text);
    }
    // Reading back exactly is not enough: 0.10000000000000001 would also do that, but the short
    // form is required.
    EXPECT_EQ(FormatDouble(0.1), "0.1");
    EXPECT_EQ(FormatDouble(-0.0), "-0");
    EXPECT_EQ(FormatDouble(std::numeric_limits<double>::infinity()), "Infinity");
    EXPECT_EQ(FormatDouble(-std::numeric_limits<double>::infinity()), "-Infinity");
    EXPECT_EQ(FormatDouble(std::nan("")), "NaN");
}

TEST(SoftwareCanvas, DrawsTheSheetInTheSurfacesFormatAndClearsToZero) {
    // Pattern 4, the green glow, drawn at its own size: black at (10, 0), green 162 at (10, 3).
    struct Case {
        PixelFormat Format;
        uint32_t Green162; // as the surface keeps it, expanded
    };
    // With 5 or 6 bits of green, 162 drops to 160 (0xA0), the low bits coming back as zeros. The
    // palette's cube has steps of 51, and the nearest to 162 is 153 (0x99).
    const Case cases[] = {{PixelFormat::Xrgb8888, 0x00A200},
                          {PixelFormat::Rgb888, 0x00A200},
                          {PixelFormat::Rgb565, 0x00A000},
                          {PixelFormat::Rgb555, 0x00A000},
                          {PixelFormat::Pal8, 0x009900}};
    for (const Case& c : cases) {
        SoftwareCanvas canvas(c.Format);
        ASSERT_TRUE(canvas.Sheet().Initialized());
        ASSERT_EQ(canvas.Sheet().PatternCount(), 9);
        // The rectangle is 20 by 20 with its corner at (100, 50), so sheet pixel (10, 3) lands on
        // (110, 53).
        canvas.DrawAdditive(TRect{100, 50, 120, 70}, 4, 255);
        std::vector<uint8_t> rgb;
        int seen = 0;
        // Has to be set before Present, which calls it before returning: the count is checked
        // straight afterwards.
        canvas.SetPresentListener([&](const SoftwareSurface& surface) {
            SurfaceToRgb(surface, rgb);
            ++seen;
        });
        canvas.Present();
        ASSERT_EQ(seen, 1);
        EXPECT_EQ(RgbAt(rgb, CanvasWidth, 110, 53), c.Green162) << PixelFormatName(c.Format);
        EXPECT_EQ(RgbAt(rgb, CanvasWidth, 110, 50), 0u) << PixelFormatName(c.Format);
        canvas.Clear();
        SurfaceToRgb(canvas.Surface(), rgb);
        // Every colour byte must be zero. For Pal8 this relies on a cleared pixel's palette entry
        // being black.
        EXPECT_EQ(std::count(rgb.begin(), rgb.end(), 0), static_cast<long>(rgb.size()));
    }
}

TEST(RenderPalette, IsTheCubeThenTheGreysWithBlackFirst) {
    const auto& palette = RenderPalette();
    EXPECT_EQ(palette[0], 0u);
    // A cube index is 36 × red + 6 × green + blue, each level from 0 to 5 in steps of 0x33: levels
    // 5, 2, 1 give FF, 66, 33.
    EXPECT_EQ(palette[36 * 5 + 6 * 2 + 1], 0xFF6633u);
    EXPECT_EQ(palette[215], 0xFFFFFFu);
    // The greys follow the cube's last entry, 215, and start one step above black, which entry 0
    // already holds.
    EXPECT_EQ(palette[216], 0x060606u); // round(255 / 41)
    EXPECT_EQ(palette[235], 0x7C7C7Cu); // round(255 × 20 / 41) = 124
}

} // namespace
