// --video FILE: a video with the sound, through the FFmpeg module (built only with FFmpeg).

#include "tools/render/outputs/Sinks.h"

#include "tools/render/command/AtomicOutput.h"
#include "tools/render/ffmpeg/FfmpegLoader.h"

#include "offscreen/SoftwareCanvas.h"
#include "offscreen/VideoClip.h"

#include <algorithm>

namespace {

// The frame's layout and what lies around the fountain: the default frame is the fountain alone,
// zoomed, on black, as it has always been.
VideoFrameSetup MakeVideoFrameSetup(const SinkSetup& setup) {
    const RenderOptions& options = setup.Options;
    VideoFrameSetup frame;
    VideoLayoutRequest request;
    request.Fit = options.Fit;
    if (options.VideoWidth == 0) {
        request.Width = CanvasWidth * options.VideoScale;
        request.Height = CanvasHeight * options.VideoScale;
    } else {
        request.Width = options.VideoWidth;
        request.Height = options.VideoHeight;
    }
    frame.Layout = LayOutVideoFrame(request);
    if (setup.BackgroundPicture != nullptr) {
        frame.Base = CoverFrame(*setup.BackgroundPicture, request.Width, request.Height,
                                BackgroundBrightness);
    } else if (options.BackgroundColour && *options.BackgroundColour != 0) {
        frame.Base = RgbImage(request.Width, request.Height);
        const uint32_t colour = *options.BackgroundColour;
        for (size_t i = 0; i < frame.Base.Pixels.size(); i += 3) {
            frame.Base.Pixels[i] = static_cast<uint8_t>(colour >> 16);
            frame.Base.Pixels[i + 1] = static_cast<uint8_t>(colour >> 8);
            frame.Base.Pixels[i + 2] = static_cast<uint8_t>(colour);
        }
    }
    frame.Frames = setup.Frames;
    frame.FadeFrames = std::min(FramesIn(options.Fade, options.Fps), setup.Frames / 2);
    return frame;
}

// --video FILE: every frame, with the sound.
class VideoSink : public FrameSink {
  public:
    explicit VideoSink(const std::string& path) : output_(path) {}

    bool Open(const SinkSetup& setup, std::string& error) override {
        const RenderOptions& options = setup.Options;
        const FfmpegModule* ffmpeg = LoadFfmpegModule(error);
        if (!ffmpeg) {
            error = "cannot write video " + output_.Path() + ": " + error;
            return false;
        }
        video_ = ffmpeg->MakeVideoOutput();
        const VideoFrameSetup frame = MakeVideoFrameSetup(setup);
        const VideoEncoding encoding{options.Quality, options.VideoBitrate};
        return output_.Create(error) && output_.HandOver(error) &&
               video_->Open(output_.Path(), output_.WritingPath(), frame, encoding, options.Fps,
                            *setup.Sound, error);
    }

    bool WantsPicture(int64_t) const override { return true; }
    bool AddPicture(int64_t, const std::vector<uint8_t>& rgb, std::string& error) override {
        return video_->AddFrame(rgb.data(), error);
    }
    bool Finish(std::string& error) override { return video_->Close(error); }
    bool Commit(std::string& error) override { return output_.Commit(error); }

  private:
    AtomicOutput output_;
    std::unique_ptr<VideoOutput> video_;
};

} // namespace

std::unique_ptr<FrameSink> MakeVideoSink(const SinkSetup& setup) {
    return std::make_unique<VideoSink>(setup.Options.VideoPath);
}
