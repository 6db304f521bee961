#pragma once

// RenderOptions: glowmote-render's options, their parsing and the help text.

#include "drawing/SoftwareSurface.h"
#include "offscreen/FrameRate.h"
#include "offscreen/VideoLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How much the video's encoders keep: "standard" is what the files have always had.
enum class VideoQuality { High, Standard, Small };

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

    // Whether any option asks for the fountain to be run (and not only for the sheet).
    bool WantsRun() const { return HasRunOutput() || SheetPath.empty(); }
    // Whether the run writes anything.
    bool HasRunOutput() const;
};

// The outputs, each named by one option. The options' checks, the help, the factory of the
// writers and the tests all go by this list.
enum class OutputKind { Frames, Gif, Video, Trace, Sheet };
struct OutputOption {
    OutputKind Kind;
    std::string_view Name;
    std::string RenderOptions::*Path;
    bool FromRun; // made of the fountain's frames (the sprite sheet is not)
};
inline constexpr OutputOption OutputOptions[] = {
    {OutputKind::Frames, "--out", &RenderOptions::OutDir, true},
    {OutputKind::Gif, "--gif", &RenderOptions::GifPath, true},
    {OutputKind::Video, "--video", &RenderOptions::VideoPath, true},
    {OutputKind::Trace, "--trace", &RenderOptions::TracePath, true},
    {OutputKind::Sheet, "--sheet", &RenderOptions::SheetPath, false},
};

inline bool RenderOptions::HasRunOutput() const {
    for (const OutputOption& output : OutputOptions) {
        if (output.FromRun && !(this->*output.Path).empty()) {
            return true;
        }
    }
    return false;
}

// The names of the outputs made of the run, "--out, --gif, --video" and then `lastJoin` and the
// last one.
std::string RunOutputNames(std::string_view lastJoin);

// Reads the command line after the program name; "--name value" and "--name=value" alike. False
// with a one-line reason for an unknown option, a missing or malformed value, or options that
// contradict each other.
bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error);

std::string_view PixelFormatName(PixelFormat format);
// "mp4", "mkv" or "webm" from a video file's extension (in any case); empty for any other.
std::string_view VideoContainerOf(std::string_view path);
std::string RenderHelpText();

// The number of frames of a run: --frames, else --seconds (the frames whose tick lies within
// them), else every frame whose tick still falls inside the audio. With --start or --duration,
// the frames of the clip (from ClipStartFrame on).
int64_t RunFrameCount(const RenderOptions& options, int64_t audioFrames, int32_t sampleRate);
// The song's frame that is the run's first: 1, or the first of the clip.
int64_t ClipStartFrame(const RenderOptions& options);
// The pictures faded in at the start of a video of `frames` and out at its end: --fade's, at most
// half of them.
int64_t ClipFadeFrames(const RenderOptions& options, int64_t frames);
// The video's frame as the options shape it (--video-size, else 400 by 300 times
// --video-scale) and --video-fit; what the panel holds is the caller's to add.
VideoLayoutRequest VideoFrameRequest(const RenderOptions& options);
