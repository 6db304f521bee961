// The FFmpeg module's entry: the audio reader and the video writer behind the seam.

#include "tools/render/ffmpeg/FfmpegModule.h"

#include "tools/render/ffmpeg/AudioDecoder.h"
#include "tools/render/ffmpeg/VideoWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
}

namespace {

class ModuleVideoOutput final : public VideoOutput {
  public:
    bool Open(const std::string& path, const std::string& writingPath, int32_t width,
              int32_t height, int32_t scale, FrameRate rate, const Audio& audio,
              std::string& error) override {
        return writer_.Open(path, writingPath, width, height, scale, rate, audio, error);
    }
    bool AddFrame(const uint8_t* rgb, std::string& error) override {
        return writer_.AddFrame(rgb, error);
    }
    bool Close(std::string& error) override { return writer_.Close(error); }

  private:
    VideoWriter writer_;
};

std::unique_ptr<VideoOutput> MakeVideoOutput() {
    return std::make_unique<ModuleVideoOutput>();
}

// The versions of the libraries as loaded, which may be newer than those it was built with.
std::string LibraryVersions() {
    const auto version = [](const char* name, unsigned number) {
        return std::string(name) + " " + std::to_string(AV_VERSION_MAJOR(number)) + "." +
               std::to_string(AV_VERSION_MINOR(number)) + "." +
               std::to_string(AV_VERSION_MICRO(number));
    };
    return "FFmpeg " + std::string(av_version_info()) + ": " +
           version("libavformat", avformat_version()) + ", " +
           version("libavcodec", avcodec_version()) + ", " +
           version("libswresample", swresample_version()) + ", " +
           version("libavutil", avutil_version());
}

const FfmpegModule Module{FfmpegModuleVersion, DecodeAudioFile, MakeVideoOutput, LibraryVersions};

} // namespace

extern "C" __attribute__((visibility("default"))) const FfmpegModule* GlowmoteFfmpegModule() {
    return &Module;
}
