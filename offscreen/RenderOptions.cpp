// glowmote-render's options: parsing, checking and the help text.

#include "offscreen/RenderOptions.h"

#include "offscreen/SoftwareCanvas.h"
#include "offscreen/VideoClip.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace {

// What this build reads, for the help.
const char* RenderAudioFormats() {
#ifdef GLOWMOTE_RENDER_FFMPEG
    // No full stop at the end: RenderHelpText adds one after the wrapped list. The space closing
    // the first literal keeps "Opus," and "M4A/AAC" apart, and gives Wrapped a place to break.
    return "any audio FFmpeg reads: WAV (any sample format), FLAC, MP3, Ogg Vorbis, Opus, "
           "M4A/AAC, AIFF, WMA, the sound track of a video and more";
#else
    return "WAV only: 8, 16, 24 or 32-bit integer PCM, 32 or 64-bit float (this build has no "
           "FFmpeg)";
#endif
}

// "--video-scale" repeats this bound as plain text in its Expected string and in the help, so the
// three change together.
constexpr int32_t MaxVideoScale = 8;
// The highest value "--threads" accepts; its Expected string and the help spell out 64 as well.
constexpr int32_t MaxThreads = 64;

// Reads the whole of `text` as one number, or fails. from_chars takes no leading space or plus
// sign and reports a value that Number cannot hold, so callers need range checks only for limits
// tighter than the type's. On "12x" it returns false, yet `value` already holds 12: a caller that
// must keep its old value on failure has to parse into a local first.
template <class Number> bool ParseNumber(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    return failure == std::errc{} && stop == end && !text.empty();
}

// Compares against PixelFormatName, so the spelling accepted here and the one printed elsewhere
// cannot drift apart. A new format has to be added to this list as well as to that switch.
// `format` is left alone when nothing matches.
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
    // The column where the help's descriptions begin; it has to match the spaces typed into the
    // raw text of RenderHelpText.
    constexpr size_t Indent = 21;
    std::string out;
    size_t column = start;
    while (!text.empty()) {
        const size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // The 1 stands for the space before the word: at column 90 with a width of 100, a word of
        // 9 letters still fits and one of 10 goes to the next line. The second test prevents a
        // break while the line holds nothing past the indent, which would leave a blank line. A
        // word longer than the width is put out whole.
        if (column + word.size() + 1 > width && column > Indent) {
            out += "\n" + std::string(Indent, ' ');
            column = Indent;
        } else if (!out.empty()) {
            // No space goes before the very first word, as the caller's own text precedes it, nor
            // after a break, where the indent already separates.
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        // Without a space left, the word just added was the last; substr(npos + 1) would wrap
        // round to 0 and start the same text again, so this case is handled apart.
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    }
    return out;
}

// The names are matched exactly, case included, and `fit` keeps its value when neither matches.
bool ParseFit(std::string_view text, VideoFit& fit) {
    if (text == "whole" || text == "fill") {
        fit = text == "whole" ? VideoFit::Whole : VideoFit::Fill;
        return true;
    }
    return false;
}

bool ParseQuality(std::string_view text, VideoQuality& quality) {
    const std::pair<std::string_view, VideoQuality> names[] = {{"high", VideoQuality::High},
                                                               {"standard", VideoQuality::Standard},
                                                               {"small", VideoQuality::Small}};
    for (const auto& [name, value] : names) {
        if (text == name) {
            quality = value;
            return true;
        }
    }
    return false;
}

// "#rrggbb", or anything else as a picture's path (read before the run).
bool ParseBackground(std::string_view text, RenderOptions& options) {
    // Both fields are set afresh, so with "--background" given twice the last one counts: a
    // picture after a colour leaves no colour behind.
    options.Background = text;
    options.BackgroundColour.reset();
    if (text.empty()) {
        return false;
    }
    // The first character alone decides between colour and picture. A picture whose name begins
    // with '#' can still be given with a directory before it, as "./#1.png".
    if (text.front() != '#') {
        return true;
    }
    uint32_t colour = 0;
    const std::string_view hex = text.substr(1);
    const auto [stop, failure] = std::from_chars(hex.data(), hex.data() + hex.size(), colour, 16);
    // The size is tested first, so front() is not reached for a lone "#". Six digits are required,
    // which rules out short forms: "#ff8000" gives 0xff8000, while "#f80" is refused, as is
    // "#ff80zz", where from_chars stops early.
    if (hex.size() != 6 || failure != std::errc{} || stop != hex.data() + hex.size() ||
        hex.front() == '+' || hex.front() == '-') {
        return false;
    }
    options.BackgroundColour = colour;
    return true;
}

// "8000000", "8000k" or "8M" bits per second, from 10k to 1000M.
bool ParseBitrate(std::string_view text, int64_t& bitsPerSecond) {
    int64_t unit = 1;
    // The suffix is cut off before the digits are parsed, as ParseNumber refuses anything after
    // the number. Kilo may be written in either case, mega only as a capital M.
    if (!text.empty() && (text.back() == 'k' || text.back() == 'K')) {
        unit = 1000;
        text.remove_suffix(1);
    } else if (!text.empty() && text.back() == 'M') {
        unit = 1000000;
        text.remove_suffix(1);
    }
    int64_t value = 0;
    // Dividing the limit instead of multiplying the value keeps the later product from
    // overflowing: with M the bound is 1000, so "1000M" passes and "1001M" does not. Fractions
    // such as "2.5M" fail in ParseNumber; "2500k" says the same.
    if (!ParseNumber(text, value) || value <= 0 || value > int64_t{1000000000} / unit) {
        return false;
    }
    bitsPerSecond = value * unit;
    // The lower bound is checked on the product, so "9k" and "9999" are both refused.
    // `bitsPerSecond` has been written by then, even when the answer is false.
    return bitsPerSecond >= 10000;
}

} // namespace

// The one place where a format gets its name; ParseFormat reads the names back through it.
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
        // Leaves the switch for the return below it, so that the function ends in a return for
        // whatever value it is given.
        break;
    }
    return "pal8";
}

// Frames count from 1, so a run without "--start" begins at 1 and not at 0. RunFrameCount begins
// its count at the same frame.
int64_t ClipStartFrame(const RenderOptions& options) {
    return options.Start ? ClipFirstFrame(*options.Start, options.Fps) : 1;
}

// `frames` is the length of the run. Half of it is the most that one fade may take, so the fade in
// and the fade out cannot overlap: where the fade asks for 120 frames and the run has 90, each
// gets 45. A run of one frame gets none.
int64_t ClipFadeFrames(const RenderOptions& options, int64_t frames) {
    return std::min(FramesIn(options.Fade, options.Fps), frames / 2);
}

// A VideoWidth of 0 means that "--video-size" was not given. Then the frame is the canvas times
// the scale, so 400 by 300 at scale 3 asks for 1200 by 900; otherwise the scale plays no part, and
// ParseRenderOptions refuses the two options together.
VideoLayoutRequest VideoFrameRequest(const RenderOptions& options) {
    VideoLayoutRequest request;
    request.Fit = options.Fit;
    if (options.VideoWidth == 0) {
        // The default shape: the fountain alone, zoomed, as it has always been.
        request.Width = CanvasWidth * options.VideoScale;
        request.Height = CanvasHeight * options.VideoScale;
    } else {
        request.Width = options.VideoWidth;
        request.Height = options.VideoHeight;
    }
    return request;
}

// The length comes from the first of these that is present: duration, frames, seconds, then the
// audio. ParseRenderOptions lets at most one of the first three through, so the order matters only
// for options filled in another way. `audioFrames` and `sampleRate` are used only in the last
// case.
int64_t RunFrameCount(const RenderOptions& options, int64_t audioFrames, int32_t sampleRate) {
    if (options.Duration) {
        return FramesIn(*options.Duration, options.Fps);
    }
    if (options.Frames) {
        return *options.Frames;
    }
    if (options.Seconds) {
        // The tolerance keeps a product such as 0.7 × 10 from falling just short of 7.
        return static_cast<int64_t>(std::floor(*options.Seconds * options.Fps.PerSecond() + 1e-9));
    }
    // Every frame from the first of the run whose tick still falls inside the audio.
    const int64_t first = ClipStartFrame(options);
    // At 44100 samples per second and 60 frames per second, one second of audio gives 59 frames:
    // frame 59 has tick 983 and reads sample 43350, while frame 60 has tick 1000 and would read
    // sample 44100, one past the end. A clip that starts beyond the audio gets 0 frames.
    int64_t frames = 0;
    // The first condition ends the loop at the last frame whose tick fits the counter, however
    // long the audio is. The product is formed before the division, so that the sample position is
    // rounded down once.
    while (first + frames <= MaxRunFrames(options.Fps) &&
           FrameTick(first + frames, options.Fps) * sampleRate / 1000 < audioFrames) {
        ++frames;
    }
    return frames;
}

// Reads the arguments in order through a table of setters, then checks the combinations, which
// needs all of them read. A repeated option takes its last value. On false, `error` holds one line
// for the user and `options` may be partly filled, since several setters store a value before
// judging it.
bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error) {
    using Setter = std::function<bool(std::string_view)>;
    const std::string videoSizeExpected =
        "WxH with even sides up to 3840 (such as 1920x1080) or one of " +
        std::string(VideoSizeNames());
    // Makes the setter for an option that is stored as plain text and must not be empty. It keeps
    // a reference to the field, so it may be used only while `options` lives; the table goes away
    // when this call returns.
    const auto text = [](std::string& target) -> Setter {
        return [&target](std::string_view v) {
            target = v;
            return !v.empty();
        };
    };
    // Expected completes both messages below, "needs a value: ..." and "... is not valid: expected
    // ...", so it is worded as a noun phrase. It is a std::string because the text for
    // "--video-size" is put together at run time.
    struct Valued {
        std::string_view Name;
        Setter Set;
        std::string Expected;
    };
    const Valued valued[] = {
        {"--audio", text(options.AudioPath), "a file"},
        {"--wav", text(options.AudioPath), "a file"},
        {"--fps", [&](std::string_view v) { return ParseFrameRate(v, options.Fps); },
         "frames per second from 1 to 100000, such as 60, 29.97 or 30000/1001"},
        {"--frames",
         [&](std::string_view v) {
             // Parsed into a local, so options.Frames gets a value only when the number is good.
             // The comma expression stores it and yields true. A stored 0 differs from an absent
             // value: "--frames 0" asks for no frames, while leaving it out lets the audio decide
             // in RunFrameCount.
             int64_t frames = 0;
             return ParseNumber(v, frames) && frames >= 0 && (options.Frames = frames, true);
         },
         "a whole number, 0 or more"},
        {"--seconds",
         [&](std::string_view v) {
             // from_chars also reads "inf" and "nan" into a double, hence the isfinite test before
             // the value is stored.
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
             // The ending is checked here, before any drawing. The path is stored first, so the
             // check below on the container's clock can work from options.VideoPath.
             options.VideoPath = v;
             return !VideoContainerOf(v).empty();
         },
         "a file ending in .mp4, .mkv or .webm"},
        {"--video-scale",
         [&](std::string_view v) {
             // Remembers that the option was written at all: its value may equal the default of 1,
             // and "--video-scale 1" beside "--video-size" must be refused like any other scale.
             options.VideoScaleGiven = true;
             return ParseNumber(v, options.VideoScale) && options.VideoScale >= 1 &&
                    options.VideoScale <= MaxVideoScale;
         },
         "a whole number from 1 to 8"},
        {"--video-size",
         [&](std::string_view v) {
             return ParseVideoSize(v, options.VideoWidth, options.VideoHeight);
         },
         videoSizeExpected},
        {"--video-fit", [&](std::string_view v) { return ParseFit(v, options.Fit); },
         "whole or fill"},
        {"--background", [&](std::string_view v) { return ParseBackground(v, options); },
         "a colour #rrggbb or a PNG or JPEG picture"},
        {"--start",
         [&](std::string_view v) {
             // The optional keeps "no start given" apart from a start of 0; ClipStartFrame and the
             // length check below both ask whether it holds a value.
             double seconds = 0;
             return ParseClipTime(v, seconds) && (options.Start = seconds, true);
         },
         "a time, 0 or more: seconds (75.5) or m:ss.ms (1:15.5)"},
        {"--duration",
         [&](std::string_view v) {
             // Unlike a start, a duration of 0 is refused.
             double seconds = 0;
             return ParseClipTime(v, seconds) && seconds > 0 && (options.Duration = seconds, true);
         },
         "a time above 0: seconds (15) or m:ss.ms (0:15)"},
        {"--fade",
         [&](std::string_view v) {
             // The range is in seconds and does not depend on the length of the run;
             // ClipFadeFrames cuts a fade that is too long for it.
             return ParseNumber(v, options.Fade) && std::isfinite(options.Fade) &&
                    options.Fade >= 0 && options.Fade <= 60;
         },
         "seconds from 0 to 60"},
        {"--title", [&](std::string_view v) { return options.Title = std::string(v), true; },
         "a text"},
        {"--artist", [&](std::string_view v) { return options.Artist = std::string(v), true; },
         "a text"},
        {"--cover", text(options.CoverPath), "a PNG or JPEG picture"},
        {"--font", text(options.FontPath), "a font file (TrueType, OpenType)"},
        {"--quality", [&](std::string_view v) { return ParseQuality(v, options.Quality); },
         "high, standard or small"},
        {"--video-bitrate",
         [&](std::string_view v) { return ParseBitrate(v, options.VideoBitrate); },
         "bits per second from 10k to 1000M, such as 8M, 2500k or 4000000"},
        {"--sheet", text(options.SheetPath), "a file"},
        {"--trace", text(options.TracePath), "a file"},
        {"--explain-settings", text(options.ExplainPath), "a file"},
    };

    // Goes by index because an option may take the argument after it as its value and must then
    // step past it.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Reading goes on after this, so a bad option or a forbidden combination still makes the
        // call fail although help was asked for.
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            continue;
        }
        // The options without a value are compared whole, so "--quiet=1" does not match here and
        // ends as an unknown option.
        if (arg == "--quiet" || arg == "-q") {
            options.Quiet = true;
            continue;
        }
        if (arg == "--no-text" || arg == "--no-cover") {
            (arg == "--no-text" ? options.NoText : options.NoCover) = true;
            continue;
        }
        // Splits at the first '=' only: "--title=a=b" gives the title "a=b". Without one, `equals`
        // is npos and the name is the whole argument.
        const size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const Valued* option = nullptr;
        for (const Valued& candidate : valued) {
            if (candidate.Name == name) {
                option = &candidate;
            }
        }
        // An argument that does not begin with a dash ends here too, as there are no positional
        // ones.
        if (option == nullptr) {
            error = "unknown option " + std::string(arg);
            return false;
        }
        std::string_view value;
        // The form with '=' can pass an empty value: "--title=" sets an empty title, while an
        // option made with `text` refuses it.
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is the value whatever it looks like, which lets "--trace -" name
            // standard output. Stepping `i` keeps it from being read again as an option.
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

    // Goes through OutputOptions, so an output added to that table is covered without a change
    // here. ExplainPath itself has to stay out of the table, or the option would always refuse
    // itself. Output.Path is a pointer to a member of the options, read through `options`.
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
    // Runs after the check above, so at most one of frames and seconds is present here and the
    // message can name the right one.
    if (options.Duration && (options.Frames || options.Seconds)) {
        error = std::string("--duration and ") + (options.Frames ? "--frames" : "--seconds") +
                " cannot be given together: both say how long the run is";
        return false;
    }
    // These options have no effect without a video, so they are refused instead of being ignored.
    // The chain that picks the name follows the order of the conditions, and its last branch can
    // only be the bit rate; a condition added here needs a branch there. "--fade 0" passes, being
    // the same as no fade.
    if (options.VideoPath.empty() && (options.VideoWidth != 0 || !options.Background.empty() ||
                                      options.Fade > 0 || options.VideoBitrate != 0)) {
        error = std::string(options.VideoWidth != 0       ? "--video-size"
                            : !options.Background.empty() ? "--background"
                            : options.Fade > 0            ? "--fade"
                                                          : "--video-bitrate") +
                " shapes the video: give --video FILE";
        return false;
    }
    if (options.VideoScaleGiven && options.VideoWidth != 0) {
        error = "--video-scale and --video-size cannot be given together: --video-size sets the "
                "frame, --video-fit how the fountain fills it";
        return false;
    }
    const std::string_view container = VideoContainerOf(options.VideoPath);
    // Compares the fraction by multiplying, with no rounding: 1000 frames per second passes, 1001
    // does not, and neither does 2001/2.
    if ((container == "mkv" || container == "webm") &&
        options.Fps.Numerator > 1000 * options.Fps.Denominator) {
        error = "--fps above 1000 cannot be written in ." + std::string(container) +
                ": its clock counts milliseconds; write .mp4";
        return false;
    }
    const int64_t limit = MaxRunFrames(options.Fps);
    // The frames before the clip count towards the limit too, because the fountain runs from the
    // song's start and the ticks are those of the song.
    const double first = options.Start ? std::ceil(*options.Start * options.Fps.PerSecond()) : 0;
    // Worked in double on purpose: "--frames" may be close to the largest 64-bit number and
    // "--seconds" far beyond it, where integer sums would overflow. Lengths refused here never
    // reach RunFrameCount, which converts them to int64_t. The last call, with 0, catches a start
    // that is past the limit by itself.
    const auto tooLong = [&](double frames) { return first + frames > double(limit); };
    if ((options.Frames && tooLong(double(*options.Frames))) ||
        (options.Seconds && tooLong(std::floor(*options.Seconds * options.Fps.PerSecond()))) ||
        (options.Duration && tooLong(std::floor(*options.Duration * options.Fps.PerSecond()))) ||
        tooLong(0)) {
        error = "the run is too long: its ticks would not fit the 32-bit millisecond counter";
        return false;
    }
    return true;
}

// Lists the outputs marked FromRun, in the table's order, with `lastJoin` before the last name:
// three names and " or " give "a, b or c".
std::string RunOutputNames(std::string_view lastJoin) {
    std::vector<std::string_view> names;
    for (const OutputOption& output : OutputOptions) {
        if (output.FromRun) {
            names.push_back(output.Name);
        }
    }
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // The first name is tested before the last, so a single name gets no join in front of it.
        // An empty list gives an empty text.
        text += (i == 0 ? "" : i + 1 == names.size() ? lastJoin : ", ");
        text += names[i];
    }
    return text;
}

// Joins raw text with the two parts worked out at run time, the audio formats of this build and
// the names of the outputs. The 27 handed to Wrapped is the column reached after "Read: ", 21
// spaces and 6 characters, so a change to that line needs a new number. Defaults and ranges are
// typed out here and have to follow the code by hand.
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
  --start TIME       a clip from TIME into the song (seconds, 75.5, or m:ss.ms, 1:15.5) for
                     every output: the sound from there, and the frames the whole run has there,
                     byte for byte (the fountain runs from the song's start, drawing nothing,
                     up to TIME); PNG frames keep the song's frame numbers
  --duration TIME    the clip's length (default: to the end of the music)

Drawing
  --format FORMAT    pixel format of the drawing surface and the sprite sheet's pattern surface:
                     xrgb8888 (default), rgb888, rgb565, rgb555 or pal8.
                     pal8 uses a fixed palette in place of the system palette: entries 0 to 215
                     are the 6x6x6 colour cube of levels 0, 51, 102, 153, 204, 255 (entry
                     36r + 6g + b, so 0 is black), entries 216 to 255 forty greys
                     round(255 k / 41), k = 1 to 40.
  --threads N        draws N frames at once on N threads, 1 to 64, while the next frames are
                     worked out (default: one per core, at most 4); the same bytes for every
                     N. pal8 and the Windows build draw on one thread.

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
  --video-size SIZE  the video's frame: WxH (even sides up to 3840) or 1080p (1920x1080), 720p
                     (1280x720), 4k (3840x2160), vertical (1080x1920), square (1080x1080); the
                     fountain is never stretched, and beside or below it, where the frame has
                     room, the panel of the title and cover
  --video-fit FIT    whole (default: the largest whole scale that fits, sharp pixels) or fill
                     (the largest scale that fits: the next whole scale up, area-averaged down)
  --background BG    around the fountain: black (default), a colour #rrggbb, or a PNG or JPEG
                     picture, scaled to cover the frame, centred and darkened; the fountain is
                     added onto it
  --title TEXT       the panel's title (default: the music's title tag, else its file's name)
  --artist TEXT      the panel's artist (default: the music's artist tag); the album tag comes
                     below where there is room
  --cover FILE       the panel's cover picture, PNG or JPEG (default: the picture the music file
                     holds: MP3, FLAC, M4A, Ogg)
  --no-text          no title, artist or album
  --no-cover         no cover picture
  --font FILE        the font of the text (default: DejaVu Sans; characters it lacks come from
                     the other fonts installed, and one that no font has is named in a warning)
  --fade S           fades the video's picture and sound in and out over S seconds at its ends
  --quality Q        high, standard (default) or small: H.264 at CRF 14, 18 or 23 with AAC at
                     256, 192 or 128 kbit/s; VP9 at CRF 24, 30 or 36 with Opus at the same
  --video-bitrate R  a target bit rate for the pictures in place of the quality's CRF: 8M,
                     2500k or 4000000 (bits per second)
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
