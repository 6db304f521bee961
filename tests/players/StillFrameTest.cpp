// A still frame of the plug-in's widget, with the clock and the level bytes fed by the test in
// place of the timer and the player, against glowmote-render's frame for the same seed, settings
// and level bytes: pixel for pixel at zoom 1, and each pixel a sharp square at zoom 2.

#include "players/audacious/FountainRun.h"
#include "players/audacious/FountainWidget.h"
#include "players/audacious/SettingsInUse.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#ifndef GLOWMOTE_RENDER
#error "GLOWMOTE_RENDER names the glowmote-render to compare with"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int Frames = 240;
constexpr uint32_t Seed = 7;

uint32_t TickOf(int frame) {
    return static_cast<uint32_t>(frame * 1000 / 60);
}
uint8_t LevelOf(int frame) {
    return static_cast<uint8_t>(frame * 37 + 11);
}

void PutLittleEndian(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>(value >> (8 * i)));
    }
}

// A mono 16-bit WAV at 1000 samples a second: glowmote-render's frame k reads the sample at its
// tick, which holds the level byte as its high byte.
void WriteLevelWav(const fs::path& path) {
    std::vector<uint16_t> samples(TickOf(Frames) + 10, 0);
    for (int k = 1; k <= Frames; ++k) {
        samples[TickOf(k)] = static_cast<uint16_t>(LevelOf(k) << 8);
    }
    std::ofstream out(path, std::ios::binary);
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    PutLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    PutLittleEndian(out, 16, 4);
    PutLittleEndian(out, 1, 2);    // PCM
    PutLittleEndian(out, 1, 2);    // mono
    PutLittleEndian(out, 1000, 4); // rate
    PutLittleEndian(out, 2000, 4); // bytes a second
    PutLittleEndian(out, 2, 2);
    PutLittleEndian(out, 16, 2);
    out.write("data", 4);
    PutLittleEndian(out, dataBytes, 4);
    for (const uint16_t sample : samples) {
        PutLittleEndian(out, sample, 2);
    }
}

class StillFrameTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        work = fs::temp_directory_path() / ("glowmote-still-" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        WriteLevelWav(work / "levels.wav");
        const std::string look =
            std::string(GLOWMOTE_SOURCE_DIR) + "/data/looks/" + std::string(Look) + ".txt";
        const std::string command = std::string("'") + GLOWMOTE_RENDER + "' --audio '" +
                                    (work / "levels.wav").string() + "' --settings '" + look +
                                    "' --seed " + std::to_string(Seed) + " --fps 60 --frames " +
                                    std::to_string(Frames) + " --every " + std::to_string(Frames) +
                                    " --out '" + (work / "frames").string() + "' --quiet";
        renderExit = std::system(command.c_str());
        expected =
            QImage(QString::fromStdString(
                       (work / "frames" / ("frame-00" + std::to_string(Frames) + ".png")).string()))
                .convertToFormat(QImage::Format_RGB32);
    }
    static void TearDownTestSuite() { fs::remove_all(work); }

    // The widget after the same frames, at the given size.
    static QImage WidgetFrame(int width, int height) {
        const SettingsInUse settings =
            LoadSettingsInUse(Look, {std::string(GLOWMOTE_SOURCE_DIR) + "/data"});
        EXPECT_TRUE(settings.Error.empty()) << settings.Error;
        FountainRun run;
        run.Start(settings.Values, Seed, 0);
        FountainWidget widget(run, false);
        widget.resize(width, height);
        for (int k = 1; k <= Frames; ++k) {
            run.SetLevelSample(LevelOf(k));
            widget.StepFrame(TickOf(k));
        }
        return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    static constexpr const char* Look = "fireworks";
    static inline fs::path work;
    static inline int renderExit = -1;
    static inline QImage expected;
};

TEST_F(StillFrameTest, EqualsTheRenderersFrame) {
    ASSERT_EQ(renderExit, 0);
    ASSERT_EQ(expected.size(), QSize(400, 300));
    const QImage shot = WidgetFrame(400, 300);
    ASSERT_EQ(shot.size(), expected.size());
    int differing = 0, lit = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            differing += shot.pixel(x, y) != expected.pixel(x, y);
            lit += (expected.pixel(x, y) & 0xFFFFFF) != 0;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 1000); // a frame with a fountain in it, not a black one
}

TEST_F(StillFrameTest, ZoomsByWholeNumbersCentredOnBlack) {
    ASSERT_EQ(renderExit, 0);
    // 1000 by 700 holds the picture twice over, with 100 and 50 pixels of black around it.
    const QImage shot = WidgetFrame(1000, 700);
    int differing = 0;
    for (int y = 0; y < 700; ++y) {
        for (int x = 0; x < 1000; ++x) {
            const bool inside = x >= 100 && x < 900 && y >= 50 && y < 650;
            const QRgb want = inside ? expected.pixel((x - 100) / 2, (y - 50) / 2) : qRgb(0, 0, 0);
            differing += shot.pixel(x, y) != want;
        }
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
