#pragma once

#include "drawing/SoftwareSurface.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RenderOptions {
    std::string WavPath; // empty: the built-in tune
    int32_t Fps = 60;
    std::optional<int64_t> Frames;
    std::optional<double> Seconds;
    uint32_t Seed = 1;
    std::string SettingsPath; // empty: the settings' initial values
    PixelFormat Format = PixelFormat::Xrgb8888;
    std::string OutDir;
    int64_t Every = 1;
    std::string GifPath;
    std::string SheetPath;
    std::string TracePath;
    std::string ExplainPath;
    bool Quiet = false;
    bool Help = false;

    // Whether any option asks for the fountain to be run (and not only for the sheet).
    bool WantsRun() const {
        return !OutDir.empty() || !GifPath.empty() || !TracePath.empty() || SheetPath.empty();
    }
};

// Reads the command line after the program name; "--name value" and "--name=value" alike. False
// with a one-line reason for an unknown option, a missing or malformed value, or options that
// contradict each other.
bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error);

std::string_view PixelFormatName(PixelFormat format);
std::string RenderHelpText();

// Tick reading of frame k (k from 1): floor(k × 1000 / fps) milliseconds after the start at 0.
int64_t FrameTick(int64_t frame, int32_t fps);
// The number of frames of a run: --frames, else --seconds (the frames whose tick lies within
// them), else every frame whose tick still falls inside the audio.
int64_t RunFrameCount(const RenderOptions& options, int64_t audioFrames, int32_t sampleRate);
// The longest run whose ticks fit the 32-bit millisecond counter.
int64_t MaxRunFrames(int32_t fps);
