#pragma once

// The seam between glowmote-render and glowmote-render-ffmpeg.so, the module that holds all the
// code over FFmpeg's libraries: the program maps them only for a run that reads an audio file or
// writes a video, and starts quickly for everything else.

#include "offscreen/FrameRate.h"
#include "audio/Audio.h"

#include <cstdint>
#include <memory>
#include <string>

// Raised with every change below: the program and the module are built together, and a module of
// another build is refused rather than called wrongly.
constexpr int32_t FfmpegModuleVersion = 2;

// VideoWriter (tools/render/ffmpeg/VideoWriter.h) through the seam.
class VideoOutput {
  public:
    virtual ~VideoOutput() = default;
    virtual bool Open(const std::string& path, const std::string& writingPath, int32_t width,
                      int32_t height, int32_t scale, FrameRate rate, const Audio& audio,
                      std::string& error) = 0;
    virtual bool AddFrame(const uint8_t* rgb, std::string& error) = 0;
    virtual bool Close(std::string& error) = 0;
};

struct FfmpegModule {
    int32_t Version = FfmpegModuleVersion;
    // DecodeAudioFile (tools/render/ffmpeg/AudioDecoder.h).
    bool (*DecodeAudioFile)(const std::string& path, Audio& audio, std::string& error,
                            std::string& warning) = nullptr;
    std::unique_ptr<VideoOutput> (*MakeVideoOutput)() = nullptr;
    // "FFmpeg 5.1.6: libavformat 59.27.100, ...", the libraries the module runs on, for --version.
    std::string (*LibraryVersions)() = nullptr;
};

// The module's one exported function.
#define GLOWMOTE_FFMPEG_MODULE_ENTRY "GlowmoteFfmpegModule"
extern "C" const FfmpegModule* GlowmoteFfmpegModule();
