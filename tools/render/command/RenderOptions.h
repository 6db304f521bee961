#pragma once

// RenderOptions: what glowmote-render's command line asks for, and the one table of its options
// (OptionTable.cpp) that the parser, --help, the manual page, the bash completion and the page go
// by. A new option is one row there and its use.

#include "drawing/SoftwareSurface.h"
#include "offscreen/FrameRate.h"
#include "offscreen/VideoContainer.h"
#include "offscreen/VideoLayout.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct RenderOptions {
    std::string AudioPath; // empty: the built-in tune
    FrameRate Fps;
    std::optional<int64_t> Frames;
    std::optional<double> Seconds;
    uint32_t Seed = 1;
    std::string SettingsPath; // empty: the settings' initial values
    PixelFormat Format = PixelFormat::Xrgb8888;
    int32_t Threads = 0; // 0: DefaultDrawingThreads
    std::string OutDir;
    int64_t Every = 1;
    std::string GifPath;
    std::string VideoPath;
    int32_t VideoScale = 1;
    bool VideoScaleGiven = false;
    // --video-size: the frame's own shape; 0 by 0 for 400 × VideoScale by 300 × VideoScale.
    int32_t VideoWidth = 0, VideoHeight = 0;
    VideoFit Fit = VideoFit::Whole;
    // --background: empty for black, else "#rrggbb" (BackgroundColour) or a picture's path.
    std::string Background;
    std::optional<uint32_t> BackgroundColour; // 0xRRGGBB
    // The clip: from Start seconds into the song, Duration seconds long (else to the end).
    std::optional<double> Start, Duration;
    double Fade = 0; // seconds at each end of the video
    VideoQuality Quality = VideoQuality::Standard;
    int64_t VideoBitrate = 0; // bits per second; 0: by the quality
    // The panel: the music's tags and cover unless replaced or left out.
    std::optional<std::string> Title, Artist;
    std::string CoverPath, FontPath;
    bool NoText = false, NoCover = false;
    std::string SheetPath;
    std::string TracePath;
    std::string ExplainPath;
    bool Quiet = false;
    bool Help = false;
    bool Version = false;

    // Whether any option asks for the fountain to be run (and not only for the sheet).
    bool WantsRun() const { return HasRunOutput() || SheetPath.empty(); }
    // Whether the run writes anything.
    bool HasRunOutput() const;
};

enum class OptionGroup { Input, Time, Drawing, Output, Other };
// The outputs, each named by one option; the factory of the sinks goes by them.
enum class OutputKind { None, Frames, Gif, Video, Trace, Sheet };

// One option, as FFmpeg's OptionDef describes one: its names, its value and how that is checked
// and stored, where --help lists it and what it says, and what the completion offers.
struct OptionRow {
    std::string_view Name = {};     // "--audio"
    std::string_view Aliases = {};  // other names, separated by spaces: "--wav"
    std::string_view Argument = {}; // "FILE" as --help writes it; empty for a switch
    OptionGroup Group = OptionGroup::Other;
    // A switch sets this flag.
    bool RenderOptions::*Switch = nullptr;
    // A value is kept as text here (not empty; an output's path is), unless Store is set, which
    // checks and stores it instead.
    std::string RenderOptions::*Text = nullptr;
    bool (*Store)(std::string_view value, RenderOptions& options) = nullptr;
    // What a value must be, for the line that refuses one: "a whole number from 1 to 64".
    std::string_view Expected = {};
    // A file's extensions, separated by spaces, that the completion offers; an output's name
    // must end in one of them (an input's may not).
    std::string_view Extensions = {};
    // Names a value is one of (the completion offers them).
    std::span<const std::string_view> Choices = {};
    // The description in --help, its lines broken as shown there; HelpOf in its place where it
    // depends on the build.
    std::string_view Help = {};
    std::string (*HelpOf)() = nullptr;
    // An output: which, and whether it is made of the fountain's frames (the sprite sheet is not).
    OutputKind Output = OutputKind::None;
    bool FromRun = true;
    // What an output is, where this build cannot write it: "GIF files"; empty where it can.
    std::string_view Writes = {};
    // Given where it would do nothing, an option is refused: one that acts on the fountain's run
    // needs an output made of it, and one that shapes certain outputs needs one of them (their
    // names, separated by spaces).
    bool NeedsRun = false;
    std::string_view NeedsOutputs = {};
};

// Every option, in the order --help lists them.
std::span<const OptionRow> RenderOptionTable();
// The rows of the outputs, in the table's order.
const std::vector<const OptionRow*>& OutputRows();
// The row of `name` (or of an alias), or null.
const OptionRow* FindRenderOption(std::string_view name);

// The names of the outputs made of the run, "--out, --gif, --video" and then `lastJoin` and the
// last one.
std::string RunOutputNames(std::string_view lastJoin);

// Reads the command line after the program name; "--name value" and "--name=value" alike. False
// with a one-line reason for an unknown option, a missing or malformed value, or options that
// contradict each other.
bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error);
// Checks and stores one option's value as the command line would, with the same reason when it
// is refused: for the page, which takes its values from its own fields.
bool SetRenderOption(std::string_view name, std::string_view value, RenderOptions& options,
                     std::string& error);

std::string_view PixelFormatName(PixelFormat format);

// The number of frames of a run: --duration, --frames, else --seconds (the frames whose tick lies
// within them), else every frame from the run's first whose tick still falls inside the audio.
int64_t RunFrameCount(const RenderOptions& options, int64_t audioFrames, int32_t sampleRate);
// The song's frame that is the run's first: 1, or the first of the clip (--start).
int64_t ClipStartFrame(const RenderOptions& options);
// The pictures faded in at the start of a video of `frames` and out at its end: --fade's, at most
// half of them.
int64_t ClipFadeFrames(const RenderOptions& options, int64_t frames);
// The video's frame as the options shape it (--video-size, else 400 by 300 times
// --video-scale) and --video-fit; what the panel holds is the caller's to add.
VideoLayoutRequest VideoFrameRequest(const RenderOptions& options);
