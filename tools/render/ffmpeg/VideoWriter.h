#pragma once

// VideoWriter: the run as a video file with its sound.

#include "offscreen/FrameRate.h"
#include "tools/render/ffmpeg/FfmpegModule.h"
#include "audio/Audio.h"

#include <cstdint>
#include <memory>
#include <string>

// A video of the run through FFmpeg's libraries: H.264 (yuv420p, BT.601 limited range) with AAC
// sound in MP4 or Matroska, VP9 with Opus in WebM, chosen by the file's extension. Each picture
// becomes a frame of the setup's layout (a frame that is the fountain alone is converted from it
// at once); the sound is the audio given, cut to the length of the pictures.
class VideoWriter {
  public:
    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Writes the file at `writingPath` (a temporary name, or `path` itself) in the container that
    // `path`'s extension names; messages name `path`.
    bool Open(const std::string& path, const std::string& writingPath, const VideoFrameSetup& frame,
              const VideoEncoding& encoding, FrameRate rate, const Audio& audio,
              std::string& error);
    // `rgb`: the fountain's picture, 8-bit RGB, 400 by 300, rows top to bottom.
    bool AddFrame(const uint8_t* rgb, std::string& error);
    // Ends the sound with the last frame and finishes the file.
    bool Close(std::string& error);

  private:
    struct Streams;
    std::unique_ptr<Streams> streams_;
};
