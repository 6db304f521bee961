// The FFmpeg module's entry: the audio reader and the video writer behind the seam.

#include "tools/render/ffmpeg/FfmpegModule.h"

#include "tools/render/ffmpeg/AudioDecoder.h"
#include "tools/render/ffmpeg/TextDrawing.h"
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

bool DrawPanelText(const std::string& fontPath, const VideoLayout& layout, const PanelText& text,
                   RgbImage& base, std::u32string& missing, std::string& error) {
    TextDrawing drawing;
    if (!drawing.Open(fontPath, error)) {
        return false;
    }
    for (int32_t i = 0; i < layout.LineCount; ++i) {
        const TextLine& line = layout.Lines[i];
        const std::string& words = line.Role == TextRole::Title    ? text.Title
                                   : line.Role == TextRole::Artist ? text.Artist
                                                                   : text.Album;
        drawing.Draw(words, line, TextLineColours[static_cast<int>(line.Role)], base, missing);
    }
    return true;
}

const FfmpegModule Module{FfmpegModuleVersion, DecodeAudioFile, MakeVideoOutput, ReadMusicTags,
                          DrawPanelText};

} // namespace

extern "C" __attribute__((visibility("default"))) const FfmpegModule* GlowmoteFfmpegModule() {
    return &Module;
}
