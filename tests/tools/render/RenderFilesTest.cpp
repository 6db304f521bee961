// glowmote-render's files: PNG frames, the GIF's timing and the settings file's reading.

#include "offscreen/FrameRate.h"
#include "audio/Tune.h"
#include "tools/render/command/RenderOptions.h"
#include "offscreen/Renderer.h"
#include "offscreen/SoftwareCanvas.h"
#include "tests/support/RgbPixels.h"
#include "tests/support/TempFile.h"
#include "tools/render/outputs/FrameImage.h"
#include "tools/render/outputs/GifTiming.h"
#include "tools/render/command/SettingsFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Three channels are asked for, but stb_image reports the count the file itself has, so the check
// on channels shows that the PNG carries no alpha. The pixels are copied before stb_image's buffer
// is freed.
std::vector<uint8_t> DecodePng(const std::vector<uint8_t>& png, int& width, int& height) {
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width,
                                            &height, &channels, 3);
    EXPECT_NE(pixels, nullptr);
    EXPECT_EQ(channels, 3);
    std::vector<uint8_t> rgb(pixels, pixels + static_cast<size_t>(width) * height * 3);
    stbi_image_free(pixels);
    return rgb;
}

// The GIF keeps real time at any rate: its delays add up to the run's length, none is shorter
// than the two centiseconds browsers honour, and the count it announces is the count it gives.
TEST(GifTiming, DelaysAddUpToTheRunsLength) {
    // Every is the step between the frames offered to the GIF, and Frames is the run's length in
    // frames.
    struct Case {
        FrameRate Fps;
        int64_t Every;
        int64_t Frames;
    };
    for (const Case& c : {Case{60, 1, 720}, Case{60, 3, 720}, Case{144, 1, 1000},
                          Case{FrameRate(30000, 1001), 1, 299}, Case{50, 1, 500}, Case{7, 2, 30},
                          Case{1000, 1, 3}, Case{60, 1, 1}, Case{60, 7, 100}}) {
        GifTiming timing(c.Fps, c.Every, c.Frames);
        // Taken before any Delay call, since the count is announced before the pictures are given.
        const int64_t announced = timing.PictureCount();
        int64_t total = 0, pictures = 0;
        // Frames count from 1, so the first one offered is frame Every: a step of 7 over 100
        // frames offers 7, 14 and so on up to 98.
        for (int64_t frame = c.Every; frame <= c.Frames; frame += c.Every) {
            // An empty delay means the frame gives no picture. At 60 frames per second a frame
            // lasts about 1.67 centiseconds, less than the shortest delay, so some have to be left
            // out.
            if (const std::optional<int32_t> delay = timing.Delay(frame)) {
                EXPECT_GE(*delay, 2);
                total += *delay;
                ++pictures;
            }
        }
        // The last frame offered. For 100 frames with a step of 7 it is 100 - 2 = 98, and the
        // length below then runs from frame 7's tick to frame 105's.
        const int64_t last = c.Frames - c.Frames % c.Every;
        const int64_t length =
            FrameTick(last + c.Every, c.Fps) / 10 - FrameTick(c.Every, c.Fps) / 10;
        // Three frames at 1000 per second last 3 ms, less than one centisecond. Their single
        // picture still gets the shortest delay, 2, hence the lower bound.
        EXPECT_EQ(total, std::max<int64_t>(length, 2)) << c.Fps.PerSecond() << " every " << c.Every;
        EXPECT_EQ(pictures, announced);
    }
}

TEST(SettingsFile, FailsWithThePluginsCodesAndMessages) {
    Settings settings;
    // A mark that differs from anything read: it must still be there after all three failures
    // below.
    settings.Gravity = 9;
    SettingsFileError failure;
    const std::string missing =
        (std::filesystem::temp_directory_path() / "glowmote-render-none.txt").string();
    EXPECT_FALSE(ReadSettingsFile(missing, settings, nullptr, failure));
    EXPECT_EQ(failure.Code, 2u);
    EXPECT_EQ(SettingsFileErrorText(failure), "File not found");

    // Here the folder is missing and not just the file, which has a code and message of its own.
    const std::string noDirectory =
        (std::filesystem::temp_directory_path() / "glowmote-render-none" / "glowmote.txt").string();
    EXPECT_FALSE(ReadSettingsFile(noDirectory, settings, nullptr, failure));
    EXPECT_EQ(failure.Code, 3u);
    EXPECT_EQ(SettingsFileErrorText(failure), "Invalid filename");

    // The path is a folder, which exists but cannot be read as a settings file.
    EXPECT_FALSE(ReadSettingsFile(std::filesystem::temp_directory_path().string(), settings,
                                  nullptr, failure));
    EXPECT_EQ(failure.Code, 5u);
    EXPECT_EQ(settings.Gravity, 9); // nothing stored
}

// A numbered message says what the number means.
TEST(SettingsFile, NumberedFailuresNameTheirCause) {
    Settings settings;
    SettingsFileError failure;
#ifdef _WIN32
    const TempFile file("0.5\n");
    // The zero after GENERIC_WRITE is the share mode: nobody else may open the file while this
    // handle is open, so the reading fails with a sharing violation.
    const HANDLE writer = CreateFileA(file.Path().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReadSettingsFile(file.Path(), settings, nullptr, failure));
    CloseHandle(writer);
    EXPECT_EQ(failure.Code, 32u);
    // The platform's own words, whatever they are ("Sharing violation" under Wine).
    EXPECT_THAT(SettingsFileErrorText(failure), MatchesRegex("I/O error 32: \\w+ .+"));
#else
    const std::filesystem::path loop =
        std::filesystem::temp_directory_path() / ("glowmote-loop-" + std::to_string(getpid()));
    // The link points to itself. Its target need not exist when it is made, and opening it follows
    // the link until the system gives up.
    std::filesystem::create_symlink(loop, loop);
    EXPECT_FALSE(ReadSettingsFile(loop.string(), settings, nullptr, failure));
    // Removes the link itself without following it, and comes before the checks so that a failed
    // one leaves nothing behind.
    std::filesystem::remove(loop);
    EXPECT_EQ(failure.Code, 31u);
    EXPECT_EQ(SettingsFileErrorText(failure), "I/O error 31: Too many levels of symbolic links");
#endif
}

// Paths that may never end are refused before any reading: a FIFO without a writer would wait
// for one, and /dev/zero never ends a line. (The Windows build runs under Wine here, whose drive Z:
// is the Unix root.)
TEST(SettingsFile, RefusesWhatIsNotARegularFile) {
    struct Case {
        std::string Path;
        const char* Says;
    };
#ifdef _WIN32
    const std::vector<Case> cases = {{"Z:\\dev\\zero", "not a regular file but a device"}};
#else
    const std::filesystem::path fifo =
        std::filesystem::temp_directory_path() / ("glowmote-fifo-" + std::to_string(getpid()));
    // mkfifo fails if the name is already taken, and the cases below would then test something
    // else, so the test stops here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<Case> cases = {{fifo.string(), "not a regular file but a FIFO"},
                                     {"/dev/zero", "not a regular file but a character device"}};
#endif
    for (const Case& c : cases) {
        Settings settings;
        settings.Gravity = 9;
        SettingsFileError failure;
        // Without the refusal this call might never return, so a fault here can show as a hanging
        // test and not as a failed one.
        EXPECT_FALSE(ReadSettingsFile(c.Path, settings, nullptr, failure)) << c.Path;
        EXPECT_THAT(SettingsFileErrorText(failure), HasSubstr(c.Says));
        EXPECT_EQ(settings.Gravity, 9);
    }
#ifndef _WIN32
    // The loop uses EXPECT and not ASSERT, so this line is reached and the FIFO removed even when
    // a case fails.
    std::filesystem::remove(fifo);
#endif
}

TEST(SettingsFile, ReadsLinesAcrossTheReadingsPieces) {
    // A first line longer than one read, so that its remark and the next lines span pieces.
    const TempFile file("0.5 " + std::string(200000, 'r') + "\r\n2\r\n1.25\n3\n-1\n0.5\n3");
    Settings settings;
    SettingsFileError failure;
    ASSERT_TRUE(ReadSettingsFile(file.Path(), settings, nullptr, failure));
    // The lines fill the settings in file order, and a remark after the number is skipped. The
    // file mixes CRLF and LF ends.
    EXPECT_EQ(settings.Gravity, 0.5);
    EXPECT_EQ(settings.SizeDecay, 2);
    EXPECT_EQ(settings.BounceDivisor, 1.25);
    EXPECT_EQ(settings.ColorSpeed, 3);
    EXPECT_EQ(settings.Drift, -1);
    EXPECT_EQ(settings.DriftRate, 0.5);
    // The file's last line has no line end, and its number must still be stored.
    EXPECT_EQ(settings.SpriteStyle, 3);
}

TEST(FramePng, ExpandsEachChannelWithoutBitReplication) {
    // Pixel is the raw value in the surface's own format; Rgb is the expected colour as 0xRRGGBB.
    struct Case {
        PixelFormat Format;
        uint32_t Pixel;
        uint32_t Rgb;
    };
    // Channels are shifted up and their low bits stay zero, so 565 white is F8FCF8 and not FFFFFF.
    // For example, 0x5285 holds red 10, green 20 and blue 5, which become 10 * 8 = 0x50, 20 * 4 =
    // 0x50 and 5 * 8 = 0x28. In 555 the top bit is ignored, so 0x8000 is black.
    const Case cases[] = {
        {PixelFormat::Rgb565, 0xFFFF, 0xF8FCF8},
        {PixelFormat::Rgb565, 0x5285, 0x505028},
        {PixelFormat::Rgb565, 0xF800, 0xF80000},
        {PixelFormat::Rgb565, 0x07E0, 0x00FC00},
        {PixelFormat::Rgb565, 0x0821, 0x080408},
        {PixelFormat::Rgb555, 0x7FFF, 0xF8F8F8},
        {PixelFormat::Rgb555, 0x8000, 0x000000},
        {PixelFormat::Rgb555, 0x0421, 0x080808},
        {PixelFormat::Xrgb8888, 0xFF102030, 0x102030},
        {PixelFormat::Rgb888, 0x102030, 0x102030},
        {PixelFormat::Pal8, 1, 0x000033},
        {PixelFormat::Pal8, 215, 0xFFFFFF},
        {PixelFormat::Pal8, 216, 0x060606},
        {PixelFormat::Pal8, 255, 0xF9F9F9},
    };
    for (const Case& c : cases) {
        SoftwareSurface surface(3, 2, c.Format);
        surface.SetPalette(RenderPalette());
        // The pixel is in the last column of the last row, so swapped axes or a wrong row length
        // would move it.
        WritePixel(surface.View(), 2, 1, c.Pixel);
        std::vector<uint8_t> rgb;
        int width = 0, height = 0;
        const std::vector<uint8_t> decoded = DecodePng(SurfaceToPng(surface, rgb), width, height);
        ASSERT_EQ(width, 3);
        ASSERT_EQ(height, 2);
        EXPECT_EQ(RgbAt(decoded, width, 2, 1), c.Rgb)
            << PixelFormatName(c.Format) << " pixel " << std::hex << c.Pixel;
        // An untouched pixel stays black, so the colour has not spread over the picture.
        EXPECT_EQ(RgbAt(decoded, width, 0, 0), 0u);
    }
}

TEST(FramePng, A565RunShowsTheSurfacesPixelsExpanded) {
    const Audio tune = SynthesizeTune();
    Renderer renderer(tune, Settings{}, 1, 60, PixelFormat::Rgb565);
    // Counts the frames checked to the end. An ASSERT inside the callback leaves only the
    // callback, and the loop goes on, so a frame that broke off is missing from this count.
    int checkedFrames = 0;
    for (int k = 1; k <= 90; ++k) {
        renderer.RenderFrame([&](int64_t frame, const SoftwareSurface& surface) {
            if (frame % 30 != 0) {
                return;
            }
            std::vector<uint8_t> rgb;
            int width = 0, height = 0;
            const std::vector<uint8_t> decoded =
                DecodePng(SurfaceToPng(surface, rgb), width, height);
            ASSERT_EQ(width, CanvasWidth);
            ASSERT_EQ(height, CanvasHeight);
            int lit = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const uint32_t pixel = ReadPixel(surface.View(), x, y);
                    // Red's five bits go to the top of the byte at bit 16, hence 16 + 3 = 19;
                    // green's six go to bit 8 + 2 = 10; blue's five go to bit 3.
                    const uint32_t expanded =
                        (pixel >> 11) << 19 | ((pixel >> 5) & 63) << 10 | (pixel & 31) << 3;
                    ASSERT_EQ(RgbAt(decoded, width, x, y), expanded) << x << "," << y;
                    lit += pixel != 0;
                }
            }
            // Two black pictures would agree pixel for pixel, so the frame must also have
            // something drawn on it.
            EXPECT_GT(lit, 100) << "frame " << frame << " shows hardly anything";
            ++checkedFrames;
        });
    }
    // Any 90 frames in a row hold three multiples of 30. A lower count means that the callback was
    // not called or stopped early.
    EXPECT_EQ(checkedFrames, 3);
}

} // namespace
