// The FFmpeg module's entry: the audio reader and the video writer behind the seam.

#include "tools/render/ffmpeg/FfmpegModule.h"

#include "tools/render/ffmpeg/AudioDecoder.h"
#include "tools/render/ffmpeg/VideoWriter.h"

namespace {

class ModuleVideoOutput final : public VideoOutput {
  public:
    bool Open(const std::string& path, const std::string& writingPath, const VideoFrameSetup& frame,
              const VideoEncoding& encoding, FrameRate rate, const Audio& audio,
              std::string& error) override {
        return writer_.Open(path, writingPath, frame, encoding, rate, audio, error);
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

const FfmpegModule Module{FfmpegModuleVersion, DecodeAudioFile, MakeVideoOutput};

} // namespace

extern "C" __attribute__((visibility("default"))) const FfmpegModule* GlowmoteFfmpegModule() {
    return &Module;
}
