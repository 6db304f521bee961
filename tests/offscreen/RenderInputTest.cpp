// glowmote-render's inputs: options, frame timing, the settings file and audio.

#include "offscreen/Explain.h"
#include "audio/Waveform.h"
#include "tools/render/command/RenderAudio.h"
#include "tools/render/command/RenderHelp.h"
#include "tools/render/command/RenderOptions.h"
#include "offscreen/TraceLine.h"
#include "tests/support/TempFile.h"
#include "tools/render/command/SettingsFile.h"

#include "fountain/SettingsFailure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <optional>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A name each output takes: one with its format's extension.
std::string NameFor(const OptionRow& output) {
    // Extensions holds names parted by spaces and the first is taken. Without a space, find gives
    // npos and substr keeps the whole text; an empty list gives "x.".
    const std::string_view extensions = output.Extensions;
    return "x." + std::string(extensions.substr(0, extensions.find(' ')));
}

// Parses arguments that are expected to be accepted. A refusal is recorded with its message but
// does not end the test, so the caller still gets the options as the parser left them.
RenderOptions Parse(const std::vector<std::string>& args) {
    RenderOptions options;
    std::string error;
    EXPECT_TRUE(ParseRenderOptions(args, options, error)) << error;
    return options;
}

TEST(RenderOptions, ReadsEveryOptionInBothSpellings) {
    // The two spellings, "--name value" and "--name=value", are mixed in one command line, so that
    // reading one form must not disturb the position of the next argument.
    const RenderOptions options =
        Parse({"--audio",           "a.wav",      "--fps=30", "--frames", "90",
               "--seed=4294967295", "--settings", "s.txt",    "--format", "rgb565",
               "--out=dir",         "--every",    "3",        "--gif",    "a.gif",
               "--sheet",           "s.bmp",      "--trace",  "t.jsonl",  "--quiet"});
    EXPECT_EQ(options.AudioPath, "a.wav");
    EXPECT_EQ(options.Fps, FrameRate(30));
    EXPECT_EQ(options.Frames, 90);
    // The largest value of 32 unsigned bits, 2^32 - 1; one more, 4294967296, is among the refused
    // seeds below.
    EXPECT_EQ(options.Seed, 4294967295u);
    EXPECT_EQ(options.SettingsPath, "s.txt");
    EXPECT_EQ(options.Format, PixelFormat::Rgb565);
    EXPECT_EQ(options.OutDir, "dir");
    EXPECT_EQ(options.Every, 3);
    EXPECT_EQ(options.GifPath, "a.gif");
    EXPECT_EQ(options.SheetPath, "s.bmp");
    EXPECT_EQ(options.TracePath, "t.jsonl");
    EXPECT_TRUE(options.Quiet);
    EXPECT_TRUE(options.WantsRun());

    // An empty command line parses without error: having nothing to write is not the parser's
    // complaint. Fps, seed and format then hold the values checked here.
    const RenderOptions defaults = Parse({});
    EXPECT_EQ(defaults.Fps, FrameRate(60));
    // --wav fills the same path as --audio, and the name need not end in .wav.
    EXPECT_EQ(Parse({"--wav", "b.flac"}).AudioPath, "b.flac");
    // The extension is matched without regard to case, so "v.MP4" counts as an MP4 name.
    EXPECT_EQ(Parse({"--video", "v.MP4", "--video-scale", "3"}).VideoScale, 3);
    EXPECT_TRUE(Parse({"--video", "v.webm"}).HasRunOutput());
    EXPECT_FALSE(defaults.HasRunOutput());
    EXPECT_EQ(defaults.Seed, 1u);
    EXPECT_EQ(defaults.Format, PixelFormat::Xrgb8888);
    // With neither length set, RunFrameCount takes the number of frames from the audio.
    EXPECT_FALSE(defaults.Frames || defaults.Seconds);
    // A sheet is an output that needs no run of the fountain, so it alone leaves WantsRun false.
    EXPECT_FALSE(Parse({"--sheet", "s.bmp"}).WantsRun());
    EXPECT_EQ(Parse({"--format", "pal8"}).Format, PixelFormat::Pal8);
}

TEST(RenderOptions, RefusesWhatItCannotUse) {
    // Many entries sit just outside a limit whose inner side is accepted in other tests: 100001
    // frames per second against 100000, seed 4294967296 against 4294967295. "29.97001" is
    // 2997001/100000 in lowest terms, so its denominator is too large, as is the prime 10007.
    // "dir/.mp4" has an extension but no name before it.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--frames"},
        {"--frames", "-1"},
        {"--frames", "12x"},
        {"--fps", "0"},
        {"--fps", "100001"},
        {"--fps", "29.97.1"},
        {"--fps", "0.5"},
        {"--fps", "29.97001"},
        {"--fps", "30000/0"},
        {"--fps", "1/30000"},
        {"--fps", "-30"},
        {"--fps", "30000/10007"}, // a denominator beyond 10000 in lowest terms
        {"--video", "v.avi"},
        {"--video", "mp4"},
        {"--video", "dir/.mp4"},
        {"--gif", "p.png"},
        {"--gif", "gif"},
        {"--sheet", "s.gif"},
        {"--video-scale", "0"},
        {"--video-scale", "9"},
        {"--seed", "4294967296"},
        {"--seed", "-1"},
        {"--every", "0"},
        {"--format", "rgb444"},
        {"--seconds", "nan"},
        {"--seconds", "-1"},
        {"--frames", "10", "--seconds", "1"},
        {"--out="},
        // Ticks beyond the 32-bit millisecond counter.
        {"--fps", "1", "--frames", "4294968"},
        {"wav"},
    };
    // A refusal has to come with a message, and the message has to fit on one line.
    for (const auto& args : cases) {
        RenderOptions options;
        std::string error;
        EXPECT_FALSE(ParseRenderOptions(args, options, error)) << args[0];
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    // The last frame whose tick fits.
    EXPECT_EQ(Parse({"--fps", "1", "--frames", "4294967"}).Frames, 4294967);
}

TEST(RenderOptions, ReadsTheVideoShapeClipAndQuality) {
    // Minutes and seconds combine into seconds, so "1:02.5" is 60 + 2.5 = 62.5, and "vertical"
    // stands for 1080 by 1920.
    const RenderOptions options =
        Parse({"--video", "v.mp4", "--video-size", "vertical", "--video-fit=fill", "--background",
               "#FF8000", "--start", "1:02.5", "--duration", "15", "--fade", "0.5", "--quality",
               "small", "--video-bitrate", "2500k"});
    EXPECT_EQ(options.VideoWidth, 1080);
    EXPECT_EQ(options.VideoHeight, 1920);
    EXPECT_EQ(options.Fit, VideoFit::Fill);
    EXPECT_EQ(options.BackgroundColour, 0xFF8000u);
    EXPECT_EQ(options.Start, 62.5);
    EXPECT_EQ(options.Duration, 15.0);
    EXPECT_EQ(options.Fade, 0.5);
    EXPECT_EQ(options.Quality, VideoQuality::Small);
    // The suffixes are decimal: 2500k is 2500 × 1000, and the 8M below is 8 × 1000000.
    EXPECT_EQ(options.VideoBitrate, 2500000);
    // A picture's path is kept for the run to read; a colour is not a path.
    const RenderOptions picture = Parse({"--video", "v.mp4", "--background", "sky.jpg"});
    EXPECT_EQ(picture.Background, "sky.jpg");
    // Background and BackgroundColour exclude each other here: a value that names a picture leaves
    // the colour unset, so the run can tell which of the two was given.
    EXPECT_FALSE(picture.BackgroundColour);
    EXPECT_EQ(Parse({"--video", "v.mp4", "--video-bitrate", "8M"}).VideoBitrate, 8000000);
    // Site rates, MP4 above a thousand frames a second.
    for (const char* rate : {"24", "25", "30", "50", "60", "24000/1001", "30000/1001", "59.94"}) {
        // The result is dropped because the check is the expectation inside Parse, which fails if
        // the rate is refused.
        Parse({"--video", "v.webm", "--fps", rate});
    }
    // MP4 takes 1200 frames a second, while the refusals below include MKV at the same rate and
    // WebM at 1001.
    EXPECT_EQ(Parse({"--video", "v.mp4", "--fps", "1200"}).Fps, FrameRate(1200));
}

TEST(RenderOptions, RefusesBadVideoShapesClipsAndQualities) {
    // Limits again, from outside: "1:60" has a seconds part that should have carried into the
    // minutes, and a fade of 61 is too long. In the last case the clip starts at frame 4294961, so
    // its eighth frame is 4294968 with tick 4294968000, beyond 4294967295; seven frames would fit.
    const std::vector<std::vector<std::string>> cases = {
        {"--video", "v.mp4", "--video-size", "1921x1080"},
        {"--video", "v.mp4", "--video-size", "3842x2160"},
        {"--video", "v.mp4", "--video-size", "hd"},
        {"--video", "v.mp4", "--video-size", "1080p", "--video-scale", "2"},
        {"--video", "v.mp4", "--video-fit", "stretch"},
        {"--video", "v.mp4", "--background", "#12345"},
        {"--video", "v.mp4", "--background", "#12345g"},
        {"--video", "v.mp4", "--background", "#-12345"},
        {"--video", "v.mp4", "--background="},
        {"--start", "-1"},
        {"--start", "1:60"},
        {"--start", "abc"},
        {"--duration", "0"},
        {"--duration", "5", "--seconds", "5"},
        {"--duration", "5", "--frames", "5"},
        {"--video", "v.mp4", "--fade", "-1"},
        {"--video", "v.mp4", "--fade", "61"},
        {"--video", "v.mp4", "--quality", "best"},
        {"--video", "v.mp4", "--video-bitrate", "5"},
        {"--video", "v.mp4", "--video-bitrate", "8G"},
        {"--video", "v.mp4", "--video-bitrate", "-8M"},
        {"--video", "v.mkv", "--fps", "1200"},
        {"--video", "v.webm", "--fps", "1001"},
        // Options of the video without one.
        {"--out", "f", "--video-size", "1080p"},
        {"--out", "f", "--background", "#102030"},
        {"--out", "f", "--fade", "1"},
        // The clip's last tick beyond the 32-bit millisecond counter.
        {"--fps", "1", "--start", "4294960", "--frames", "8"},
    };
    for (const auto& args : cases) {
        RenderOptions options;
        std::string error;
        // The whole argument list is printed, since many cases share the same first argument.
        EXPECT_FALSE(ParseRenderOptions(args, options, error)) << ::testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    // An unknown size name must be answered with the names that do exist and their dimensions, so
    // this text changes whenever a named size is added or altered.
    RenderOptions options;
    std::string error;
    ParseRenderOptions({"--video", "v.mp4", "--video-size", "big"}, options, error);
    EXPECT_THAT(error, HasSubstr("1080p (1920x1080), 720p (1280x720), 4k (3840x2160), vertical "
                                 "(1080x1920), square (1080x1080)"));
}

// The first frame of a clip is the start time multiplied by the rate, rounded up, plus one: 10 ×
// 60 + 1 = 601. The plus one comes from frames being counted from 1, with frame n having its tick
// at n / rate.
TEST(RenderTime, AClipStartsAtTheFrameShownAtItsTimeAndRunsItsLength) {
    // At 60 frames per second frame 601 is shown from 10 s on.
    EXPECT_EQ(ClipStartFrame(Parse({"--start", "10"})), 601);
    // 10.001 × 60 is 600.06, which rounds up to 601 and gives 602: a start inside a frame moves on
    // to the next one.
    EXPECT_EQ(ClipStartFrame(Parse({"--start", "10.001"})), 602);
    EXPECT_EQ(ClipStartFrame(Parse({})), 1);
    // 10 × 30000 / 1001 is 299.7, rounded up to 300, plus one.
    EXPECT_EQ(ClipStartFrame(Parse({"--fps", "30000/1001", "--start", "10"})), 301);
    // A given duration decides the count, 5 × 60 = 300, so the audio length of 0 passed here has
    // no effect.
    EXPECT_EQ(RunFrameCount(Parse({"--start", "10", "--duration", "5"}), 0, 44100), 300);
    // To the end of the audio: 12 s of it from 10 s on leaves 2 s of frames whose tick is inside.
    EXPECT_EQ(RunFrameCount(Parse({"--start", "10"}), 12 * 44100, 44100),
              RunFrameCount(Parse({}), 12 * 44100, 44100) - 600);
    // The 12 s of audio end with frame 719, tick 11983; frame 720 would need sample 529200, one
    // past the last. A start beyond that end gives a count of 0, not a negative one.
    EXPECT_EQ(RunFrameCount(Parse({"--start", "20"}), 12 * 44100, 44100), 0);
}

TEST(RenderOptions, SayWhyARunIsTooLongOrAnExplanationTakesAnOutput) {
    // Returns the message of a command line that must be refused, so that the texts of several
    // refusals can be compared.
    const auto refusal = [](const std::vector<std::string>& args) {
        RenderOptions options;
        std::string error;
        EXPECT_FALSE(ParseRenderOptions(args, options, error)) << args[0];
        return error;
    };
    const std::string tooLong = refusal({"--fps", "1", "--frames", "4294968"});
    EXPECT_THAT(tooLong, HasSubstr("32-bit millisecond counter"));
    // A length in seconds meets the same limit and the same text as one in frames. 1e300 is the
    // case where the limit must be applied before the product becomes an integer, because that
    // conversion would be undefined for a double out of range.
    for (const std::string seconds : {"4294968", "4294968.5", "1e300"}) {
        EXPECT_EQ(refusal({"--fps", "1", "--seconds", seconds}), tooLong) << seconds;
    }
    // Only whole frames count against the limit: 4294967.2 s hold 4294967 frames, the last that
    // fits. The value itself is stored unrounded.
    EXPECT_EQ(Parse({"--fps", "1", "--seconds", "4294967.2"}).Seconds, 4294967.2);
    // NameFor supplies a name the output would accept by itself, so the refusal can come only from
    // combining it with --explain-settings.
    for (const OptionRow* output : OutputRows()) {
        EXPECT_THAT(
            refusal({"--explain-settings", "s.txt", std::string(output->Name), NameFor(*output)}),
            HasSubstr("--explain-settings only explains the file and writes nothing "
                      "else: give " +
                      std::string(output->Name)));
    }
}

// The outputs' list and the options agree: each output's option fills the path the list names,
// and the help and the messages list them.
TEST(RenderOptions, EveryOutputOfTheListIsAnOption) {
    for (const OptionRow* output : OutputRows()) {
        const RenderOptions options = Parse({std::string(output->Name), NameFor(*output)});
        // Text is a pointer to the member of RenderOptions that the option fills; -> binds tighter
        // than .*, so no parentheses are needed. A row pointing at the wrong member fails here.
        EXPECT_EQ(options.*output->Text, NameFor(*output)) << output->Name;
        // FromRun separates the outputs made by running the fountain from those made without it,
        // and HasRunOutput must agree with it for each row.
        EXPECT_EQ(options.HasRunOutput(), output->FromRun) << output->Name;
        // The line start, the indent and the space after the name pin it to a row of its own;
        // otherwise "--video" would be found inside "--video-scale".
        EXPECT_THAT(RenderHelpText(), HasSubstr("\n  " + std::string(output->Name) + " "));
        if (output->FromRun) {
            EXPECT_THAT(RunOutputNames(" or "), HasSubstr(output->Name));
        }
    }
    // The argument joins only the last two names and commas join the rest. The exact text also
    // fixes the order of the list, and --sheet is absent because it needs no run.
    EXPECT_EQ(RunOutputNames(" or "), "--out, --gif, --video or --trace");
    EXPECT_THAT(RenderHelpText(),
                HasSubstr("\nOutput (at least one of --out, --gif, --video, --trace)\n"));
}

// An option that would do nothing in the run is refused, named with what it needs; with nothing
// to write at all the command says that instead.
TEST(RenderOptions, RefusesOptionsThatDoNothing) {
    // The pairs show that one suitable output is enough: --every is refused with --trace alone,
    // but taken with --video once --gif is there too.
    const struct {
        std::vector<std::string> Args;
        const char* Error; // empty: taken
    } cases[] = {
        {{"--video-scale", "3", "--gif", "g.gif"}, "--video-scale does nothing without --video"},
        {{"--video-scale", "3", "--video", "v.mp4"}, ""},
        {{"--every", "3", "--trace", "t.jsonl"}, "--every does nothing without --out or --gif"},
        {{"--every", "3", "--video", "v.mp4", "--gif", "g.gif"}, ""},
        {{"--seed", "3", "--sheet", "s.bmp"},
         "--seed does nothing without a run of the fountain: give --out, --gif, --video or "
         "--trace"},
        {{"--sheet", "s.bmp", "--format", "pal8"}, "--format does nothing without a run"},
        {{"--explain-settings", "s.txt", "--settings", "t.txt"}, "--settings does nothing"},
        {{"--sheet", "s.bmp", "--quiet"}, ""},
        {{"--sheet", "s.bmp", "--trace", "t.jsonl", "--threads", "2"}, ""},
        {{"--frames", "10"}, ""}, // nothing to write: said by the command
    };
    for (const auto& c : cases) {
        RenderOptions options;
        std::string error;
        // An empty Error expects the parser to succeed. The substring check below then holds for
        // whatever text is there, since an empty substring is found in any string.
        EXPECT_EQ(ParseRenderOptions(c.Args, options, error), *c.Error == '\0') << c.Args[0];
        EXPECT_THAT(error, HasSubstr(c.Error)) << c.Args[0];
    }
}

// A tick is frame × 1000 / rate in milliseconds, rounded down: frame 1 at 60 is 16.67 and gives
// 16, frame 5 at 3000 is 1.67 and gives 1.
TEST(RenderTime, TicksAndFrameCounts) {
    struct Case {
        int64_t Frame;
        FrameRate Fps;
        int64_t Tick;
    };
    // Kept as a fraction, this rate gives exact ticks: 30 frames take 30 × 1001 / 30000 s,
    // precisely 1001 ms. A rounded 29.97 would drift away from that over a long run.
    const FrameRate ntsc(30000, 1001);
    for (const Case& c :
         {Case{1, 60, 16}, Case{2, 60, 33}, Case{3, 60, 50}, Case{60, 60, 1000}, Case{1, 7, 142},
          Case{7, 7, 1000}, Case{5, 3000, 1}, Case{1, ntsc, 33}, Case{30, ntsc, 1001},
          Case{30000, ntsc, 1001000}, Case{2997, FrameRate(2997, 100), 100000}}) {
        EXPECT_EQ(FrameTick(c.Frame, c.Fps), c.Tick) << c.Frame << " at " << c.Fps.PerSecond();
    }
    // Every spelling of a rate, in lowest terms.
    for (const auto& [text, rate] :
         std::vector<std::pair<std::string, FrameRate>>{{"60", FrameRate(60)},
                                                        {"29.97", FrameRate(2997, 100)},
                                                        {"30000/1001", ntsc},
                                                        {"60000/1000", FrameRate(60)},
                                                        {"23.976", FrameRate(2997, 125)},
                                                        {"100000", FrameRate(100000)},
                                                        {"1.", FrameRate(1)}}) {
        // Equal rates must compare equal however they were written: 23.976 is 23976/1000, and
        // dividing both by 8 gives 2997/125. A point with no digits after it, as in "1.", is
        // accepted.
        EXPECT_EQ(Parse({"--fps", text}).Fps, rate) << text;
    }

    // Filled by hand instead of parsed, so that one object can pass through the different ways of
    // setting a length.
    RenderOptions options;
    options.Fps = 10;
    // 0.7 has no exact double and the nearest lies slightly below it, so a count that simply
    // rounded the exact product down would give 6 frames, not 7.
    options.Seconds = 0.7;
    EXPECT_EQ(RunFrameCount(options, 0, 44100), 7);
    // The parser refuses seconds and frames together, so one is cleared before the other is set.
    options.Seconds.reset();
    options.Frames = 5;
    EXPECT_EQ(RunFrameCount(options, 0, 44100), 5);
    // By default, every frame whose sample still lies in the audio: 1000 samples at 1000 Hz end
    // before tick 1000, frame 10 at 10 frames per second.
    options.Frames.reset();
    EXPECT_EQ(RunFrameCount(options, 1000, 1000), 9);
    // The added sample has index 1000, exactly the one frame 10 asks for, so that frame now
    // counts.
    EXPECT_EQ(RunFrameCount(options, 1001, 1000), 10);
    // The two checks together pin MaxRunFrames(1) as the largest count that fits: one more frame
    // must push the tick over 4294967295. The NTSC rate gets the same pair, to cover a fraction
    // whose division leaves a remainder.
    EXPECT_LE(FrameTick(MaxRunFrames(1), 1), 4294967295);
    EXPECT_GT(FrameTick(MaxRunFrames(1) + 1, 1), 4294967295);
    EXPECT_GT(FrameTick(MaxRunFrames(60) + 1, 60), 4294967295);
    EXPECT_LE(FrameTick(MaxRunFrames(ntsc), ntsc), 4294967295);
    EXPECT_GT(FrameTick(MaxRunFrames(ntsc) + 1, ntsc), 4294967295);
    options.Fps = ntsc;
    options.Frames.reset();
    options.Seconds = 10;
    EXPECT_EQ(RunFrameCount(options, 0, 44100), 299); // 299.7 frames
    // 10.01 × 30000 / 1001 is 300 on paper, but 10.01 is not exact in binary; that small error
    // must not cost the last frame.
    options.Seconds = 10.01;
    EXPECT_EQ(RunFrameCount(options, 0, 44100), 300); // exactly 300
}

TEST(RenderAudio, LevelIsTheHighByteOfChannelZeroAtTheTicksSample) {
    Audio audio;
    audio.SampleRate = 44100;
    audio.Channels = 2;
    // The samples of the two channels alternate, so channel 0 of sample n is at index 2 × n. The
    // buffer holds 1000 such pairs, all silent until set below.
    audio.Samples.assign(2 * 1000, 0);
    audio.Samples[2 * 705] = 0x1234;     // tick 16: floor(16 × 44.1) = 705
    audio.Samples[2 * 705 + 1] = 0x7F00; // channel 1 is never read
    // As 16 bits -256 is 0xFF00, so the level is 255: the high byte is taken as an unsigned
    // number, not as -1.
    audio.Samples[2 * 44] = -256;        // tick 1; a negative sample's high byte
    // The low byte is dropped, not rounded: 0x01FF is almost 0x0200 and still gives 1.
    audio.Samples[2 * 970] = 0x01FF;     // tick 22: 970.2
    EXPECT_EQ(LevelSampleAtTick(audio, 16), 0x12);
    EXPECT_EQ(LevelSampleAtTick(audio, 1), 0xFF);
    EXPECT_EQ(LevelSampleAtTick(audio, 22), 0x01);
    EXPECT_EQ(LevelSampleAtTick(audio, 23), 0); // 1014.3: past the end
}

TEST(RenderAudio, ReadsAWavFileAndRefusesOthers) {
    // 16-bit mono PCM at 8000 Hz: samples 0x4000, -0x4000, 0x7FFF.
    const std::string wav = std::string("RIFF\x2a\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0"
                                        "\x80\x3e\0\0\x02\0\x10\0data\x06\0\0\0"
                                        "\x00\x40\x00\xc0\xff\x7f",
                                        50);
    // The string was built with its length of 50 because it contains zero bytes; from the bare
    // literal it would have ended at the first of them.
    const TempFile file(wav);
    Audio audio;
    std::string error, warning;
    // Asserted, not merely expected, because the checks below read the audio this call loads.
    ASSERT_TRUE(LoadRenderAudio(file.Path(), audio, error, warning)) << error;
    EXPECT_EQ(audio.SampleRate, 8000);
    ASSERT_EQ(audio.FrameCount(), 3u);
    EXPECT_EQ(LevelSampleAtTick(audio, 0), 0x40);
    EXPECT_EQ(warning, "");

    const TempFile text("not audio");
    // The object from the successful load is used again on purpose: a refusal has to name the
    // file, on a single line.
    EXPECT_FALSE(LoadRenderAudio(text.Path(), audio, error, warning));
    EXPECT_THAT(error, HasSubstr(text.Path()));
    EXPECT_EQ(error.find('\n'), std::string::npos);

    // An empty path means no file was given and succeeds with the built-in tune, which replaces
    // the 8000 Hz audio held so far. The tune lasts more than a second, as it has over 44100
    // frames at that rate.
    ASSERT_TRUE(LoadRenderAudio("", audio, error, warning));
    EXPECT_EQ(audio.SampleRate, 44100); // the built-in tune
    EXPECT_GT(audio.FrameCount(), 44100u);
}

std::vector<ExplainedLine> ExplainLines(const std::string& contents) {
    const TempFile file(contents);
    Settings settings;
    SettingsLineDetails details;
    SettingsRawLines raw;
    SettingsFileError failure;
    EXPECT_TRUE(ReadSettingsFile(file.Path(), settings, &details, failure, &raw));
    return ExplainSettingsLines(details, raw);
}

std::string Explain(const std::string& contents) {
    return ExplanationText(ExplainLines(contents));
}

// The line of the explanation that starts with `prefix`, and any warnings under it.
std::string LineOf(const std::string& explanation, const std::string& prefix) {
    // Finds the first place where the prefix occurs, and gives an empty string if there is none,
    // which then fails the caller's match.
    const size_t start = explanation.find(prefix);
    if (start == std::string::npos) {
        return "";
    }
    // The next entry starts with "line " right after a line break, while warnings are indented and
    // so stay in the piece. After the last entry find gives npos, and as a count that means up to
    // the end of the text.
    const size_t end = explanation.find("\nline ", start);
    return explanation.substr(start, end == std::string::npos ? end : end - start);
}

TEST(ExplainSettings, GivesTheWorkedValues) {
    struct Case {
        std::string Text;
        std::string Shown;
    };
    // A malformed text loses its sign and its point: the digits before the break are read as one
    // whole number. Thus "1.5x" gives 15, "-0.25;" gives 25 from "025", and "1,5" stops at the
    // comma and gives 1.
    const Case reals[] = {
        {"0.25", "\"0.25\" gives 0.25 (well-formed)"},
        {"-1.5e-1", "\"-1.5e-1\" gives -0.15 (well-formed)"},
        {".5", "\".5\" gives 0.5 (well-formed)"},
        {"7", "\"7\" gives 7 (well-formed)"},
        {"", "\"\" gives 0 (empty)"},
        {"1.5x", "\"1.5x\" gives 15 (malformed)"},
        {"-0.25;", "\"-0.25;\" gives 25 (malformed)"},
        {"1,5", "\"1,5\" gives 1 (malformed)"},
        {"2.5e", "\"2.5e\" gives 25 (malformed)"},
        {"0.2\tgravity", "\"0.2\\tgravity\" gives 2 (malformed)"},
        {"abc", "\"abc\" gives 0 (malformed)"},
    };
    // The value text ends at the first space, so the remark is ignored; with an empty text the
    // line begins with that space and the value is empty.
    for (const Case& c : reals) {
        EXPECT_THAT(Explain(c.Text + " remark\n"), HasSubstr("line 1 (Gravity): " + c.Shown));
    }
    // "$", "x" and "0X" are accepted prefixes here. As with the reals, a break costs the sign:
    // "-1x" gives 1, while "-1" keeps it.
    const Case integers[] = {
        {"3", "\"3\" gives 3 (well-formed)"},
        {"+3", "\"+3\" gives 3 (well-formed)"},
        {"$2", "\"$2\" gives 2 (well-formed)"},
        {"x2", "\"x2\" gives 2 (well-formed)"},
        {"0X2", "\"0X2\" gives 2 (well-formed)"},
        {"-1", "\"-1\" gives -1 (well-formed)"},
        {"2.0", "\"2.0\" gives 2 (malformed)"},
        {"-1x", "\"-1x\" gives 1 (malformed)"},
        {"", "\"\" gives 0 (empty)"},
    };
    for (const Case& c : integers) {
        EXPECT_THAT(Explain("1\n1\n1\n1\n1\n1\n" + c.Text),
                    HasSubstr("line 7 (SpriteStyle): " + c.Shown));
    }
}

TEST(ExplainSettings, WarnsWhereAValueMakesTheFountainMisbehave) {
    const std::string bad = Explain("0.2\tgravity\n1,5 decay\n\n-1\n0\n0.1\n5\n");
    EXPECT_THAT(LineOf(bad, "line 1"),
                HasSubstr("warning: a tab does not end the value text, only a space does"));
    // Characters are counted from 1 in the messages: "0", ".", "2", then the tab as the fourth.
    // The digits before it are "02", so the value is 2.
    EXPECT_THAT(LineOf(bad, "line 1"),
                HasSubstr("its character 4, \"\\t\", breaks the form; the digits before that, "
                          "\"02\", read together as one whole number"));
    EXPECT_THAT(LineOf(bad, "line 2"),
                HasSubstr("warning: a decimal comma is not a decimal point"));
    EXPECT_THAT(LineOf(bad, "line 3"), HasSubstr("warning: BounceDivisor 0"));
    EXPECT_THAT(LineOf(bad, "line 4"), HasSubstr("warning: ColorSpeed below 0"));
    EXPECT_THAT(LineOf(bad, "line 7"),
                HasSubstr("warning: SpriteStyle outside 0 to 3 gives invisible particles"));

    // The boundary itself is included: a decay of exactly 0 is warned of just like a negative one.
    for (const std::string decay : {"0", "-0.5"}) {
        EXPECT_THAT(LineOf(Explain("0.2\n" + decay + "\n"), "line 2"),
                    HasSubstr("warning: SizeDecay of 0 or below keeps particles alive forever"));
    }

    // With Windows line ends, the carriage return must not become part of a value, or "1.5" and
    // the other bare lines would count as malformed.
    const std::string good = Explain("0.2 gravity\r\n1.5\r\n1.4\r\n1.0\r\n0.0\r\n0.1\r\n3\r\n");
    EXPECT_THAT(good, Not(HasSubstr("warning")));
    EXPECT_FALSE(AnyWarnings(ExplainLines("0.2 gravity\n1.5\n1.4\n1.0\n0.0\n0.1\n3\n")));
    EXPECT_TRUE(AnyWarnings(ExplainLines("0.2x\n1.5\n1.4\n1.0\n0.0\n0.1\n3\n")));
    EXPECT_THAT(good, HasSubstr("line 7 (SpriteStyle): \"3\" gives 3 (well-formed)"));
}

TEST(ExplainSettings, WarnsOfMissingLinesButNotOfEmptyOnes) {
    // Gives the numbers of the lines that have a warning containing "missing", in the order the
    // explanation lists them.
    const auto missing = [](const std::string& contents) {
        std::vector<int> lines;
        for (const ExplainedLine& line : ExplainLines(contents)) {
            for (const std::string& warning : line.Warnings) {
                if (warning.find("missing") != std::string::npos) {
                    lines.push_back(line.Number);
                }
            }
        }
        return lines;
    };
    EXPECT_EQ(missing("0.2\n1.5\n1.4\n1\n0\n0.1\n2\n"), std::vector<int>{});
    EXPECT_EQ(missing("0.2\n1.5\n1.4\n1\n0\n0.1\n"), std::vector<int>{7});
    EXPECT_EQ(missing("0.2\n1.5\n1.4\n1\n0\n0.1\n\n"), std::vector<int>{});
    EXPECT_EQ(missing("0.2\n\n\r"), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(missing(""), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_THAT(LineOf(Explain("0.2\n1.5\n1.4\n1\n0\n0.1\n"), "line 7"),
                HasSubstr("line 7 (SpriteStyle): \"\" gives 0 (empty)\n  warning: the line is "
                          "missing (the file ends before it): SpriteStyle reads as 0"));
}

TEST(ExplainSettings, ShowsStrayBytesAndCutsLongTexts) {
    // The literal is split after the mark because a hex escape takes in all hex digits that
    // follow: joined to it, the "0" of "0.2" would become part of the last escape.
    const std::string explained = Explain("\xEF\xBB\xBF"
                                          "0.2\n" +
                                          std::string(100, '9') + "\n  0.5 indented\n");
    const std::string first = LineOf(explained, "line 1");
    // The form breaks at the very first byte, before any digit, so the result is 0 although a
    // proper number follows the mark.
    EXPECT_THAT(first, HasSubstr("line 1 (Gravity): \"\\xEF\\xBB\\xBF0.2\" gives 0 (malformed)"));
    EXPECT_THAT(first, HasSubstr("warning: the file begins with a UTF-8 byte-order mark"));
    EXPECT_THAT(first, HasSubstr("its character 1, \"\\xEF\", breaks the form; no digits come "
                                 "before that, so it gives 0"));
    // Only the first 64 characters are shown, with the full length beside them. The value prints
    // as 1e+100 because that is the double nearest to a hundred nines.
    EXPECT_THAT(explained, HasSubstr(std::string(64, '9') + "...\" (100 characters) gives 1e+100"));
    const std::string third = LineOf(explained, "line 3");
    // The leading space ends the value text at once. The whole line is printed as well, so the
    // reader can see the number that was passed over.
    EXPECT_THAT(third, HasSubstr("\"\" gives 0 (empty)\n  the whole line: \"  0.5 indented\""));
    EXPECT_THAT(third, HasSubstr("warning: the line begins with a space"));
}

// Every explanation of a malformed text against the parser: the digits it names, read as the
// parser says they are read, give the value the parser stored.
TEST(ExplainSettings, NamesTheDigitsThatMakeTheValue) {
    struct Case {
        std::string Text;
        // Empty when the text stops before the form is complete, as "2.5e" does: no single
        // character is to blame.
        std::optional<size_t> Break; // where the form breaks, from 0
    };
    const Case reals[] = {
        {"$3", 0},
        {"0x3", 1},
        {"NaN", 0},
        {"inf", 0},
        {"-inf", 1},
        {"1.5x", 3},
        {"-0.25;", 5},
        {"1,5", 1},
        {"2.5e", std::nullopt},
        {"-", std::nullopt},
        {"1e+", std::nullopt},
        {"1.2.3", 3},
        {"12e3x4", 4},
        {"+.5e-2!", 6},
        {"\xEF\xBB\xBF"
         "7",
         0},
        {"1_000", 1},
        {"..5", 1},
    };
    for (const Case& c : reals) {
        const ExplainedLine line = ExplainLines(c.Text + "\n")[0];
        // Asserted because the position and digits below describe a break, so they are compared
        // only for a malformed text.
        ASSERT_EQ(line.Form, ValueForm::Malformed) << c.Text;
        EXPECT_EQ(line.BreakPosition, c.Break) << c.Text;
        // std::stod throws on an empty string, so a text with no digits before the break is taken
        // as 0 here. For "1.2.3" the break is at 3 and the digits are "12", so 12 is compared with
        // the parser's result.
        const double named =
            line.DigitsBeforeBreak.empty() ? 0.0 : std::stod(line.DigitsBeforeBreak);
        EXPECT_EQ(named, ConvertReal(c.Text)) << c.Text;
        EXPECT_EQ(line.Value, FormatDouble(ConvertReal(c.Text))) << c.Text;
    }
    const Case integers[] = {
        {"2.0", 1}, {"-1x", 2},  {"$", std::nullopt}, {"0x", std::nullopt},
        {"$1g", 2}, {"x1F.", 3}, {"+-1", 1},          {"3 ", std::nullopt},
    };
    for (const Case& c : integers) {
        const ExplainedLine line = ExplainLines("0\n0\n0\n0\n0\n0\n" + c.Text + "\n")[6];
        // The entry "3 " comes here: the space ends the value text and leaves a well-formed "3".
        // Its value is checked against the parser, but there is no break to compare.
        if (line.Form != ValueForm::Malformed) {
            EXPECT_EQ(line.Value, std::to_string(ConvertInteger(c.Text))) << c.Text;
            continue;
        }
        EXPECT_EQ(line.BreakPosition, c.Break) << c.Text;
        // A hex prefix decides how the digits are read back. "x1F." names "1F", which is 31 in
        // base 16, while "-1x" has its x at the end and stays decimal. The rfind from position 0
        // tests only whether the text starts with "0x".
        const bool hex = c.Text[0] == '$' || c.Text[0] == 'x' || c.Text.rfind("0x", 0) == 0;
        const int64_t named = line.DigitsBeforeBreak.empty()
                                  ? 0
                                  : std::stoll(line.DigitsBeforeBreak, nullptr, hex ? 16 : 10);
        EXPECT_EQ(named, ConvertInteger(c.Text)) << c.Text;
    }
}

TEST(ExplainSettings, SaysWhenANumberLeavesTheRangeOfItsType) {
    const std::vector<ExplainedLine> lines =
        ExplainLines("1e999\n" + std::string(5000, '7') + "\n1e-999\n" + std::string(400, '9') +
                     "x\n0\n0\n99999999999\n");
    for (const size_t index : {0, 1, 3}) {
        // Calling front or back on an empty list is undefined, so the test ends here if a line has
        // no warnings.
        ASSERT_FALSE(lines[index].Warnings.empty()) << index;
        // A line can carry other warnings too, so the range message is accepted as either the
        // first or the last of them.
        EXPECT_THAT(lines[index].Warnings.back() + lines[index].Warnings.front(),
                    HasSubstr("at or beyond the largest double, so it gives the largest double, "
                              "1.7976931348623157e+308"))
            << index;
    }
    EXPECT_THAT(lines[2].Warnings, ::testing::Contains(HasSubstr("too small for a double")));
    // 99999999999 is held at 2147483647. That is also outside the styles 0 to 3, so this message
    // need not be the only one and is looked for among them all.
    EXPECT_THAT(lines[6].Warnings,
                ::testing::Contains(HasSubstr("nearest 32-bit limit, 2147483647")));
}

} // namespace
