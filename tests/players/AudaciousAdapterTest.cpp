// The Audacious adapter's portable core: the level byte from the player's floats, the zoomed
// picture, and which settings file a start reads.

#include "audio/SampleRounding.h"
#include "audio/Waveform.h"
#include "players/audacious/PcmLevel.h"
#include "players/audacious/PictureScaling.h"
#include "players/audacious/SettingsInUse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The float samples where the rounding rule can go wrong: ties, the ends of the range, beyond
// them, zeros of both signs, NaN and the infinities, and values either side of a high byte's
// step.
std::vector<float> EdgeSamples() {
    std::vector<float> samples = {0.0f,
                                  -0.0f,
                                  0.5f / 32768,
                                  -0.5f / 32768,
                                  1.5f / 32768,
                                  -1.5f / 32768,
                                  2.5f / 32768,
                                  255.5f / 32768,
                                  256.5f / 32768,
                                  -256.5f / 32768,
                                  1.0f,
                                  -1.0f,
                                  32767.5f / 32768,
                                  1.5f,
                                  -1.5f,
                                  std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::denorm_min(),
                                  -std::numeric_limits<float>::denorm_min()};
    for (int step = -128; step < 128; ++step) {
        samples.push_back(std::nextafter(step * 256.0f / 32768, -2.0f));
        samples.push_back(std::nextafter(step * 256.0f / 32768, 2.0f));
    }
    return samples;
}

TEST(PcmLevelTest, FollowsTheRendererRuleOnEverySample) {
    for (const float sample : EdgeSamples()) {
        // glowmote-render makes each float sample 16 bits, then hands its high byte over.
        const uint8_t renderer = WaveformByte(FloatSampleToInt16(sample));
        EXPECT_EQ(PcmLevelSample(&sample, 1, 1), renderer) << "sample " << sample;
    }
    EXPECT_EQ(PcmLevelSample(std::vector<float>{-0.5f / 32768}.data(), 1, 1), 0); // tie to even 0
    EXPECT_EQ(PcmLevelSample(std::vector<float>{-1.5f / 32768}.data(), 1, 1), 0xFF); // -2
}

TEST(PcmLevelTest, TakesTheNewestFrameOfTheFirstChannel) {
    for (const int channels : {1, 2, 6}) {
        std::vector<float> pcm(512 * static_cast<size_t>(channels), 0.9f);
        pcm[511 * static_cast<size_t>(channels)] = -0.25f; // channel 0 of the last frame
        EXPECT_EQ(PcmLevelSample(pcm.data(), channels, 512), WaveformByte(-8192)) << channels;
    }
    EXPECT_EQ(PcmLevelSample(nullptr, 2, 512), 0);
    const float one = 0.5f;
    EXPECT_EQ(PcmLevelSample(&one, 0, 1), 0);
    EXPECT_EQ(PcmLevelSample(&one, 1, 0), 0);
}

// A 4 by 3 picture whose pixels are their own index + 1, so every source pixel can be traced.
std::vector<uint32_t> SmallPicture() {
    std::vector<uint32_t> picture(12);
    for (uint32_t i = 0; i < 12; ++i) {
        picture[i] = i + 1;
    }
    return picture;
}

TEST(PictureScalingTest, LargestWholeZoomCentredOnBlack) {
    struct Case {
        int32_t Width, Height, Zoom;
    };
    const Case cases[] = {{4, 3, 1},  {8, 6, 2}, {11, 7, 2},  {13, 12, 3},
                          {17, 9, 3}, {2, 2, 1}, {100, 3, 1}, {3, 100, 1}};
    const std::vector<uint32_t> picture = SmallPicture();
    for (const Case& c : cases) {
        EXPECT_EQ(PictureZoom(c.Width, c.Height, 4, 3), c.Zoom);
        const int32_t stride = c.Width + 3; // rows with padding, which stays untouched
        std::vector<uint32_t> target(static_cast<size_t>(stride) * c.Height, 0xDEAD);
        ZoomPicture(picture.data(), 4, 3, 4, target.data(), c.Width, c.Height, stride);
        const int32_t left = (c.Width - 4 * c.Zoom) / 2;
        const int32_t top = (c.Height - 3 * c.Zoom) / 2;
        for (int32_t y = 0; y < c.Height; ++y) {
            for (int32_t x = 0; x < c.Width; ++x) {
                const int32_t sx = x - left, sy = y - top;
                const bool inside = sx >= 0 && sy >= 0 && sx < 4 * c.Zoom && sy < 3 * c.Zoom;
                const uint32_t expected = inside ? picture[(sy / c.Zoom) * 4 + sx / c.Zoom] : 0;
                ASSERT_EQ(target[static_cast<size_t>(y) * stride + x], expected)
                    << c.Width << "x" << c.Height << " at " << x << "," << y;
            }
            for (int32_t x = c.Width; x < stride; ++x) {
                ASSERT_EQ(target[static_cast<size_t>(y) * stride + x], 0xDEADu);
            }
        }
    }
}

// Two data folders as GlowmoteDataFolders gives them: the user's, then the system's.
class SettingsInUseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("glowmote-audacious-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(user / "looks");
        fs::create_directories(system / "looks");
        Write(system / "glowmote.txt", "0.2\n1.5\n1.4\n1.0\n0.0\n0.1\n2\n");
        Write(system / "looks" / "rain.txt", "0.15\n0.6\n10\n0.3\n0.0\n0.8\n1\n");
        Write(system / "looks" / "embers.txt", "0.05\n");
        Write(system / "looks" / "notes.md", "not a look\n");
        Write(user / "looks" / "rain.txt", "0.5\n");
    }
    void TearDown() override { fs::remove_all(root); }
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::vector<std::string> Folders() const { return {user.string(), system.string()}; }

    fs::path root;
    fs::path user = fs::temp_directory_path() / ("glowmote-audacious-" + std::to_string(getpid())) /
                    "home" / "glowmote";
    fs::path system = fs::temp_directory_path() /
                      ("glowmote-audacious-" + std::to_string(getpid())) / "usr" / "glowmote";
};

TEST_F(SettingsInUseTest, ListsLooksByNameTheUsersFirst) {
    const std::vector<LookFile> looks = FindInstalledLooks(Folders());
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0].Name, "embers");
    EXPECT_EQ(looks[1].Name, "rain");
    EXPECT_EQ(looks[1].Path, (user / "looks" / "rain.txt").string());
    EXPECT_TRUE(FindInstalledLooks({(root / "none").string()}).empty());
}

TEST_F(SettingsInUseTest, TheUsersFileBeforeTheShippedOneElseTheInitialValues) {
    SettingsInUse shipped = LoadSettingsInUse("", Folders());
    EXPECT_EQ(shipped.Path, (system / "glowmote.txt").string());
    EXPECT_TRUE(shipped.Error.empty());
    EXPECT_TRUE(shipped.Warnings.empty());

    Write(user / "glowmote.txt", "0.3\n");
    const SettingsInUse mine = LoadSettingsInUse("", Folders());
    EXPECT_EQ(mine.Path, (user / "glowmote.txt").string());
    EXPECT_EQ(mine.Values.Gravity, 0.3);
    EXPECT_EQ(mine.Values.SpriteStyle, 0); // missing lines give 0, as in the plug-in

    const SettingsInUse none = LoadSettingsInUse("", {(root / "none").string()});
    EXPECT_TRUE(none.Path.empty());
    EXPECT_TRUE(none.Error.empty());
    EXPECT_EQ(none.Values.Gravity, Settings{}.Gravity);
}

TEST_F(SettingsInUseTest, ALookItsWarningsAndOneThatIsGone) {
    const SettingsInUse rain = LoadSettingsInUse("rain", {system.string()});
    EXPECT_EQ(rain.Values.BounceDivisor, 10);
    EXPECT_EQ(rain.Values.SpriteStyle, 1);

    // A tab spoils a value, as glowmote-render warns.
    Write(system / "looks" / "embers.txt", "0.2\tgravity\n");
    const SettingsInUse spoiled = LoadSettingsInUse("embers", Folders());
    ASSERT_FALSE(spoiled.Warnings.empty());
    EXPECT_EQ(spoiled.Warnings[0].rfind(spoiled.Path + " line 1 (Gravity): ", 0), 0u)
        << spoiled.Warnings[0];

    const SettingsInUse gone = LoadSettingsInUse("fireworks", Folders());
    EXPECT_EQ(gone.Error, "the look \"fireworks\" is not installed");

    // A file that cannot be read (reading a process's memory at 0 is an input error, even for
    // root): its error with the path, as glowmote-render says it.
    fs::create_symlink("/proc/self/mem", system / "looks" / "unreadable.txt");
    const SettingsInUse unreadable = LoadSettingsInUse("unreadable", Folders());
    EXPECT_EQ(
        unreadable.Error.rfind("cannot read settings file " + unreadable.Path + ": I/O error", 0),
        0u)
        << unreadable.Error;
}

} // namespace
