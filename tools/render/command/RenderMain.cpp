// glowmote-render: the plug-in's fountain off-screen, written as pictures and a trace.
#include "fountain/SettingsFailure.h"
#include "offscreen/Explain.h"
#include "audio/Audio.h"
#include "tools/render/command/RenderAudio.h"
#include "tools/render/command/RenderHelp.h"
#include "tools/render/command/RenderOptions.h"
#include "offscreen/Renderer.h"
#include "tools/render/command/DefaultSettings.h"
#include "tools/render/outputs/FrameImage.h"
#include "tools/render/outputs/FrameSink.h"
#include "tools/render/command/OutputChecks.h"
#include "tools/render/command/Progress.h"
#include "tools/render/command/SettingsFile.h"
#include "tools/render/command/StopSignals.h"
#include "offscreen/VideoClip.h"
#include "tools/common/PictureFile.h"
#ifdef GLOWMOTE_RENDER_FFMPEG
#include "tools/render/command/VideoFrameSetup.h"
#include "tools/render/ffmpeg/FfmpegLoader.h"
#endif

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

int Fail(const std::string& message, int code = ExitFailure) {
    std::fprintf(stderr, "glowmote-render: %s\n", message.c_str());
    return code;
}

void Warn(const std::string& message) {
    std::fprintf(stderr, "glowmote-render: warning: %s\n", message.c_str());
}

// 0 when every line is clean, 3 when any has a warning, so that scripts can check a file.
constexpr int ExitWarnings = 3;

int ExplainSettingsFile(const std::string& path) {
    Settings settings;
    SettingsLineDetails details;
    SettingsRawLines raw;
    SettingsFileError failure;
    if (!ReadSettingsFile(path, settings, &details, failure, &raw)) {
        return Fail("cannot read settings file " + path + ": " + SettingsFileErrorText(failure));
    }
    const std::vector<ExplainedLine> lines = ExplainSettingsLines(details, raw);
    std::fputs(ExplanationText(lines).c_str(), stdout);
    if (std::fflush(stdout) != 0) {
        return ExitFailure;
    }
    return AnyWarnings(lines) ? ExitWarnings : 0;
}

// The settings file's values, with the explainer's warnings, which the plug-in would not give.
bool ReadSettings(const std::string& path, Settings& settings, std::string& error) {
    SettingsLineDetails details;
    SettingsRawLines raw;
    SettingsFileError failure;
    if (!ReadSettingsFile(path, settings, &details, failure, &raw)) {
        error = "cannot read settings file " + path + ": " + SettingsFileErrorText(failure);
        return false;
    }
    for (const ExplainedLine& line : ExplainSettingsLines(details, raw)) {
        for (const std::string& warning : line.Warnings) {
            Warn(path + " line " + std::to_string(line.Number) + " (" + line.Setting +
                 "): " + warning);
        }
    }
    return true;
}

// The run's settings, audio and length: 0, or the exit code of a failure, said.
int PrepareRun(const RenderOptions& options, Settings& settings, Audio& audio, int64_t& frames) {
    std::string error, warning;
    if (!options.SettingsPath.empty() && !ReadSettings(options.SettingsPath, settings, error)) {
        return Fail(error);
    }
    if (!LoadRenderAudio(options.AudioPath, audio, error, warning)) {
        return Fail(error);
    }
    if (!warning.empty()) {
        Warn(options.AudioPath + ": " + warning);
    }
    frames = RunFrameCount(options, static_cast<int64_t>(audio.FrameCount()), audio.SampleRate);
    if (ClipStartFrame(options) - 1 + frames > MaxRunFrames(options.Fps)) {
        return Fail("the audio is too long for the 32-bit millisecond counter: give --frames");
    }
    if (frames == 0 && options.Start && !options.Frames && !options.Seconds && !options.Duration) {
        // The time given is wrong for this music: a usage error, as a bad time is.
        return Fail("--start is past the end of the music, so nothing is written", ExitUsage);
    }
    if (frames == 0) {
        return Fail("the run has no frames, so nothing is written: give --frames or --seconds "
                    "of 1 frame or more");
    }
    const bool everyFrameOutput = !options.TracePath.empty() || !options.VideoPath.empty();
    if (frames < options.Every && !everyFrameOutput) {
        return Fail("--every " + std::to_string(options.Every) + " is more than the run's " +
                    std::to_string(frames) + " frames, so no picture is written");
    }
    return 0;
}

// Each frame's record to all sinks, and its picture (as RGB, made once) to the sinks that take
// it: at once, or where threads draw, once drawn (in frame order, no sink takes both). Stops at the
// first failure or stop signal.
bool RenderFrames(const RenderOptions& options, const Settings& settings, const Audio& audio,
                  int64_t first, int64_t frames,
                  const std::vector<std::unique_ptr<FrameSink>>& sinks, std::string& error) {
    Renderer renderer(audio, settings, options.Seed, options.Fps, options.Format,
                      DrawingThreadsFor(options.Threads));
    std::vector<uint8_t> rgb;
    bool failed = false;
    // Where threads draw, a picture comes once it is drawn, while later frames are worked out.
    // The sinks count the run's frames from 1 at its first.
    renderer.SetPictureListener([&](int64_t songFrame, const SoftwareSurface& surface) {
        const int64_t frame = songFrame - first + 1;
        bool converted = false;
        for (const std::unique_ptr<FrameSink>& sink : sinks) {
            if (failed || !sink->WantsPicture(frame)) {
                continue;
            }
            if (!converted) {
                SurfaceToRgb(surface, rgb);
                converted = true;
            }
            failed = !sink->AddPicture(frame, rgb, error);
        }
    });
    // A clip's fountain is the whole song's at that moment: the frames before it are stepped,
    // drawing nothing.
    for (int64_t k = 1; k < first && !StopSignal(); ++k) {
        renderer.SkipFrame();
    }
    Progress progress(!options.Quiet, frames);
    for (int64_t k = 1; k <= frames && !failed && !StopSignal(); ++k) {
        bool looked = false;
        for (const std::unique_ptr<FrameSink>& sink : sinks) {
            looked = looked || sink->WantsPicture(k);
        }
        const FrameRecord record = renderer.RunFrame(looked);
        for (const std::unique_ptr<FrameSink>& sink : sinks) {
            failed = failed || !sink->AddRecord(record, error);
        }
        progress.Update(k);
    }
    if (!failed && !StopSignal()) {
        renderer.Flush();
    }
    progress.Finish(std::max<int64_t>(0, renderer.FramesDone() - (first - 1)));
    return !failed;
}

// Every output is checked before anything is read; each is written under temporary names and put
// under its own only when all of them are complete, so that a failure or a stop signal leaves
// every earlier output as it was.
int Run(const RenderOptions& options) {
    std::string error;
    switch (CheckOutputs(options, error)) {
    case OutputCheck::Fine:
        break;
    case OutputCheck::Unwritable:
        return Fail(error);
    case OutputCheck::SameFile:
        return Fail(error, ExitUsage);
    }
    // A picture that cannot be used is a wrong option, refused before anything is read.
    RgbImage background;
    if (!options.Background.empty() && !options.BackgroundColour &&
        !ReadPictureFile(options.Background, background, error)) {
        return Fail("--background: " + error, ExitUsage);
    }
#ifdef GLOWMOTE_RENDER_FFMPEG
    // The frame's text and pictures, and their font, before anything else is read.
    VideoFrameSetup videoFrame;
    if (!options.VideoPath.empty()) {
        const FfmpegModule* ffmpeg = LoadFfmpegModule(error);
        if (ffmpeg == nullptr) {
            return Fail(error);
        }
        if (!MakeVideoFrame(options, background.Pixels.empty() ? nullptr : &background, *ffmpeg,
                            videoFrame, Warn, error)) {
            return Fail(error, ExitUsage);
        }
    }
#endif
    // The frame's base holds what the video needs of the picture: a large photo is not kept
    // through the run.
    background = RgbImage();
    Settings settings;
    Audio audio;
    int64_t frames = 0; // none for the sprite sheet alone
    if (options.WantsRun()) {
        if (const int failure = PrepareRun(options, settings, audio, frames)) {
            return failure;
        }
    }
    const int64_t first = ClipStartFrame(options);
    // The video's sound: the clip's, faded as its pictures are (the song's own when it is
    // neither cut nor faded).
    const int64_t fadeFrames = ClipFadeFrames(options, frames);
    Audio clipSound;
    const bool clipped = first > 1 || fadeFrames > 0;
    if (clipped && !options.VideoPath.empty()) {
        clipSound = ClipAudio(audio, first, frames, fadeFrames, options.Fps);
    }

    const VideoFrameSetup* video = nullptr;
#ifdef GLOWMOTE_RENDER_FFMPEG
    video = &videoFrame;
    videoFrame.Frames = frames;
    videoFrame.FadeFrames = fadeFrames;
#endif
    const SinkSetup setup{options,
                          frames,
                          first,
                          clipped ? &clipSound : &audio,
                          video,
                          Warn,
                          [&](const std::string& note) {
                              if (!options.Quiet) {
                                  std::fprintf(stderr, "glowmote-render: %s\n", note.c_str());
                              }
                          }};
    // Until now a signal ends the program at once: nothing has been written that it would leave.
    CatchStopSignals();
    std::vector<std::unique_ptr<FrameSink>> sinks;
    const bool opened = OpenFrameSinks(setup, sinks, error);
    if (!opened && !StopSignal()) {
        return Fail(error);
    }
#ifdef GLOWMOTE_RENDER_FFMPEG
    // The video's writer keeps its own copy of the base (a 4k frame is 25 MB).
    videoFrame.Base = RgbImage();
#endif
    bool done = opened && (frames == 0 ||
                           RenderFrames(options, settings, audio, first, frames, sinks, error));
    for (const std::unique_ptr<FrameSink>& sink : sinks) {
        done = done && !StopSignal() && sink->Finish(error);
    }
    if (const int signal = StopSignal()) {
        sinks.clear(); // their temporary files go
        Fail(StopSignalText(signal) + ": nothing is written, earlier files are as they were");
        EndBySignal(signal);
    }
    for (const std::unique_ptr<FrameSink>& sink : sinks) {
        done = done && sink->Commit(error);
    }
    return done ? 0 : Fail(error);
}

// The program's version; FFmpeg's too, where its module loads (a line says why it does not).
int PrintVersion() {
    std::fputs("glowmote-render " GLOWMOTE_VERSION "\n", stdout);
#ifdef GLOWMOTE_RENDER_FFMPEG
    std::string error;
    const FfmpegModule* ffmpeg = LoadFfmpegModule(error);
    std::fputs(ffmpeg != nullptr ? ffmpeg->LibraryVersions().c_str() : error.c_str(), stdout);
    std::fputc('\n', stdout);
#endif
    return std::fflush(stdout) == 0 ? 0 : ExitFailure;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    RenderOptions options;
    std::string error;
    if (!ParseRenderOptions(args, options, error)) {
        return Fail(error + " (see --help)", ExitUsage);
    }
    if (options.Help) {
        std::fputs(RenderHelpText().c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        return PrintVersion();
    }
    if (!options.ExplainPath.empty()) {
        return ExplainSettingsFile(options.ExplainPath);
    }
    const std::string unavailable = UnavailableOutput(options);
    if (!unavailable.empty()) {
        return Fail(unavailable, ExitUsage);
    }
    if (options.WantsRun() && !options.HasRunOutput()) {
        return Fail("nothing to write: give " + RunOutputNames(" or ") + " (see --help)",
                    ExitUsage);
    }
#ifndef _WIN32
    // Found here, it is an input like a named one: read, warned about, never written over.
    if (options.SettingsPath.empty()) {
        options.SettingsPath =
            FindDefaultSettingsFile([](const char* name) { return std::getenv(name); });
    }
#endif
    return Run(options);
}
