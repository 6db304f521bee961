// --gif FILE: an animated GIF of the run (built only with giflib).

#include "tools/render/outputs/Sinks.h"

#include "tools/render/command/AtomicOutput.h"
#include "tools/render/outputs/GifTiming.h"
#include "tools/render/outputs/GifWriter.h"

#include <cmath>
#include <cstdio>

namespace {

// A GIF of more pictures than this (about two minutes at full rate) earns a hint.
constexpr int64_t LargeGifPictures = 6000;
// Its size is told from what the encoder writes between these ticks: before the first the pool
// of particles is still filling, and the pictures are smaller than they will be; after it, a
// picture's size holds steady (within a few per cent, with a tone or with loud noise).
constexpr int64_t FilledTick = 5000;
constexpr int64_t MeasuredTick = 10000;

// --gif FILE: the sampled frames that keep the GIF in real time.
class GifSink : public FrameSink {
  public:
    explicit GifSink(const SinkSetup& setup)
        : output_(setup.Options.GifPath), every_(setup.Options.Every), fps_(setup.Options.Fps),
          timing_(setup.Options.Fps, setup.Options.Every, setup.Frames), warn_(setup.Warn) {}

    bool Open(const SinkSetup&, std::string& error) override {
        pictures_ = timing_.PictureCount();
        if (pictures_ > LargeGifPictures) {
            warn_("the GIF will hold " + std::to_string(pictures_) +
                  " pictures (its size is told once its first 10 seconds are written): for a "
                  "preview give --every (such as --every 3), for the whole song --video");
        }
        return output_.Create(error) &&
               gif_.Open(output_.Stream(), output_.Path(), CanvasWidth, CanvasHeight, error);
    }

    bool WantsPicture(int64_t frame) const override { return frame % every_ == 0; }

    bool AddPicture(int64_t frame, const std::vector<uint8_t>& rgb, std::string& error) override {
        const std::optional<int32_t> delay = timing_.Delay(frame);
        if (!delay) {
            return true;
        }
        if (!gif_.AddFrame(rgb.data(), *delay, error)) {
            return false;
        }
        ++written_;
        if (pictures_ > LargeGifPictures) {
            EstimateSize(FrameTick(frame, fps_));
        }
        return true;
    }

    bool Finish(std::string& error) override { return gif_.Close(error) && output_.Close(error); }
    bool Commit(std::string& error) override { return output_.Commit(error); }

  private:
    // The bytes written so far (buffered ones too); none on a device that cannot tell.
    int64_t Written() const { return std::ftell(output_.Stream()); }

    void EstimateSize(int64_t tick) {
        if (filledPictures_ == 0 && tick >= FilledTick) {
            filledPictures_ = written_;
            filledBytes_ = Written();
            return;
        }
        if (estimated_ || filledPictures_ == 0 || tick < MeasuredTick) {
            return;
        }
        estimated_ = true;
        const int64_t bytes = Written();
        if (bytes <= 0 || filledBytes_ <= 0 || written_ <= filledPictures_) {
            return;
        }
        const double perPicture = double(bytes - filledBytes_) / double(written_ - filledPictures_);
        const double total = double(bytes) + perPicture * double(pictures_ - written_);
        warn_("the GIF will be about " + std::to_string(std::llround(total / 1e6)) +
              " MB if the rest is like its first 10 seconds: give --every or --video for less");
    }

    AtomicOutput output_;
    int64_t every_;
    FrameRate fps_;
    GifTiming timing_;
    GifWriter gif_;
    std::function<void(const std::string&)> warn_;
    int64_t pictures_ = 0; // in the whole GIF
    int64_t written_ = 0;
    int64_t filledPictures_ = 0; // written when the pool had filled, and their bytes
    int64_t filledBytes_ = 0;
    bool estimated_ = false;
};

} // namespace

std::unique_ptr<FrameSink> MakeGifSink(const SinkSetup& setup) {
    return std::make_unique<GifSink>(setup);
}
