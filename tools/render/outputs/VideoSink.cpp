// --video FILE: a video with the sound, through the FFmpeg module (built only with FFmpeg).

#include "tools/render/outputs/Sinks.h"

#include "tools/render/command/AtomicOutput.h"
#include "tools/render/ffmpeg/FfmpegLoader.h"

namespace {

// --video FILE: every frame, with the sound.
class VideoSink : public FrameSink {
  public:
    explicit VideoSink(const std::string& path) : output_(path) {}

    bool Open(const SinkSetup& setup, std::string& error) override {
        const RenderOptions& options = setup.Options;
        const FfmpegModule* ffmpeg = LoadFfmpegModule(error);
        if (!ffmpeg) {
            // The loader's reason is read from error before the longer message replaces it.
            error = "cannot write video " + output_.Path() + ": " + error;
            return false;
        }
        video_ = ffmpeg->MakeVideoOutput();
        const VideoEncoding encoding{options.Quality, options.VideoBitrate};
        // The order matters: the encoder opens the temporary path, so that file must have been
        // made and handed over first. The first step to fail leaves its reason in error and skips
        // the rest.
        return output_.Create(error) && output_.HandOver(error) &&
               video_->Open(output_.Path(), output_.WritingPath(), *setup.Video, encoding,
                            options.Fps, *setup.Sound, error);
    }

    // Unlike the PNG and GIF sinks, this one does not apply --every.
    bool WantsPicture(int64_t) const override { return true; }
    bool AddPicture(int64_t, const std::vector<uint8_t>& rgb, std::string& error) override {
        return video_->AddFrame(rgb.data(), error);
    }
    // Only the encoder is closed here, since it does the writing; output_ comes in again at
    // Commit.
    bool Finish(std::string& error) override { return video_->Close(error); }
    bool Commit(std::string& error) override { return output_.Commit(error); }

  private:
    AtomicOutput output_;
    // Made in Open, so null before it. Declared after output_ and therefore destroyed first, which
    // ends the encoder before its file's owner goes.
    std::unique_ptr<VideoOutput> video_;
};

} // namespace

std::unique_ptr<FrameSink> MakeVideoSink(const SinkSetup& setup) {
    return std::make_unique<VideoSink>(setup.Options.VideoPath);
}
