// The FFmpeg module's entry: the audio reader and the video writer behind the seam.

#include "tools/render/ffmpeg/FfmpegModule.h"

#include "tools/render/ffmpeg/AudioDecoder.h"
#include "tools/render/ffmpeg/TextDrawing.h"
#include "tools/render/ffmpeg/VideoWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
}

namespace {

// Fills one table of function pointers with the audio decoder, the tag reader, the panel's text
// drawing, the version text and a maker of video outputs, and hands it out through one C function.
// The loader compares the table's Version before the program uses the rest. Decoding and tags go
// straight to their functions, while a video goes through an object of this class, which passes
// each call on to the VideoWriter it owns, so the program needs only the abstract VideoOutput.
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
    // The font is opened before any drawing, so a failure leaves `base` and `missing` as they
    // were.
    if (!drawing.Open(fontPath, error)) {
        return false;
    }
    for (int32_t i = 0; i < layout.LineCount; ++i) {
        const TextLine& line = layout.Lines[i];
        // A role other than Title and Artist takes the album's text.
        const std::string& words = line.Role == TextRole::Title    ? text.Title
                                   : line.Role == TextRole::Artist ? text.Artist
                                                                   : text.Album;
        drawing.Draw(words, line, TextLineColours[static_cast<int>(line.Role)], base, missing);
    }
    return true;
}

// The versions of the libraries as loaded, which may be newer than those it was built with.
std::string LibraryVersions() {
    // Each library packs its version into one integer, major << 16 | minor << 8 | micro: 3873636
    // gives 59.27.100.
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

// The values are positional and must follow the order of the struct's fields.
const FfmpegModule Module{FfmpegModuleVersion, DecodeAudioFile, MakeVideoOutput,
                          LibraryVersions,     ReadMusicTags,   DrawPanelText};

} // namespace

// extern "C" keeps the name unmangled, as dlsym looks it up by GLOWMOTE_FFMPEG_MODULE_ENTRY.
extern "C" __attribute__((visibility("default"))) const FfmpegModule* GlowmoteFfmpegModule() {
    return &Module;
}
