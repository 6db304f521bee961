// --gif FILE: an animated GIF of the run (built only with giflib).

#include "tools/render/outputs/Sinks.h"

#include "tools/render/command/AtomicOutput.h"
#include "tools/render/outputs/GifTiming.h"
#include "tools/render/outputs/GifWriter.h"

namespace {

// A GIF of more pictures than this (about two minutes at full rate, some 35 MB) earns a hint.
constexpr int64_t LargeGifPictures = 6000;
constexpr int64_t GifBytesPerPicture = 6000; // measured on the built-in tune

// --gif FILE: the sampled frames that keep the GIF in real time.
class GifSink : public FrameSink {
  public:
    explicit GifSink(const SinkSetup& setup)
        : output_(setup.Options.GifPath), every_(setup.Options.Every),
          timing_(setup.Options.Fps, setup.Options.Every, setup.Frames) {}

    bool Open(const SinkSetup& setup, std::string& error) override {
        const int64_t pictures = timing_.PictureCount();
        if (pictures > LargeGifPictures) {
            setup.Warn("the GIF will hold " + std::to_string(pictures) + " pictures, about " +
                       std::to_string(pictures * GifBytesPerPicture / 1000000) +
                       " MB: for a preview give --every (such as --every 3), for the whole song "
                       "--video");
        }
        return output_.Create(error) &&
               gif_.Open(output_.Stream(), output_.Path(), CanvasWidth, CanvasHeight, error);
    }

    bool WantsPicture(int64_t frame) const override { return frame % every_ == 0; }

    bool AddPicture(int64_t frame, const std::vector<uint8_t>& rgb, std::string& error) override {
        const std::optional<int32_t> delay = timing_.Delay(frame);
        return !delay || gif_.AddFrame(rgb.data(), *delay, error);
    }

    bool Finish(std::string& error) override { return gif_.Close(error) && output_.Close(error); }
    bool Commit(std::string& error) override { return output_.Commit(error); }

  private:
    AtomicOutput output_;
    int64_t every_;
    GifTiming timing_;
    GifWriter gif_;
};

} // namespace

std::unique_ptr<FrameSink> MakeGifSink(const SinkSetup& setup) {
    return std::make_unique<GifSink>(setup);
}
