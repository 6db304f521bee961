// The checks of option values that the option table and the page share.

#include "tools/render/command/OptionValues.h"
#include "tools/render/command/RenderOptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bounds are inclusive, so 64 passes and 65 does not. A refused text must leave the caller's
// variable as it was, which lets a caller keep its default.
TEST(OptionValues, WholeNumbersAndNumbersWithinTheirRange) {
    int64_t whole = 7;
    EXPECT_TRUE(ParseWholeNumber("64", 1, 64, whole));
    EXPECT_EQ(whole, 64);
    // Whole texts are judged, with no trimming, sign or second notation. The last one has twenty
    // digits, more than int64_t holds, and must be refused like 65.
    for (const char* text :
         {"0", "65", "", " 1", "1 ", "+1", "1.0", "0x10", "99999999999999999999"}) {
        EXPECT_FALSE(ParseWholeNumber(text, 1, 64, whole)) << text;
    }
    EXPECT_EQ(whole, 64); // untouched by a refusal
    double number = 0;
    EXPECT_TRUE(ParseNonNegativeNumber("2.5", number));
    EXPECT_EQ(number, 2.5);
    // 1e400 is past the largest double, about 1.8e308. That, nan and inf are refused, so a stored
    // number is finite.
    for (const char* text : {"-1", "nan", "inf", "1e400", "", "2s"}) {
        EXPECT_FALSE(ParseNonNegativeNumber(text, number)) << text;
    }
}

TEST(OptionValues, ChoicesSizesAndColours) {
    constexpr std::string_view names[] = {"fit", "fill", "stretch"};
    // Starts outside the three names, so a match that stored nothing would show.
    size_t index = 9;
    EXPECT_TRUE(ParseChoice("fill", names, index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(ParseChoice("Fill", names, index));
    EXPECT_FALSE(ParseChoice("", names, index));

    int32_t width = 0, height = 0;
    EXPECT_TRUE(ParseSize("1280x720", 8192, width, height));
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    // Either side may be from 1 to 8192, and the separator is a small x alone.
    for (const char* text : {"1280", "1280x", "x720", "0x720", "1280x0", "9000x10", "1280X720",
                             "12 80x720", "1x2x3"}) {
        EXPECT_FALSE(ParseSize(text, 8192, width, height)) << text;
    }

    uint32_t rgb = 0;
    EXPECT_TRUE(ParseColour("#1a2B3c", rgb));
    EXPECT_EQ(rgb, 0x1a2b3cu);
    EXPECT_TRUE(ParseColour("ffffff", rgb));
    EXPECT_EQ(rgb, 0xffffffu);
    // Six hex digits are required, with or without one leading #; the short three-digit form is
    // refused.
    for (const char* text : {"#fff", "#1234567", "#12345g", "", "#", "red"}) {
        EXPECT_FALSE(ParseColour(text, rgb)) << text;
    }
}

// Only the first part may pass 59: 75:00 is 75 * 60 = 4500 seconds, while 1:60 and 1:75:00 are
// refused. The expected values have exact binary forms, so they can be compared with EXPECT_EQ.
TEST(OptionValues, TimesInSecondsMinutesAndHours) {
    const struct {
        const char* Text;
        double Seconds;
    } good[] = {{"90", 90},        {"2.5", 2.5}, {"1:30", 90},   {"1:02.5", 62.5},
                {"1:00:00", 3600}, {"0:0:1", 1}, {"75:00", 4500}};
    for (const auto& c : good) {
        double seconds = -1;
        EXPECT_TRUE(ParseTime(c.Text, seconds)) << c.Text;
        EXPECT_EQ(seconds, c.Seconds) << c.Text;
    }
    for (const char* text :
         {"", ":", "1:", ":30", "1:60", "1:75:00", "1:2:3:4", "-1", "1:-1", "a:30", "1h"}) {
        double seconds = 0;
        EXPECT_FALSE(ParseTime(text, seconds)) << text;
    }
}

TEST(OptionValues, FileNamesByTheirExtension) {
    for (const char* name : {"a.gif", "A.GIF", "dir/a.b.gif", "./x.gif"}) {
        EXPECT_TRUE(HasExtension(name, "gif")) << name;
    }
    // One call can accept several extensions, given as a list separated by spaces.
    EXPECT_TRUE(HasExtension("v.webm", "mp4 mkv webm"));
    // A name needs something before the dot, so .gif alone fails, and only the last extension
    // counts.
    for (const char* name : {"a.png", "gif", ".gif", "dir/.gif", "a.gif.png", "a.gifx", "a."}) {
        EXPECT_FALSE(HasExtension(name, "gif")) << name;
    }
}

// The page checks each of its values alone, with the command line's reason.
TEST(OptionValues, OneOptionAtATimeAsOnTheCommandLine) {
    RenderOptions options;
    std::string error;
    EXPECT_TRUE(SetRenderOption("--fps", "30000/1001", options, error)) << error;
    EXPECT_EQ(options.Fps, FrameRate(30000, 1001));
    // This error is kept for the comparison with the full parse below, so no other call may write
    // to it in between.
    EXPECT_FALSE(SetRenderOption("--video-scale", "9", options, error));
    RenderOptions parsed;
    std::string parseError;
    EXPECT_FALSE(ParseRenderOptions({"--video-scale", "9"}, parsed, parseError));
    EXPECT_EQ(error, parseError);
    // The new reason replaces the one left in error by the refusal above.
    EXPECT_FALSE(SetRenderOption("--quiet", "1", options, error));
    EXPECT_EQ(error, "unknown option --quiet");
}

} // namespace
