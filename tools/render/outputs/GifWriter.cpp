// GifWriter: frames into an animated GIF through giflib.

#include "tools/render/outputs/GifWriter.h"

#include <gif_lib.h>

#include <cstdio>
#include <vector>

namespace {

// Through the caller's file, so that it is made like every other output (giflib's own would be
// readable by its owner only).
int WriteToFile(GifFileType* gif, const GifByteType* bytes, int count) {
    // UserData is the stream that Open gave to EGifOpen. giflib compares the returned count with
    // what it asked for, so a short write comes back to the caller as GIF_ERROR.
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), file));
}

std::string GifFailure(const std::string& path, int code) {
    const char* reason = GifErrorString(code);
    return "cannot write GIF " + path + ": " + (reason != nullptr ? reason : "unknown error");
}

} // namespace

// file_ is still set here only when Close was not reached. Closing can still write to the stream,
// so the stream must outlive the writer; GifSink declares its output before its writer for that
// order.
GifWriter::~GifWriter() {
    if (file_ != nullptr) {
        int code = 0;
        EGifCloseFile(file_, &code);
    }
}

bool GifWriter::Open(std::FILE* stream, const std::string& path, int32_t width, int32_t height,
                     std::string& error) {
    // Set before EGifOpen, so that a stream without a file_ tells Close that the opening failed.
    stream_ = stream;
    int code = 0;
    file_ = EGifOpen(stream_, WriteToFile, &code);
    if (file_ == nullptr) {
        error = GifFailure(path, code);
        return false;
    }
    path_ = path;
    width_ = width;
    height_ = height;
    // The version goes into the header, which EGifPutScreenDesc writes, so it must be chosen
    // first. The loop and delay extensions need GIF89a.
    EGifSetGifVersion(file_, true);
    // No global colour map (the null pointer), as AddFrame gives each picture its own.
    if (EGifPutScreenDesc(file_, width, height, 8, 0, nullptr) == GIF_ERROR) {
        error = GifFailure(path, file_->Error);
        return false;
    }
    // Loop for ever.
    static const uint8_t application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const uint8_t loop[] = {1, 0, 0};
    // These calls write one extension and stop at the first that fails. It belongs after the
    // screen description and before the first picture.
    if (EGifPutExtensionLeader(file_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(file_, sizeof application, application) == GIF_ERROR ||
        EGifPutExtensionBlock(file_, sizeof loop, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(file_) == GIF_ERROR) {
        error = GifFailure(path, file_->Error);
        return false;
    }
    return true;
}

bool GifWriter::AddFrame(const uint8_t* rgb, int32_t delayCentiseconds, std::string& error) {
    const size_t count = static_cast<size_t>(width_) * height_;
    // giflib's quantizer takes each colour as a plane of its own, so the interleaved pixels are
    // split: pixel 2 is read from bytes 6, 7 and 8.
    std::vector<GifByteType> red(count), green(count), blue(count), indices(count);
    for (size_t i = 0; i < count; ++i) {
        red[i] = rgb[3 * i];
        green[i] = rgb[3 * i + 1];
        blue[i] = rgb[3 * i + 2];
    }
    int colorCount = 256;
    GifColorType colors[256] = {};
    if (GifQuantizeBuffer(width_, height_, &colorCount, red.data(), green.data(), blue.data(),
                          indices.data(), colors) == GIF_ERROR) {
        error = "cannot write GIF " + path_ + ": the colours of a frame cannot be reduced";
        return false;
    }
    // The quantizer may lower colorCount, but the map is made with all 256 entries: giflib takes
    // only powers of two, and the unused entries stay black from the initializer.
    ColorMapObject* map = GifMakeMapObject(256, colors);
    if (map == nullptr) {
        error = "cannot write GIF " + path_ + ": out of memory";
        return false;
    }

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delayCentiseconds;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t extensionLength = EGifGCBToExtension(&control, extension);

    // The control extension applies to the picture that follows it, so it goes out before the
    // image description.
    bool ok = EGifPutExtension(file_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength),
                               extension) != GIF_ERROR &&
              EGifPutImageDesc(file_, 0, 0, width_, height_, false, map) != GIF_ERROR;
    // Rows go out top to bottom, and the first failure ends the loop through ok.
    for (int32_t y = 0; ok && y < height_; ++y) {
        ok = EGifPutLine(file_, indices.data() + static_cast<size_t>(y) * width_, width_) !=
             GIF_ERROR;
    }
    // Freed before the result is looked at, so a failed frame does not leak its map.
    GifFreeMapObject(map);
    if (!ok) {
        error = GifFailure(path_, file_->Error);
    }
    return ok;
}

bool GifWriter::Close(std::string& error) {
    // Without a file_, this succeeds if nothing was opened or all is closed already, and fails if
    // Open could not start the GIF.
    if (file_ == nullptr) {
        return stream_ == nullptr;
    }
    int code = 0;
    const int result = EGifCloseFile(file_, &code);
    // Cleared before the result is tested, so that the destructor does not close it a second time.
    // The reason for a failure comes from code, as the closed file can no longer be asked.
    file_ = nullptr;
    stream_ = nullptr;
    if (result == GIF_ERROR) {
        error = GifFailure(path_, code);
        return false;
    }
    return true;
}
