#pragma once

// VideoWriter: the run as a video file with its sound.

#include "offscreen/FrameRate.h"
#include "audio/Audio.h"

#include <cstdint>
#include <memory>
#include <string>

// A video of the run through FFmpeg's libraries: H.264 (yuv420p, BT.601 limited range) with AAC
// sound in MP4 or Matroska, VP9 with Opus in WebM, chosen by the file's extension. Each picture
// is zoomed by a whole factor with sharp pixels; the sound is the audio that drove the frames, cut
// to the length of the pictures.
class VideoWriter {
  public:
    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Writes the file at `writingPath` (a temporary name, or `path` itself) in the container that
    // `path`'s extension names; messages name `path`.
    bool Open(const std::string& path, const std::string& writingPath, int32_t width,
              int32_t height, int32_t scale, FrameRate rate, const Audio& audio,
              std::string& error);
    // `rgb`: 8-bit RGB, width × height, rows top to bottom; one frame of the run.
    bool AddFrame(const uint8_t* rgb, std::string& error);
    // Ends the sound with the last frame and finishes the file.
    bool Close(std::string& error);

  private:
    struct Streams;
    std::unique_ptr<Streams> streams_;
};
