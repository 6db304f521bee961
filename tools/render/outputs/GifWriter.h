#pragma once

// GifWriter: an animated GIF, written frame by frame.

#include <cstdint>
#include <cstdio>
#include <string>

struct GifFileType;

// An animated GIF, looping, written frame by frame: each frame a full picture with its own
// 256-colour map cut from the frame's colours (median cut).
class GifWriter {
  public:
    GifWriter() = default;
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Writes to `stream`, which stays the caller's; `path` names it in messages.
    bool Open(std::FILE* stream, const std::string& path, int32_t width, int32_t height,
              std::string& error);
    // `rgb`: 8-bit RGB, rows top to bottom; shown for `delayCentiseconds`.
    bool AddFrame(const uint8_t* rgb, int32_t delayCentiseconds, std::string& error);
    // Ends the GIF; the stream stays open.
    bool Close(std::string& error);

  private:
    std::FILE* stream_ = nullptr;
    GifFileType* file_ = nullptr;
    std::string path_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};
