// glowmote-render's options: the one table, and the parser that goes by it.

#include "tools/render/command/RenderOptions.h"

#include "tools/render/command/OptionValues.h"

#include "offscreen/SoftwareCanvas.h"
#include "offscreen/VideoClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace {

// What this build reads, for the help and the completion.
#ifdef GLOWMOTE_RENDER_FFMPEG
constexpr std::string_view AudioFormats =
    "any audio FFmpeg reads: WAV (any sample format), FLAC, MP3, Ogg Vorbis, Opus, M4A/AAC, AIFF, "
    "WMA, the sound track of a video and more";
// Extensions without dots, separated by single spaces, for the --audio row. Store compares a value
// with such a list only for rows that have an output kind, so an audio file with another extension
// is still accepted here.
constexpr std::string_view AudioExtensions =
    "wav flac mp3 ogg oga opus m4a aac aif aiff wma mka mp4 mkv webm mov";
#else
constexpr std::string_view AudioFormats =
    "WAV only: 8, 16, 24 or 32-bit integer PCM, 32 or 64-bit float (this build has no FFmpeg)";
constexpr std::string_view AudioExtensions = "wav";
#endif
#ifdef GLOWMOTE_RENDER_GIF
// Goes into the Writes field of the --gif row: empty when GIF support is compiled in, else the
// words for what this build lacks. VideoBuilt does the same for --video.
constexpr std::string_view GifBuilt = "";
#else
constexpr std::string_view GifBuilt = "GIF files";
#endif
#ifdef GLOWMOTE_RENDER_FFMPEG
constexpr std::string_view VideoBuilt = "";
#else
constexpr std::string_view VideoBuilt = "videos";
#endif

// StoreFit takes index 0 as Whole and the other as Fill, so the order matters.
constexpr std::string_view FitNames[] = {"whole", "fill"};
// StoreQuality casts the index of the chosen name straight to VideoQuality, so this order must
// stay that of the enumerators.
constexpr std::string_view QualityNames[] = {"high", "standard", "small"};
constexpr std::string_view VideoSizeNameList[] = {"1080p", "720p", "4k", "vertical", "square"};
// The names of the layout's sizes, as a list of names for the completion.
static_assert([] {
    // The lengths are compared first, and the loop runs only while they agree, so the index stays
    // inside both lists. A size added to one list alone, or in another order, stops the build.
    bool same = std::size(VideoSizeNameList) == std::size(NamedVideoSizes);
    for (size_t i = 0; same && i < std::size(NamedVideoSizes); ++i) {
        same = VideoSizeNameList[i] == NamedVideoSizes[i].Name;
    }
    return same;
}());

// Runs parallel to FormatNames: StoreFormat goes from a name's index to the format here, and
// PixelFormatName goes back. A new format needs an entry at the same place in both, since no check
// compares them.
constexpr PixelFormat Formats[] = {PixelFormat::Xrgb8888, PixelFormat::Rgb888, PixelFormat::Rgb565,
                                   PixelFormat::Rgb555, PixelFormat::Pal8};
constexpr std::string_view FormatNames[] = {"xrgb8888", "rgb888", "rgb565", "rgb555", "pal8"};

// The limits below are written out again in the Expected and Help texts of --video-scale and
// --threads. Change those texts together with the numbers.
constexpr int64_t MaxVideoScale = 8;
constexpr int64_t MaxThreads = 64;

// `text` broken at spaces into lines of at most `width` characters, the first of which already
// holds `start` characters; the others start at the options' description column.
std::string Wrapped(std::string_view text, size_t start, size_t width) {
    // This column is only counted, not written: a break adds a bare newline, as the help texts in
    // Table have it, and no spaces.
    constexpr size_t Indent = 21;
    std::string out;
    size_t column = start;
    while (!text.empty()) {
        const size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // The 1 stands for the space before the word. At width 100, a five-letter word after
        // column 94 still fits exactly, while after column 95 it moves to the next line. The
        // second test keeps a word longer than a whole line from causing a break on a line that is
        // still empty.
        if (column + word.size() + 1 > width && column > Indent) {
            out += "\n";
            column = Indent;
        } else if (!out.empty()) {
            // No space goes before the first word, because the caller's own text already leads up
            // to it.
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    }
    return out;
}

// A function and not a literal, because the list of formats depends on the build and is wrapped
// when the help is asked for. The 27 is the description column, 21, plus the six characters of
// "Read: " that already stand on that line.
std::string AudioHelp() {
    return "music to follow (also --wav FILE); default: the built-in tune of vishost.\nRead: " +
           Wrapped(AudioFormats, 27, 100) +
           ".\n"
           "Samples become 16-bit; frame k reads channel 0's sample at\n"
           "floor(tick_k x rate / 1000), as its high byte; past the end of the audio the\n"
           "level is 0. A file with no samples is an error; one that ends early is\n"
           "rendered as far as it goes, with a warning.";
}

// Stores a whole number from Least to Most in Member.
template <auto Member, int64_t Least, int64_t Most>
bool StoreWhole(std::string_view value, RenderOptions& options) {
    // Parsed into a local first, so a refused value leaves the member as it was.
    int64_t number = 0;
    if (!ParseWholeNumber(value, Least, Most, number)) {
        return false;
    }
    // The cast narrows without a check. Least and Most must therefore lie within the range of the
    // member's type, as 0 to UINT32_MAX does for the seed.
    options.*Member = static_cast<std::remove_reference_t<decltype(options.*Member)>>(number);
    return true;
}

bool StoreFps(std::string_view value, RenderOptions& options) {
    return ParseFrameRate(value, options.Fps);
}

bool StoreFrames(std::string_view value, RenderOptions& options) {
    int64_t frames = 0;
    // The comma expression assigns only after the check has passed, and then yields true. Several
    // functions below use the same form. A refused value thus leaves Frames unset, which
    // RunFrameCount tells apart from a given 0.
    return ParseWholeNumber(value, 0, INT64_MAX, frames) && (options.Frames = frames, true);
}

// Only the number itself is checked here. How many frames it makes depends on --fps, which may
// come later in the arguments, so ParseRenderOptions tests the length at the end.
bool StoreSeconds(std::string_view value, RenderOptions& options) {
    double seconds = 0;
    // A length past the millisecond counter is refused after the options, with its reason.
    return ParseNonNegativeNumber(value, seconds) && (options.Seconds = seconds, true);
}

bool StoreFormat(std::string_view value, RenderOptions& options) {
    size_t index = 0;
    return ParseChoice(value, FormatNames, index) && (options.Format = Formats[index], true);
}

// Kept in seconds and not turned into a frame number, because the frame rate may still change
// while later arguments are read.
bool StoreStart(std::string_view value, RenderOptions& options) {
    double seconds = 0;
    return ParseTime(value, seconds) && (options.Start = seconds, true);
}

bool StoreDuration(std::string_view value, RenderOptions& options) {
    double seconds = 0;
    // A duration of 0 is refused, unlike 0 for --frames or --seconds.
    return ParseTime(value, seconds) && seconds > 0 && (options.Duration = seconds, true);
}

bool StoreVideoScale(std::string_view value, RenderOptions& options) {
    // Records that the option was given. An explicit 1 equals the default, so the value alone
    // could not show a conflict with --video-size.
    options.VideoScaleGiven = true;
    return StoreWhole<&RenderOptions::VideoScale, 1, MaxVideoScale>(value, options);
}

// A name, or WxH with even sides (yuv420p halves both) up to MaxVideoSide.
bool StoreVideoSize(std::string_view value, RenderOptions& options) {
    // The names are tried first and must match exactly, in lower case; anything else has to parse
    // as WxH.
    for (const NamedVideoSize& size : NamedVideoSizes) {
        if (value == size.Name) {
            options.VideoWidth = size.Width;
            options.VideoHeight = size.Height;
            return true;
        }
    }
    int32_t width = 0, height = 0;
    // The sides are parsed into locals, so a refused size such as 1921x1080, with its odd width,
    // leaves the options unchanged.
    if (!ParseSize(value, MaxVideoSide, width, height) || width % 2 != 0 || height % 2 != 0) {
        return false;
    }
    options.VideoWidth = width;
    options.VideoHeight = height;
    return true;
}

bool StoreFit(std::string_view value, RenderOptions& options) {
    size_t index = 0;
    return ParseChoice(value, FitNames, index) &&
           (options.Fit = index == 0 ? VideoFit::Whole : VideoFit::Fill, true);
}

// "#rrggbb" is a colour; anything else a picture's path, read before the run.
bool StoreBackground(std::string_view value, RenderOptions& options) {
    options.Background = value;
    // Forgets the colour of an earlier --background, so that the last one given wins when a
    // picture follows a colour.
    options.BackgroundColour.reset();
    if (value.empty()) {
        return false;
    }
    if (!value.starts_with('#')) {
        return true;
    }
    // A value that starts with # must be a valid colour and is never tried as a file. A picture
    // whose name starts with # can be given as "./#name.png".
    uint32_t colour = 0;
    return ParseColour(value, colour) && (options.BackgroundColour = colour, true);
}

bool StoreFade(std::string_view value, RenderOptions& options) {
    // The number goes straight into options.Fade, and the limit is tested afterwards. A value such
    // as 90 is therefore still in the options after the refusal, and the caller must stop on
    // false, as ParseRenderOptions does.
    return ParseNonNegativeNumber(value, options.Fade) && options.Fade <= 60;
}

bool StoreQuality(std::string_view value, RenderOptions& options) {
    size_t index = 0;
    // The index becomes the enumerator directly, which relies on the order of QualityNames.
    return ParseChoice(value, QualityNames, index) &&
           (options.Quality = static_cast<VideoQuality>(index), true);
}

// "8000000", "8000k" or "8M" bits per second, from 10k to 1000M.
bool StoreBitrate(std::string_view value, RenderOptions& options) {
    int64_t unit = 1;
    // Both cases of k are taken, but only the capital M: a lower-case m is not stripped as a unit.
    if (value.ends_with('k') || value.ends_with('K')) {
        unit = 1000;
        value.remove_suffix(1);
    } else if (value.ends_with('M')) {
        unit = 1000000;
        value.remove_suffix(1);
    }
    int64_t number = 0;
    // The upper limit is divided by the unit before parsing, so the product stays within
    // 1000000000 and cannot overflow. "8M" is checked as 8 against 1000 and gives 8000000. "9k"
    // gives 9000, which is below the lower limit, and is refused.
    if (!ParseWholeNumber(value, 1, int64_t{1000000000} / unit, number) || number * unit < 10000) {
        return false;
    }
    options.VideoBitrate = number * unit;
    return true;
}

bool StoreTitle(std::string_view value, RenderOptions& options) {
    // An empty title is accepted. The options that Store writes through their Text member refuse
    // an empty value.
    options.Title = std::string(value);
    return true;
}

bool StoreArtist(std::string_view value, RenderOptions& options) {
    options.Artist = std::string(value);
    return true;
}

// Each row sets one option, by Switch (no value), by Store (a function that checks and stores) or
// by Text (a string member). A row with an Argument needs Store or Text, because the function
// Store falls back to Text without a test for null. A row with an Output needs Text, since
// HasRunOutput and ParseRenderOptions read the path through it, and so does each option that a
// NeedsOutputs list names. Aliases, Extensions and NeedsOutputs are lists separated by single
// spaces. Expected completes the error messages.
constexpr OptionRow Table[] = {
    {.Name = "--audio",
     .Aliases = "--wav",
     .Argument = "FILE",
     .Group = OptionGroup::Input,
     .Text = &RenderOptions::AudioPath,
     .Expected = "a file",
     .Extensions = AudioExtensions,
     .HelpOf = AudioHelp,
     .NeedsRun = true},
    {.Name = "--settings",
     .Argument = "FILE",
     .Group = OptionGroup::Input,
     .Text = &RenderOptions::SettingsPath,
     .Expected = "a file",
     .Extensions = "txt",
     .Help = "a glowmote.txt to read, with the plug-in's parser; default: the first\n"
             "glowmote/glowmote.txt in $XDG_DATA_HOME (~/.local/share), then in\n"
             "$XDG_DATA_DIRS (/usr/local/share:/usr/share), else the initial values\n"
             "(data/glowmote.txt in the source tree holds them, with remarks)",
     .NeedsRun = true},
    {.Name = "--seed",
     .Argument = "N",
     .Group = OptionGroup::Input,
     .Store = StoreWhole<&RenderOptions::Seed, 0, UINT32_MAX>,
     .Expected = "a whole number from 0 to 4294967295",
     .Help = "seed of the fountain's random generator (default 1)",
     .NeedsRun = true},
    {.Name = "--fps",
     .Argument = "F",
     .Group = OptionGroup::Time,
     .Store = StoreFps,
     .Expected = "frames per second from 1 to 100000, such as 60, 29.97 or 30000/1001",
     .Help = "frames per second, 1 to 100000 (default 60), whole or fractional: 29.97 or\n"
             "30000/1001; frame k (from 1) has the tick floor(k x 1000 / F) ms after the\n"
             "start at tick 0",
     .NeedsRun = true},
    {.Name = "--frames",
     .Argument = "N",
     .Group = OptionGroup::Time,
     .Store = StoreFrames,
     .Expected = "a whole number, 0 or more",
     .Help = "number of frames",
     .NeedsRun = true},
    {.Name = "--seconds",
     .Argument = "S",
     .Group = OptionGroup::Time,
     .Store = StoreSeconds,
     .Expected = "a number of seconds, 0 or more",
     .Help = "S x F frames, rounded down\n"
             "(default: every frame whose tick still falls inside the audio)",
     .NeedsRun = true},
    {.Name = "--start",
     .Argument = "TIME",
     .Group = OptionGroup::Time,
     .Store = StoreStart,
     .Expected = "a time, 0 or more: seconds (75.5) or m:ss.ms (1:15.5)",
     .Help = "a clip from TIME into the song (seconds, 75.5, or m:ss.ms, 1:15.5) for\n"
             "every output: the sound from there, and the frames the whole run has there,\n"
             "byte for byte (the fountain runs from the song's start, drawing nothing,\n"
             "up to TIME); PNG frames keep the song's frame numbers",
     .NeedsRun = true},
    {.Name = "--duration",
     .Argument = "TIME",
     .Group = OptionGroup::Time,
     .Store = StoreDuration,
     .Expected = "a time above 0: seconds (15) or m:ss.ms (0:15)",
     .Help = "the clip's length (default: to the end of the music)",
     .NeedsRun = true},
    {.Name = "--format",
     .Argument = "FORMAT",
     .Group = OptionGroup::Drawing,
     .Store = StoreFormat,
     .Expected = "one of xrgb8888, rgb888, rgb565, rgb555, pal8",
     .Choices = FormatNames,
     .Help = "pixel format of the drawing surface and the sprite sheet's pattern surface:\n"
             "xrgb8888 (default), rgb888, rgb565, rgb555 or pal8.\n"
             "pal8 uses a fixed palette in place of the system palette: entries 0 to 215\n"
             "are the 6x6x6 colour cube of levels 0, 51, 102, 153, 204, 255 (entry\n"
             "36r + 6g + b, so 0 is black), entries 216 to 255 forty greys\n"
             "round(255 k / 41), k = 1 to 40.",
     .NeedsRun = true},
    {.Name = "--threads",
     .Argument = "N",
     .Group = OptionGroup::Drawing,
     .Store = StoreWhole<&RenderOptions::Threads, 1, MaxThreads>,
     .Expected = "a whole number from 1 to 64",
     .Help = "draws N frames at once on N threads, 1 to 64, while the next frames are\n"
             "worked out; the same bytes for every N. Default: the count that measured\n"
             "fastest for the processors the process may run on (its affinity mask and\n"
             "CPU quota): 4 on two processors, one fewer than the processors on three\n"
             "and four, from five about half of them, at most 5, with the others (at\n"
             "most 7) sharing working each frame out. A larger N starts only the\n"
             "default. Where the thread that works the frames out draws faster alone (a\n"
             "machine busy with other work), it draws them, until it is timed against\n"
             "the threads again. pal8 and the Windows build draw on one thread.",
     .NeedsRun = true},
    {.Name = "--video",
     .Argument = "FILE",
     .Group = OptionGroup::Output,
     .Text = &RenderOptions::VideoPath,
     .Expected = "a file ending in .mp4, .mkv or .webm",
     .Extensions = "mp4 mkv webm",
     .Help = "a video of every frame with the music: FILE.mp4 or FILE.mkv (H.264 and\n"
             "AAC) or FILE.webm (VP9 and Opus); the sound is cut to the frames' length",
     .Output = OutputKind::Video,
     .Writes = VideoBuilt},
    {.Name = "--video-scale",
     .Argument = "N",
     .Group = OptionGroup::Output,
     .Store = StoreVideoScale,
     .Expected = "a whole number from 1 to 8",
     .Help = "zooms the video's pictures N times, 1 to 8 (default 1), with sharp pixels:\n"
             "3 makes 1200 by 900",
     .NeedsOutputs = "--video"},
    {.Name = "--video-size",
     .Argument = "SIZE",
     .Group = OptionGroup::Output,
     .Store = StoreVideoSize,
     .Expected = "WxH with even sides up to 3840 (such as 1920x1080) or one of 1080p "
                 "(1920x1080), 720p (1280x720), 4k (3840x2160), vertical (1080x1920), square "
                 "(1080x1080)",
     .Choices = VideoSizeNameList,
     .Help = "the video's frame: WxH (even sides up to 3840) or 1080p (1920x1080), 720p\n"
             "(1280x720), 4k (3840x2160), vertical (1080x1920), square (1080x1080); the\n"
             "fountain is never stretched, and beside or below it, where the frame has\n"
             "room, the panel of the title and cover",
     .NeedsOutputs = "--video"},
    {.Name = "--video-fit",
     .Argument = "FIT",
     .Group = OptionGroup::Output,
     .Store = StoreFit,
     .Expected = "whole or fill",
     .Choices = FitNames,
     .Help = "whole (default: the largest whole scale that fits, sharp pixels) or fill\n"
             "(the largest scale that fits: the next whole scale up, area-averaged down)",
     .NeedsOutputs = "--video"},
    {.Name = "--background",
     .Argument = "BG",
     .Group = OptionGroup::Output,
     .Store = StoreBackground,
     .Expected = "a colour #rrggbb or a PNG or JPEG picture",
     .Extensions = "png jpg jpeg",
     .Help = "around the fountain: black (default), a colour #rrggbb, or a PNG or JPEG\n"
             "picture, scaled to cover the frame, centred and darkened; the fountain is\n"
             "added onto it",
     .NeedsOutputs = "--video"},
    {.Name = "--title",
     .Argument = "TEXT",
     .Group = OptionGroup::Output,
     .Store = StoreTitle,
     .Expected = "a text",
     .Help = "the panel's title (default: the music's title tag, else its file's name)",
     .NeedsOutputs = "--video"},
    {.Name = "--artist",
     .Argument = "TEXT",
     .Group = OptionGroup::Output,
     .Store = StoreArtist,
     .Expected = "a text",
     .Help = "the panel's artist (default: the music's artist tag); the album tag comes\n"
             "below where there is room",
     .NeedsOutputs = "--video"},
    {.Name = "--cover",
     .Argument = "FILE",
     .Group = OptionGroup::Output,
     .Text = &RenderOptions::CoverPath,
     .Expected = "a PNG or JPEG picture",
     .Extensions = "png jpg jpeg",
     .Help = "the panel's cover picture, PNG or JPEG (default: the picture the music file\n"
             "holds: MP3, FLAC, M4A, Ogg)",
     .NeedsOutputs = "--video"},
    {.Name = "--no-text",
     .Group = OptionGroup::Output,
     .Switch = &RenderOptions::NoText,
     .Help = "no title, artist or album"},
    {.Name = "--no-cover",
     .Group = OptionGroup::Output,
     .Switch = &RenderOptions::NoCover,
     .Help = "no cover picture"},
    {.Name = "--font",
     .Argument = "FILE",
     .Group = OptionGroup::Output,
     .Text = &RenderOptions::FontPath,
     .Expected = "a font file (TrueType, OpenType)",
     .Extensions = "ttf otf ttc",
     .Help = "the font of the text (default: DejaVu Sans; characters it lacks come from\n"
             "the other fonts installed, and one that no font has is named in a warning)",
     .NeedsOutputs = "--video"},
    {.Name = "--fade",
     .Argument = "S",
     .Group = OptionGroup::Output,
     .Store = StoreFade,
     .Expected = "seconds from 0 to 60",
     .Help = "fades the video's picture and sound in and out over S seconds at its ends",
     .NeedsOutputs = "--video"},
    {.Name = "--quality",
     .Argument = "Q",
     .Group = OptionGroup::Output,
     .Store = StoreQuality,
     .Expected = "high, standard or small",
     .Choices = QualityNames,
     .Help = "high, standard (default) or small: H.264 at CRF 14, 18 or 23 with AAC at\n"
             "256, 192 or 128 kbit/s; VP9 at CRF 24, 30 or 36 with Opus at the same",
     .NeedsOutputs = "--video"},
    {.Name = "--video-bitrate",
     .Argument = "R",
     .Group = OptionGroup::Output,
     .Store = StoreBitrate,
     .Expected = "bits per second from 10k to 1000M, such as 8M, 2500k or 4000000",
     .Help = "a target bit rate for the pictures in place of the quality's CRF: 8M,\n"
             "2500k or 4000000 (bits per second)",
     .NeedsOutputs = "--video"},
    {.Name = "--out",
     .Argument = "DIR",
     .Group = OptionGroup::Output,
     .Text = &RenderOptions::OutDir,
     .Expected = "a directory",
     .Help = "writes frames as DIR/frame-NNNNN.png (8-bit RGB, each surface channel\n"
             "expanded to 8 bits with no bit replication), taken at the present, before\n"
             "the clear; DIR is made if missing. At the end the new frames replace those\n"
             "of an earlier run in DIR, and its other frame-NNNNN.png files are removed\n"
             "(nothing else in DIR is touched)",
     .Output = OutputKind::Frames},
    {.Name = "--every",
     .Argument = "K",
     .Group = OptionGroup::Output,
     .Store = StoreWhole<&RenderOptions::Every, 1, INT64_MAX>,
     .Expected = "a whole number, 1 or more",
     .Help = "only every K-th frame (frames K, 2K, 3K, ...) for --out and --gif",
     .NeedsOutputs = "--out --gif"},
    {.Name = "--gif",
     .Argument = "FILE",
     .Group = OptionGroup::Output,
     .Text = &RenderOptions::GifPath,
     .Expected = "a file ending in .gif",
     .Extensions = "gif",
     .Help = "an animated GIF of the run, for previews; it keeps real time (a picture\n"
             "lasts at least 2/100 s, so at more than 50 frames per second some frames are\n"
             "left out of it). Long runs make large GIFs: give --every or use --video",
     .Output = OutputKind::Gif,
     .Writes = GifBuilt},
    {.Name = "--trace",
     .Argument = "FILE",
     .Group = OptionGroup::Output,
     .Text = &RenderOptions::TracePath,
     .Expected = "a file",
     .Help = "one JSON line per frame (FILE - writes to standard output): frame, tick,\n"
             "frame_time, level_sample (null in the frames that latch the level and read\n"
             "no sample), live, drift, drift_rate, current and target (red, green, blue);\n"
             "numbers read back exactly, and values beyond a double's range are written\n"
             "NaN, Infinity or -Infinity",
     .Output = OutputKind::Trace},
    {.Name = "--sheet",
     .Argument = "FILE",
     .Group = OptionGroup::Output,
     .Text = &RenderOptions::SheetPath,
     .Expected = "a file ending in .bmp",
     .Extensions = "bmp",
     .Help = "writes the sprite sheet as the 60 by 60 24-bit BMP the plug-in carries;\n"
             "alone, it runs no fountain",
     .Output = OutputKind::Sheet,
     .FromRun = false},
    {.Name = "--explain-settings",
     .Argument = "FILE",
     .Group = OptionGroup::Output,
     .Text = &RenderOptions::ExplainPath,
     .Expected = "a file",
     .Extensions = "txt",
     .Help = "prints what each of the seven lines of a settings file gives, with warnings\n"
             "for values that make the fountain misbehave or that are not read as they\n"
             "look, and exits: 0 when every line is clean, 3 when any line has a warning,\n"
             "1 when the file cannot be read; it writes no other output"},
    {.Name = "--quiet",
     .Aliases = "-q",
     .Group = OptionGroup::Other,
     .Switch = &RenderOptions::Quiet,
     .Help = "no progress line on stderr (shown only for runs of more than 2 seconds)"},
    {.Name = "--help",
     .Aliases = "-h",
     .Group = OptionGroup::Other,
     .Switch = &RenderOptions::Help,
     .Help = "this text"},
    {.Name = "--version",
     .Group = OptionGroup::Other,
     .Switch = &RenderOptions::Version,
     .Help = "the program's version, and those of FFmpeg's libraries when its module loads"},
};

// True for the row's name or one of its aliases. Whole names are compared, so the beginning of an
// option does not select it.
bool Named(const OptionRow& row, std::string_view name) {
    if (row.Name == name) {
        return true;
    }
    for (std::string_view aliases = row.Aliases; !aliases.empty();) {
        const size_t space = aliases.find(' ');
        if (aliases.substr(0, space) == name) {
            return true;
        }
        // Drops the alias just compared. After the last one the list becomes empty, which ends the
        // loop.
        aliases = space == std::string_view::npos ? std::string_view{} : aliases.substr(space + 1);
    }
    return false;
}

// The value's check and store by the row; false when the value is refused.
bool Store(const OptionRow& row, std::string_view value, RenderOptions& options) {
    // A row's own function decides alone; the checks below are for rows that only name a string
    // member.
    if (row.Store != nullptr) {
        return row.Store(value, options);
    }
    // Stored before it is checked, so a refused path remains in the options. An option given twice
    // keeps the later value.
    options.*row.Text = value;
    // An output's name says its format, as the video's says its container.
    return !value.empty() && (row.Output == OutputKind::None || row.Extensions.empty() ||
                              HasExtension(value, row.Extensions));
}

// The name must belong to a row with a Text member, because neither the row nor the member is
// tested for null. The names in the NeedsOutputs lists, --video, --out and --gif, all meet this.
bool Given(const RenderOptions& options, std::string_view name) {
    return !(options.*FindRenderOption(name)->Text).empty();
}

// An option given where it does nothing, said; empty when every one acts.
std::string UnusedOption(const std::vector<const OptionRow*>& given, const RenderOptions& options) {
    // The sprite sheet and the explained settings count as something to write, though neither is
    // an output of a run.
    const bool writes =
        options.HasRunOutput() || !options.SheetPath.empty() || !options.ExplainPath.empty();
    // With nothing to write at all, the command says that instead.
    if (!writes || options.Help || options.Version) {
        return {};
    }
    // Goes in the order of the command line and reports the first option without effect. Switches
    // are not in this list.
    for (const OptionRow* row : given) {
        // With "--seed 5 --sheet a.bmp" only the sheet is written and no fountain runs, so --seed
        // is reported. The message then lists the outputs that would make a run.
        if (row->NeedsRun && !options.HasRunOutput()) {
            return std::string(row->Name) + " does nothing without a run of the fountain: give " +
                   RunOutputNames(" or ");
        }
        // Rows without a list need no particular output.
        if (row->NeedsOutputs.empty()) {
            continue;
        }
        std::string names;
        bool any = false;
        for (std::string_view rest = row->NeedsOutputs; !rest.empty();) {
            const size_t space = rest.find(' ');
            const std::string_view name = rest.substr(0, space);
            // One output of the list is enough. The loop still goes through all the names, because
            // the message needs them: --every without either output gives "--every does nothing
            // without --out or --gif".
            any = any || Given(options, name);
            if (!names.empty()) {
                names += " or ";
            }
            names += name;
            rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
        }
        if (!any) {
            return std::string(row->Name) + " does nothing without " + names;
        }
    }
    return {};
}

// The name is shown as it was typed, so an alias such as --wav appears as itself. A fade of 90
// gives "--fade '90' is not valid: expected seconds from 0 to 60".
std::string Refused(std::string_view name, std::string_view value, const OptionRow& row) {
    return std::string(name) + " '" + std::string(value) + "' is not valid: expected " +
           std::string(row.Expected);
}

} // namespace

std::span<const OptionRow> RenderOptionTable() {
    // The table has static storage, so the span and pointers to its rows stay valid for the whole
    // run.
    return Table;
}

const std::vector<const OptionRow*>& OutputRows() {
    // Built and sorted once, on the first call. The pointers lead into Table and do not go stale.
    static const std::vector<const OptionRow*> rows = [] {
        std::vector<const OptionRow*> outputs;
        for (const OptionRow& row : Table) {
            // Leaves out --explain-settings too, which has a path but no output kind.
            // ParseRenderOptions relies on this when it looks for outputs beside it.
            if (row.Output != OutputKind::None) {
                outputs.push_back(&row);
            }
        }
        // In the order of OutputKind (frames, GIF, video, trace, sheet), not of the help.
        std::stable_sort(
            outputs.begin(), outputs.end(),
            [](const OptionRow* a, const OptionRow* b) { return a->Output < b->Output; });
        return outputs;
    }();
    return rows;
}

const OptionRow* FindRenderOption(std::string_view name) {
    // A plain search by name or alias; null means that there is no such option. A "--name=value"
    // argument does not match as a whole, so the caller splits it first.
    for (const OptionRow& row : Table) {
        if (Named(row, name)) {
            return &row;
        }
    }
    return nullptr;
}

bool RenderOptions::HasRunOutput() const {
    for (const OptionRow* output : OutputRows()) {
        // FromRun is false for the sheet, so a sheet alone does not count as a run.
        if (output->FromRun && !(this->*output->Text).empty()) {
            return true;
        }
    }
    return false;
}

std::string_view PixelFormatName(PixelFormat format) {
    for (size_t i = 0; i < std::size(Formats); ++i) {
        if (Formats[i] == format) {
            return FormatNames[i];
        }
    }
    // Reached only by a value that Formats does not list; pal8 itself is found in the loop.
    return "pal8";
}

int64_t ClipStartFrame(const RenderOptions& options) {
    // Frames are numbered from 1, so a run without --start begins at frame 1 and not 0.
    return options.Start ? ClipFirstFrame(*options.Start, options.Fps) : 1;
}

int64_t ClipFadeFrames(const RenderOptions& options, int64_t frames) {
    // At most half the run, so that the fade in and the fade out do not overlap: 90 frames with a
    // fade of 60 get 45 at each end.
    return std::min(FramesIn(options.Fade, options.Fps), frames / 2);
}

VideoLayoutRequest VideoFrameRequest(const RenderOptions& options) {
    VideoLayoutRequest request;
    request.Fit = options.Fit;
    // A width of 0 stands for no --video-size. The scale counts only in this case, which is why
    // ParseRenderOptions refuses the two options together.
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

int64_t RunFrameCount(const RenderOptions& options, int64_t audioFrames, int32_t sampleRate) {
    // The first length that is set decides. ParseRenderOptions lets at most one of the three
    // through, so the order matters only for options filled in some other way.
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
    // Without a given length the audio sets it, counted from the clip's first frame. A start past
    // the end of the audio gives 0 frames.
    const int64_t first = ClipStartFrame(options);
    int64_t frames = 0;
    // Turns a frame's tick into a sample position and stops at the first one outside the audio.
    // One second at 44100 Hz and 60 frames per second gives 59 frames: frame 59 at 983 ms reads
    // sample 43350, while frame 60 at 1000 ms would read 44100, one past the last. The first
    // condition ends the count where the run reaches its greatest length.
    while (first + frames <= MaxRunFrames(options.Fps) &&
           FrameTick(first + frames, options.Fps) * sampleRate / 1000 < audioFrames) {
        ++frames;
    }
    return frames;
}

bool SetRenderOption(std::string_view name, std::string_view value, RenderOptions& options,
                     std::string& error) {
    // Sets a single option and checks only its own value. The rules between options, such as
    // --frames against --seconds, are tested in ParseRenderOptions and not here.
    const OptionRow* row = FindRenderOption(name);
    // Switches have no Argument, so they are refused here as unknown.
    if (row == nullptr || row->Argument.empty()) {
        error = "unknown option " + std::string(name);
        return false;
    }
    if (!Store(*row, value, options)) {
        error = Refused(name, value, *row);
        return false;
    }
    return true;
}

bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error) {
    // The rows of options that took a value, in the order given, for UnusedOption at the end.
    std::vector<const OptionRow*> given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Only the bare name works as a switch. "--quiet=1" does not match here, and is refused
        // below because the row takes no value.
        if (const OptionRow* row = FindRenderOption(arg); row != nullptr && row->Switch) {
            // Switches are not added to the given rows, so UnusedOption does not report one that
            // has no effect.
            options.*row->Switch = true;
            continue;
        }
        // Splits at the first equals sign, so the value may hold more of them: "--title=a=b" gives
        // "a=b". Without one, substr takes the whole argument as the name.
        const size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const OptionRow* row = FindRenderOption(name);
        if (row == nullptr || row->Argument.empty()) {
            error = "unknown option " + std::string(arg);
            return false;
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken as it stands, even when it looks like an option: "--out
            // --gif" names a folder "--gif". The increment keeps the loop from reading it again.
            value = args[++i];
        } else {
            // Only for an option at the very end of the arguments. "--fps=" has a value, the empty
            // one, which goes to Store.
            error = std::string(name) + " needs a value: " + std::string(row->Expected);
            return false;
        }
        if (!Store(*row, value, options)) {
            error = Refused(name, value, *row);
            return false;
        }
        given.push_back(row);
    }

    // The rules between options are tested after all the arguments have been read, so the order in
    // which they were given does not matter.
    if (!options.ExplainPath.empty()) {
        for (const OptionRow* output : OutputRows()) {
            if (!(options.*output->Text).empty()) {
                error = "--explain-settings only explains the file and writes nothing else: give " +
                        std::string(output->Name) + " in a run of its own";
                return false;
            }
        }
    }
    if (options.Frames && options.Seconds) {
        error = "--frames and --seconds cannot be given together";
        return false;
    }
    if (options.Duration && (options.Frames || options.Seconds)) {
        error = std::string("--duration and ") + (options.Frames ? "--frames" : "--seconds") +
                " cannot be given together: both say how long the run is";
        return false;
    }
    // VideoWidth is nonzero only once --video-size has been taken.
    if (options.VideoScaleGiven && options.VideoWidth != 0) {
        error = "--video-scale and --video-size cannot be given together: --video-size sets the "
                "frame, --video-fit how the fountain fills it";
        return false;
    }
    const std::string_view container = VideoContainerOf(options.VideoPath);
    // Multiplying out compares the fraction without a division or rounding: 30000/1001 tests 30000
    // against 1001000 and passes, and 1001/1 tests 1001 against 1000 and is refused.
    if ((container == "mkv" || container == "webm") &&
        options.Fps.Numerator > 1000 * options.Fps.Denominator) {
        error = "--fps above 1000 cannot be written in ." + std::string(container) +
                ": its clock counts milliseconds; write .mp4";
        return false;
    }
    // The clip's frames count from its first: its last tick must fit too.
    const int64_t limit = MaxRunFrames(options.Fps);
    // The frames before the clip, as a double, since a very large time would not fit a whole
    // number. At 60 frames per second a start of 10 seconds gives 600.
    const double first = options.Start ? std::ceil(*options.Start * options.Fps.PerSecond()) : 0;
    // Adds the clip's frames to those before it: that start with --frames 100 is compared as 700.
    const auto tooLong = [&](double frames) { return first + frames > double(limit); };
    // Tests whichever length was given. The last test, with 0 frames, covers a start that already
    // lies past the limit when no length is given.
    if ((options.Frames && tooLong(double(*options.Frames))) ||
        (options.Seconds && tooLong(std::floor(*options.Seconds * options.Fps.PerSecond()))) ||
        (options.Duration && tooLong(std::floor(*options.Duration * options.Fps.PerSecond()))) ||
        tooLong(0)) {
        error = "the run is too long: its ticks would not fit the 32-bit millisecond counter";
        return false;
    }
    // Comes last, so that a conflict between options is reported before one without effect. It
    // also clears error on success, since UnusedOption then returns an empty text.
    error = UnusedOption(given, options);
    return error.empty();
}

std::string RunOutputNames(std::string_view lastJoin) {
    std::vector<std::string_view> names;
    for (const OptionRow* output : OutputRows()) {
        // The sheet is left out, because it does not come from a run.
        if (output->FromRun) {
            names.push_back(output->Name);
        }
    }
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // Nothing goes before the first name, lastJoin before the last, and a comma between the
        // others. With " or " this gives "--out, --gif, --video or --trace", in the order of
        // OutputRows.
        text += (i == 0 ? "" : i + 1 == names.size() ? lastJoin : ", ");
        text += names[i];
    }
    return text;
}
