// --sheet FILE: the sprite sheet as a bitmap.

#include "tools/render/outputs/Sinks.h"

#include "drawing/SpriteSheet.h"
#include "tools/render/command/AtomicOutput.h"

namespace {

// --sheet FILE: the sprite sheet as a bitmap, made before the run.
class SheetSink : public FrameSink {
  public:
    explicit SheetSink(const std::string& path) : output_(path) {}

    bool Open(const SinkSetup&, std::string& error) override {
        const std::vector<uint8_t> bytes = SpriteSheetBmp();
        return output_.Create(error) && output_.Write(bytes.data(), bytes.size(), error) &&
               output_.Close(error);
    }

    bool Commit(std::string& error) override { return output_.Commit(error); }

  private:
    AtomicOutput output_;
};

} // namespace

std::unique_ptr<FrameSink> MakeSheetSink(const SinkSetup& setup) {
    return std::make_unique<SheetSink>(setup.Options.SheetPath);
}
