#pragma once

// The seam between glowmote-render and glowmote-render-ffmpeg.so, the module that holds all the
// code over FFmpeg's libraries: the program maps them only for a run that reads an audio file or
// writes a video, and starts quickly for everything else.

#include "offscreen/FrameRate.h"
#include "offscreen/VideoContainer.h"
#include "offscreen/VideoFrame.h"
#include "audio/Audio.h"

#include "tools/render/ffmpeg/MusicTags.h"

#include <cstdint>
#include <memory>
#include <string>

// Raised with every change below: the program and the module are built together, and a module of
// another build is refused rather than called wrongly.
constexpr int32_t FfmpegModuleVersion = 3;

// What a video's frames are made of besides the fountain's pictures.
struct VideoFrameSetup {
    VideoLayout Layout;     // the frame's size and the fountain's place
    RgbImage Base;          // the frame around and under the fountain; empty: black
    int64_t Frames = 0;     // pictures in the video
    int64_t FadeFrames = 0; // pictures faded in at the start and out at the end
};

// How much the encoders keep.
struct VideoEncoding {
    VideoQuality Quality = VideoQuality::Standard;
    int64_t BitRate = 0; // bits per second for the pictures; 0: the quality's CRF
};

// VideoWriter (tools/render/ffmpeg/VideoWriter.h) through the seam.
class VideoOutput {
  public:
    virtual ~VideoOutput() = default;
    virtual bool Open(const std::string& path, const std::string& writingPath,
                      const VideoFrameSetup& frame, const VideoEncoding& encoding, FrameRate rate,
                      const Audio& audio, std::string& error) = 0;
    virtual bool AddFrame(const uint8_t* rgb, std::string& error) = 0;
    virtual bool Close(std::string& error) = 0;
};

// The panel's lines of text, UTF-8; an empty one is not drawn.
struct PanelText {
    std::string Title, Artist, Album;
};

struct FfmpegModule {
    int32_t Version = FfmpegModuleVersion;
    // DecodeAudioFile (tools/render/ffmpeg/AudioDecoder.h).
    bool (*DecodeAudioFile)(const std::string& path, Audio& audio, std::string& error,
                            std::string& warning) = nullptr;
    std::unique_ptr<VideoOutput> (*MakeVideoOutput)() = nullptr;
    // "FFmpeg 5.1.6: libavformat 59.27.100, ...", the libraries the module runs on, for --version.
    std::string (*LibraryVersions)() = nullptr;
    // ReadMusicTags (tools/render/ffmpeg/MusicTags.h).
    bool (*ReadMusicTags)(const std::string& path, MusicTags& tags, std::string& error) = nullptr;
    // Draws the panel's lines of `layout` onto `base` in the font `fontPath` (empty: the default)
    // with TextDrawing (tools/render/ffmpeg/TextDrawing.h); the characters no font has go to
    // `missing`. False with a line when the font cannot be read.
    bool (*DrawPanelText)(const std::string& fontPath, const VideoLayout& layout,
                          const PanelText& text, RgbImage& base, std::u32string& missing,
                          std::string& error) = nullptr;
};

// The module's one exported function.
#define GLOWMOTE_FFMPEG_MODULE_ENTRY "GlowmoteFfmpegModule"
extern "C" const FfmpegModule* GlowmoteFfmpegModule();
