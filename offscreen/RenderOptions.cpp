// glowmote-render's options: parsing, checking and the help text.

#include "offscreen/RenderOptions.h"

#include "offscreen/RenderAudio.h"

#include <charconv>
#include <cmath>
#include <functional>

namespace {

constexpr int32_t MaxVideoScale = 8;
constexpr int32_t MaxThreads = 64;

template <class Number> bool ParseNumber(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    return failure == std::errc{} && stop == end && !text.empty();
}

bool ParseFormat(std::string_view text, PixelFormat& format) {
    for (const PixelFormat candidate :
         {PixelFormat::Xrgb8888, PixelFormat::Rgb888, PixelFormat::Rgb565, PixelFormat::Rgb555,
          PixelFormat::Pal8}) {
        if (text == PixelFormatName(candidate)) {
            format = candidate;
            return true;
        }
    }
    return false;
}

// `text` broken at spaces into lines of at most `width` characters, the first of which already
// holds `start` characters; the others are indented to line up with it.
std::string Wrapped(std::string_view text, size_t start, size_t width) {
    constexpr size_t Indent = 21;
    std::string out;
    size_t column = start;
    while (!text.empty()) {
        const size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        if (column + word.size() + 1 > width && column > Indent) {
            out += "\n" + std::string(Indent, ' ');
            column = Indent;
        } else if (!out.empty()) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    }
    return out;
}

} // namespace

std::string_view PixelFormatName(PixelFormat format) {
    switch (format) {
    case PixelFormat::Xrgb8888:
        return "xrgb8888";
    case PixelFormat::Rgb888:
        return "rgb888";
    case PixelFormat::Rgb565:
        return "rgb565";
    case PixelFormat::Rgb555:
        return "rgb555";
    case PixelFormat::Pal8:
        break;
    }
    return "pal8";
}

int64_t RunFrameCount(const RenderOptions& options, int64_t audioFrames, int32_t sampleRate) {
    if (options.Frames) {
        return *options.Frames;
    }
    if (options.Seconds) {
        // The tolerance keeps a product such as 0.7 × 10 from falling just short of 7.
        return static_cast<int64_t>(std::floor(*options.Seconds * options.Fps.PerSecond() + 1e-9));
    }
    int64_t frames = 0;
    while (frames < MaxRunFrames(options.Fps) &&
           FrameTick(frames + 1, options.Fps) * sampleRate / 1000 < audioFrames) {
        ++frames;
    }
    return frames;
}

bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error) {
    using Setter = std::function<bool(std::string_view)>;
    const auto text = [](std::string& target) -> Setter {
        return [&target](std::string_view v) {
            target = v;
            return !v.empty();
        };
    };
    struct Valued {
        std::string_view Name;
        Setter Set;
        std::string_view Expected;
    };
    const Valued valued[] = {
        {"--audio", text(options.AudioPath), "a file"},
        {"--wav", text(options.AudioPath), "a file"},
        {"--fps", [&](std::string_view v) { return ParseFrameRate(v, options.Fps); },
         "frames per second from 1 to 100000, such as 60, 29.97 or 30000/1001"},
        {"--frames",
         [&](std::string_view v) {
             int64_t frames = 0;
             return ParseNumber(v, frames) && frames >= 0 && (options.Frames = frames, true);
         },
         "a whole number, 0 or more"},
        {"--seconds",
         [&](std::string_view v) {
             double seconds = 0;
             // A length past the millisecond counter is refused below, with its reason.
             return ParseNumber(v, seconds) && std::isfinite(seconds) && seconds >= 0 &&
                    (options.Seconds = seconds, true);
         },
         "a number of seconds, 0 or more"},
        {"--seed", [&](std::string_view v) { return ParseNumber(v, options.Seed); },
         "a whole number from 0 to 4294967295"},
        {"--settings", text(options.SettingsPath), "a file"},
        {"--format", [&](std::string_view v) { return ParseFormat(v, options.Format); },
         "one of xrgb8888, rgb888, rgb565, rgb555, pal8"},
        {"--threads",
         [&](std::string_view v) {
             return ParseNumber(v, options.Threads) && options.Threads >= 1 &&
                    options.Threads <= MaxThreads;
         },
         "a whole number from 1 to 64"},
        {"--out", text(options.OutDir), "a directory"},
        {"--every",
         [&](std::string_view v) { return ParseNumber(v, options.Every) && options.Every >= 1; },
         "a whole number, 1 or more"},
        {"--gif", text(options.GifPath), "a file"},
        {"--video",
         [&](std::string_view v) {
             options.VideoPath = v;
             return !VideoContainerOf(v).empty();
         },
         "a file ending in .mp4, .mkv or .webm"},
        {"--video-scale",
         [&](std::string_view v) {
             return ParseNumber(v, options.VideoScale) && options.VideoScale >= 1 &&
                    options.VideoScale <= MaxVideoScale;
         },
         "a whole number from 1 to 8"},
        {"--sheet", text(options.SheetPath), "a file"},
        {"--trace", text(options.TracePath), "a file"},
        {"--explain-settings", text(options.ExplainPath), "a file"},
    };

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            continue;
        }
        if (arg == "--quiet" || arg == "-q") {
            options.Quiet = true;
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const Valued* option = nullptr;
        for (const Valued& candidate : valued) {
            if (candidate.Name == name) {
                option = &candidate;
            }
        }
        if (option == nullptr) {
            error = "unknown option " + std::string(arg);
            return false;
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            error = std::string(name) + " needs a value: " + std::string(option->Expected);
            return false;
        }
        if (!option->Set(value)) {
            error = std::string(name) + " '" + std::string(value) + "' is not valid: expected " +
                    std::string(option->Expected);
            return false;
        }
    }

    if (!options.ExplainPath.empty()) {
        for (const OutputOption& output : OutputOptions) {
            if (!(options.*output.Path).empty()) {
                error = "--explain-settings only explains the file and writes nothing else: give " +
                        std::string(output.Name) + " in a run of its own";
                return false;
            }
        }
    }
    if (options.Frames && options.Seconds) {
        error = "--frames and --seconds cannot be given together";
        return false;
    }
    const int64_t limit = MaxRunFrames(options.Fps);
    if ((options.Frames && *options.Frames > limit) ||
        (options.Seconds &&
         std::floor(*options.Seconds * options.Fps.PerSecond()) > double(limit))) {
        error = "the run is too long: its ticks would not fit the 32-bit millisecond counter";
        return false;
    }
    return true;
}

std::string RunOutputNames(std::string_view lastJoin) {
    std::vector<std::string_view> names;
    for (const OutputOption& output : OutputOptions) {
        if (output.FromRun) {
            names.push_back(output.Name);
        }
    }
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? lastJoin : ", ");
        text += names[i];
    }
    return text;
}

std::string RenderHelpText() {
    return R"(Usage: glowmote-render [options]

Runs the gLoWmoTE particle fountain, with the plug-in's own fountain and drawing code, on a
400 by 300 software surface, and writes what it shows. The same options give the same bytes.

Input
  --audio FILE       music to follow (also --wav FILE); default: the built-in tune of vishost.
                     Read: )" +
           Wrapped(RenderAudioFormats(), 27, 100) + R"(.
                     Samples become 16-bit; frame k reads channel 0's sample at
                     floor(tick_k x rate / 1000), as its high byte; past the end of the audio the
                     level is 0. A file with no samples is an error; one that ends early is
                     rendered as far as it goes, with a warning.
  --settings FILE    a glowmote.txt to read, with the plug-in's parser; default: the first
                     glowmote/glowmote.txt in $XDG_DATA_HOME (~/.local/share), then in
                     $XDG_DATA_DIRS (/usr/local/share:/usr/share), else the initial values
                     (data/glowmote.txt in the source tree holds them, with remarks)
  --seed N           seed of the fountain's random generator (default 1)

Time
  --fps F            frames per second, 1 to 100000 (default 60), whole or fractional: 29.97 or
                     30000/1001; frame k (from 1) has the tick floor(k x 1000 / F) ms after the
                     start at tick 0
  --frames N         number of frames
  --seconds S        S x F frames, rounded down
                     (default: every frame whose tick still falls inside the audio)

Drawing
  --format FORMAT    pixel format of the drawing surface and the sprite sheet's pattern surface:
                     xrgb8888 (default), rgb888, rgb565, rgb555 or pal8.
                     pal8 uses a fixed palette in place of the system palette: entries 0 to 215
                     are the 6x6x6 colour cube of levels 0, 51, 102, 153, 204, 255 (entry
                     36r + 6g + b, so 0 is black), entries 216 to 255 forty greys
                     round(255 k / 41), k = 1 to 40.
  --threads N        draws N frames at once on N threads, 1 to 64, while the next frames are
                     worked out; the same bytes for every N. Default: the count that measured
                     fastest for the processors the process may run on (its affinity mask and
                     CPU quota): one per processor up to 4, then one fewer, at most 5. A larger
                     N starts only the default. Where the thread that works the frames out
                     draws faster alone (a machine busy with other work), it draws them, until
                     it is timed against the threads again. pal8 and the Windows build draw on
                     one thread.

Output (at least one of )" +
           RunOutputNames(", ") +
           R"()
  Each file is written under a temporary name beside it and takes its own name only when the
  whole run is complete: a run that fails or is stopped (Ctrl-C: exit status 130, SIGTERM: 143)
  leaves earlier files of those names as they were. No output may be one of the inputs.
  --video FILE       a video of every frame with the music: FILE.mp4 or FILE.mkv (H.264 and
                     AAC) or FILE.webm (VP9 and Opus); the sound is cut to the frames' length
  --video-scale N    zooms the video's pictures N times, 1 to 8 (default 1), with sharp pixels:
                     3 makes 1200 by 900
  --out DIR          writes frames as DIR/frame-NNNNN.png (8-bit RGB, each surface channel
                     expanded to 8 bits with no bit replication), taken at the present, before
                     the clear; DIR is made if missing. At the end the new frames replace those
                     of an earlier run in DIR, and its other frame-NNNNN.png files are removed
                     (nothing else in DIR is touched)
  --every K          only every K-th frame (frames K, 2K, 3K, ...) for --out and --gif
  --gif FILE         an animated GIF of the run, for previews; it keeps real time (a picture
                     lasts at least 2/100 s, so at more than 50 frames per second some frames are
                     left out of it). Long runs make large GIFs: give --every or use --video
  --trace FILE       one JSON line per frame (FILE - writes to standard output): frame, tick,
                     frame_time, level_sample (null in the frames that latch the level and read
                     no sample), live, drift, drift_rate, current and target (red, green, blue);
                     numbers read back exactly, and values beyond a double's range are written
                     NaN, Infinity or -Infinity
  --sheet FILE       writes the sprite sheet as the 60 by 60 24-bit BMP the plug-in carries;
                     alone, it runs no fountain
  --explain-settings FILE
                     prints what each of the seven lines of a settings file gives, with warnings
                     for values that make the fountain misbehave or that are not read as they
                     look, and exits: 0 when every line is clean, 3 when any line has a warning,
                     1 when the file cannot be read; it writes no other output

Other
  --quiet            no progress line on stderr (shown only for runs of more than 2 seconds)
  --help             this text
)";
}
