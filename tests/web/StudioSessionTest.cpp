// The page's settings file and its description of the settings, built natively.

#include "web/StudioSession.h"

#include "fountain/SettingsReader.h"
#include "fountain/SettingsTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Checks the web page's session code in a native build: settings pass through text and through a
// flat list of numbers and back, the settings table comes out as JSON, and video runs come out as
// RGBA frames. The settings tests compare value by value, walking SettingsTable. The video fixture
// loads synthetic music into a VideoRun before Begin takes the arguments; Frames then drains the
// run with Next and Picture, so that whole runs can be compared pixel by pixel. The last test
// needs no music or frames, since PlanVideo works from lengths alone.
TEST(StudioSettingsFile, ReadsBackToTheValuesItWasWrittenFrom) {
    constexpr double Largest = std::numeric_limits<double>::max();
    // Values that a shortened number format would lose: the smallest and largest doubles, 0.1 +
    // 0.2, which needs 17 digits, and both ends of int32_t.
    const Settings cases[] = {
        Settings{},
        Settings{-0.0, 5e-324, -Largest, Largest, 0.1 + 0.2, -1e-300, -1},
        Settings{1e21, 123456789.125, 1e-7, 7, -10, 2, std::numeric_limits<int32_t>::min()},
        Settings{0, 0, 0, 0, 0, 0, std::numeric_limits<int32_t>::max()},
    };
    for (const Settings& written : cases) {
        const std::string file = FormatSettingsFile(written);
        // The explicit cases use none of 11 to 17, so a value taken from these settings instead of
        // the text fails the comparison.
        const Settings read = ReadSettingsText(file, Settings{11, 12, 13, 14, 15, 16, 17});
        for (const SettingDescription& setting : SettingsTable) {
            EXPECT_EQ(SettingValue(read, setting), SettingValue(written, setting))
                << setting.Name << " in\n"
                << file;
        }
    }
}

TEST(StudioSettingsList, CarriesEverySettingInTheTablesOrder) {
    const Settings written{-0.0, 5e-324, 1e300, 7.5, -10, 2, -123};
    const SettingsList list = ToSettingsList(written);
    // A value's place in the list is its setting's place in SettingsTable; nothing else identifies
    // it.
    for (size_t line = 0; line < SettingsTable.size(); ++line) {
        EXPECT_EQ(list[line], SettingValue(written, SettingsTable[line]))
            << SettingsTable[line].Name;
    }
    const Settings read = FromSettingsList(list);
    for (const SettingDescription& setting : SettingsTable) {
        EXPECT_EQ(SettingValue(read, setting), SettingValue(written, setting)) << setting.Name;
    }
    // -0.0 and 0.0 compare equal, so the loop above cannot notice a lost sign.
    EXPECT_TRUE(std::signbit(read.Gravity));
}

TEST(StudioSettingsList, TheIntegerLineTakesAWholeNumberInItsRange) {
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    // Fractions are cut towards zero, values out of range stop at the nearest end, and NaN gives
    // 0. 2147483648 is one more than the largest int32_t, where a bare cast would be undefined.
    const struct {
        double Value;
        int32_t Expected;
    } cases[] = {
        {2, 2},
        {2.9, 2},
        {-2.9, -2},
        {2147483648.0, std::numeric_limits<int32_t>::max()},
        {-1e300, std::numeric_limits<int32_t>::min()},
        {Infinity, std::numeric_limits<int32_t>::max()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    // Found through the member pointer, so the test survives a reordered table. Without a match
    // the index equals the table's size, which the assertion below stops before it is used to
    // write into the list.
    const size_t styleLine =
        static_cast<size_t>(std::find_if(SettingsTable.begin(), SettingsTable.end(),
                                         [](const SettingDescription& s) {
                                             return s.Integer == &Settings::SpriteStyle;
                                         }) -
                            SettingsTable.begin());
    ASSERT_LT(styleLine, SettingsTable.size());
    for (const auto& c : cases) {
        SettingsList list = ToSettingsList(Settings{});
        list[styleLine] = c.Value;
        EXPECT_EQ(FromSettingsList(list).SpriteStyle, c.Expected) << c.Value;
    }
}

TEST(StudioSettingsTable, DescribesEverySettingInFileOrder) {
    const std::string json = SettingsTableJson();
    EXPECT_EQ(json.front(), '[');
    EXPECT_EQ(json.back(), ']');
    size_t from = 0;
    for (const SettingDescription& setting : SettingsTable) {
        const size_t at = json.find(std::string("{\"name\":\"") + setting.Name + "\"", from);
        ASSERT_NE(at, std::string::npos) << setting.Name;
        // Each search starts after the previous match, so a setting listed out of order is not
        // found.
        from = at + 1;
    }
    EXPECT_NE(
        json.find("{\"name\":\"SpriteStyle\",\"kind\":\"integer\",\"shipped\":\"2\",\"value\":"
                  "2,\"remark\":\"sprite style, 0 to 3\",\"min\":0,\"max\":3,\"step\":1,"),
        std::string::npos)
        << json;
    EXPECT_NE(json.find("\"meaning\":\"Added to each particle's downward speed"),
              std::string::npos);
}

// The video's run, on three seconds of music whose loudness steps, so that the fountain changes.
class StudioVideoRun : public ::testing::Test {
  protected:
    void SetUp() override { MakeMusic(run_); }

    static void MakeMusic(VideoRun& run) {
        int16_t* samples = run.PrepareMusic(44100, 3 * 44100);
        for (int32_t i = 0; i < 3 * 44100; ++i) {
            // The level steps every 4410 samples (0.1 s) through 0, 4000, up to 24000, then starts
            // again; the sign flips every 50 samples, a 441 Hz square wave. Sample 13230 is in
            // step 3 with 13230 / 50 = 264, even, so it is -12000.
            samples[i] = static_cast<int16_t>(((i / 4410) % 7) * 4000 * ((i / 50) % 2 ? 1 : -1));
        }
    }

    // Every frame of a run with these arguments, as RGBA.
    static std::vector<RgbaPicture> Frames(VideoRun& run, std::vector<std::string> args,
                                           int32_t parts = 0) {
        // The seed is fixed because the tests compare frames between separate runs.
        args.insert(args.end(), {"--video", "page.mp4", "--fps", "30", "--seed", "5"});
        std::string error;
        // ASSERT_TRUE would not compile here: it returns without a value, and this function
        // returns the frames.
        EXPECT_TRUE(run.Begin(args, parts, Settings{}, error)) << error;
        std::vector<RgbaPicture> frames;
        while (run.Next()) {
            frames.push_back(run.Picture());
        }
        return frames;
    }

    VideoRun run_;
};

TEST_F(StudioVideoRun, AClipsFramesAreTheWholeRunsAtTheSameTimes) {
    const uint8_t cover[4 * 4 * 4] = {200, 100, 50, 255};
    std::string error;
    ASSERT_TRUE(run_.SetCover(cover, 4, 4, error));
    const std::vector<std::string> shape = {"--video-size", "640x360", "--background", "#203040"};
    const auto whole = Frames(run_, shape, PanelTitle | PanelCover);
    // Shows that the cover really has a place in the picture, so the comparison below includes it.
    EXPECT_FALSE(run_.Plan().Layout.Cover.Empty());
    // The second run gets the same music and cover again, so that only the clip's arguments
    // differ.
    SetUp();
    ASSERT_TRUE(run_.SetCover(cover, 4, 4, error));
    auto clipArgs = shape;
    clipArgs.insert(clipArgs.end(), {"--start", "1", "--duration", "0.5"});
    const auto clip = Frames(run_, clipArgs, PanelTitle | PanelCover);
    // Frames count from 1: one second at 30 frames per second skips 30, so the clip begins at
    // frame 31, index 30 of the whole run. Half a second is 15 frames, the last being index 44,
    // hence the 45 needed below.
    ASSERT_EQ(run_.Plan().First, 31);
    ASSERT_EQ(clip.size(), 15u);
    ASSERT_GE(whole.size(), 45u);
    for (size_t k = 0; k < clip.size(); ++k) {
        EXPECT_TRUE(clip[k] == whole[30 + k]) << "clip frame " << k + 1;
    }
}

TEST_F(StudioVideoRun, TheFountainIsZoomedIntoItsPlaceOnTheBaseAndTheFadeLeavesItAsItWas) {
    const auto frames = Frames(
        run_, {"--video-size", "1280x720", "--background", "#102030", "--fade", "0.5"}, PanelTitle);
    const VideoLayout& layout = run_.Plan().Layout;
    ASSERT_EQ(layout.WholeScale, 2);
    ASSERT_EQ(run_.Plan().FadeFrames, 15);
    // The fountain's own frames, from a run of the fountain alone at scale 1.
    VideoRun alone;
    // SetUp fills only the fixture's own run, so this one needs its music here.
    MakeMusic(alone);
    const auto fountain = Frames(alone, {});
    ASSERT_EQ(fountain.size(), frames.size());
    const auto pixel = [&](const RgbaPicture& frame, int32_t x, int32_t y) {
        // The two kinds of frame have different row lengths; the byte count tells the fountain's
        // 400 by 300 from the composed picture.
        const int32_t width = frame.size() == size_t{4} * 400 * 300 ? 400 : layout.Width;
        const uint8_t* p = frame.data() + (static_cast<size_t>(y) * width + x) * 4;
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    };
    // Adds two colours channel by channel, stopping at 255 so that nothing carries into the next
    // channel: red 0xF8 + 0x10 gives 0xFF, not 0x108.
    const auto added = [](uint32_t a, uint32_t b) {
        uint32_t sum = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            sum |= std::min<uint32_t>(255, ((a >> shift) & 255) + ((b >> shift) & 255)) << shift;
        }
        return sum;
    };
    // Both indices lie beyond the 15 fade frames at the start, so full brightness is expected.
    for (const size_t k : {size_t{40}, size_t{60}}) {
        // The odd steps of 7 and 5 land on both halves of the doubled pixels, while x / 2 and y /
        // 2 lead back to the source pixel.
        for (int32_t y = 0; y < layout.Fountain.Height; y += 7) {
            for (int32_t x = 0; x < layout.Fountain.Width; x += 5) {
                const uint32_t own = pixel(fountain[k], x / 2, y / 2) & 0xFFFFFF;
                ASSERT_EQ(pixel(frames[k], layout.Fountain.X + x, layout.Fountain.Y + y),
                          added(own, 0x102030))
                    << "frame " << k + 1 << " at " << x << ", " << y;
            }
        }
        // Outside the fountain the background, as it was before the fade.
        EXPECT_EQ(pixel(frames[k], layout.Width - 1, layout.Height - 1), 0x102030u);
    }
    // The first frame is still fading in, so its background is darker than the colour asked for.
    EXPECT_LT(pixel(frames[0], layout.Width - 1, 0), 0x102030u);
}

TEST_F(StudioVideoRun, RefusesWhatGlowmoteRenderRefuses) {
    const struct {
        std::vector<std::string> Args;
        const char* Expected;
    } cases[] = {
        {{"--video-size", "1081x1080"}, "--video-size"},
        {{"--video-fit", "stretch"}, "--video-fit"},
        {{"--background", "#12345"}, "--background"},
        {{"--start", "1:75"}, "--start"},
        {{"--start", "5"}, "--start is past the end of the music"},
        {{"--background", "sky.png"}, "--background: no picture was given"},
    };
    // All cases share one run, so each refusal must also hold after the failed Begin calls before
    // it.
    for (const auto& c : cases) {
        auto args = c.Args;
        args.insert(args.end(), {"--video", "page.mp4"});
        std::string error;
        EXPECT_FALSE(run_.Begin(args, 0, Settings{}, error)) << c.Expected;
        EXPECT_NE(error.find(c.Expected), std::string::npos) << error;
    }
}

TEST(StudioVideoPlan, GivesTheClipsSoundSpanAndTheLayoutsBoxes) {
    VideoPlan plan;
    std::string error;
    ASSERT_TRUE(PlanVideo({"--video", "v.mp4", "--video-size", "1080p", "--fps", "30", "--start",
                           "10", "--duration", "5", "--fade", "1"},
                          PanelTitle | PanelArtist | PanelCover, 60 * 44100, 44100, plan, error))
        << error;
    const std::string json = VideoPlanJson(plan, 44100);
    // At 30 frames per second, 5 s are 150 frames, a start at 10 s makes frame 301 the first, and
    // a 1 s fade takes 30. The sound has the same span in samples: 10 * 44100 = 441000 and 5 *
    // 44100 = 220500.
    EXPECT_NE(json.find("\"width\":1920,\"height\":1080,\"frames\":150,\"first\":301,"
                        "\"fadeFrames\":30,"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"sound\":{\"begin\":441000,\"length\":220500,\"fade\":44100}"),
              std::string::npos)
        << json;
    const VideoLayout& layout = plan.Layout;
    // The cover is not a text line: title and artist make two, with the artist at index 1.
    ASSERT_EQ(layout.LineCount, 2);
    EXPECT_NE(json.find("\"role\":\"artist\",\"x\":" + std::to_string(layout.Lines[1].Box.X) +
                        ",\"y\":" + std::to_string(layout.Lines[1].Box.Y)),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"colour\":\"#c8c8c8\"}"), std::string::npos) << json;
    // The default shape has no room for a panel, whatever is asked for.
    ASSERT_TRUE(PlanVideo({"--video", "v.mp4", "--video-scale", "2"}, PanelTitle | PanelCover,
                          44100, 44100, plan, error));
    EXPECT_TRUE(plan.Layout.FountainOnly());
    EXPECT_EQ(plan.Layout.LineCount, 0);
}

} // namespace
