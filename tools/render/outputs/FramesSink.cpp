// --out DIR: the sampled frames as PNG files in a folder.

#include "tools/render/outputs/Sinks.h"

#include "tools/common/Png.h"
#include "tools/render/command/AtomicOutput.h"
#include "tools/render/command/OutputChecks.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>

namespace {

std::string FramePath(const std::string& directory, int64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05lld.png", static_cast<long long>(frame));
    return (std::filesystem::path(directory) / name).string();
}

// --out DIR: each sampled frame as DIR/frame-NNNNN.png. The frames wait under temporary names until
// the run is complete; then they replace those of an earlier run, and the earlier run's frames
// that no new one replaces go, so that the folder holds one run's frames and nothing of a failed
// one.
class FramesSink : public FrameSink {
  public:
    explicit FramesSink(const SinkSetup& setup)
        : directory_(setup.Options.OutDir), every_(setup.Options.Every),
          firstFrame_(setup.FirstFrame), note_(setup.Note) {}
    ~FramesSink() override {
        frames_.clear();
        // Folders this run made, if it made nothing in them that stays.
        for (auto made = madeFolders_.rbegin(); made != madeFolders_.rend(); ++made) {
            std::error_code ignored;
            std::filesystem::remove(*made, ignored);
        }
    }

    bool Open(const SinkSetup&, std::string& error) override {
        std::error_code failure;
        for (std::filesystem::path folder(directory_);
             !folder.empty() && !std::filesystem::exists(folder, failure);
             folder = folder.parent_path()) {
            madeFolders_.insert(madeFolders_.begin(), folder);
        }
        std::filesystem::create_directories(directory_, failure);
        if (!std::filesystem::is_directory(directory_)) {
            error = "cannot make directory " + directory_ +
                    (failure ? ": " + failure.message() : ": a file of that name is in the way");
            return false;
        }
        // Once for the folder: each frame's output leaves it to its caller.
        RemoveStaleTemporaries(directory_, IsFrameFileName);
        return true;
    }

    bool WantsPicture(int64_t frame) const override { return frame % every_ == 0; }

    bool AddPicture(int64_t frame, const std::vector<uint8_t>& rgb, std::string& error) override {
        const std::vector<uint8_t> png = EncodePng(CanvasWidth, CanvasHeight, rgb.data());
        // Named by the song's frame, so that a clip's frames are the whole run's files.
        auto output = std::make_unique<AtomicOutput>(FramePath(directory_, frame + firstFrame_ - 1),
                                                     AtomicOutput::Sync::ByCaller);
        if (!output->Create(error) || !output->Write(png.data(), png.size(), error) ||
            !output->Close(error)) {
            return false;
        }
        frames_.push_back(std::move(output));
        return true;
    }

    bool Commit(std::string& error) override {
        // One sync for the folder: one per frame would cost more than the rendering.
        if (!SyncFolder(directory_)) {
            error = CannotWrite(directory_, errno);
            return false;
        }
        std::set<std::string> written;
        for (const std::unique_ptr<AtomicOutput>& frame : frames_) {
            if (!frame->Commit(error)) {
                return false;
            }
            written.insert(std::filesystem::path(frame->Path()).filename().string());
        }
        madeFolders_.clear();
        return RemoveEarlierFrames(written, error);
    }

  private:
    // Only files named as this program names frames are removed; anything else in the folder
    // stays.
    bool RemoveEarlierFrames(const std::set<std::string>& written, std::string& error) {
        std::error_code failure;
        int64_t removed = 0;
        for (const auto& entry : std::filesystem::directory_iterator(directory_, failure)) {
            const std::string name = entry.path().filename().string();
            if (!IsFrameFileName(name) || written.count(name) != 0) {
                continue;
            }
            const std::filesystem::file_type type = entry.symlink_status(failure).type();
            if (type != std::filesystem::file_type::regular &&
                type != std::filesystem::file_type::symlink) {
                continue;
            }
            if (!std::filesystem::remove(entry.path(), failure)) {
                error = "cannot remove the old frame " + entry.path().string() + ": " +
                        failure.message();
                return false;
            }
            ++removed;
        }
        if (failure) {
            error = "cannot list directory " + directory_ + ": " + failure.message();
            return false;
        }
        if (removed > 0) {
            note_("removed " + std::to_string(removed) + " frame files of an earlier run from " +
                  directory_);
        }
        return true;
    }

    std::string directory_;
    int64_t every_;
    int64_t firstFrame_;
    std::function<void(const std::string&)> note_;
    std::vector<std::unique_ptr<AtomicOutput>> frames_;
    std::vector<std::filesystem::path> madeFolders_;
};

} // namespace

std::unique_ptr<FrameSink> MakeFramesSink(const SinkSetup& setup) {
    return std::make_unique<FramesSink>(setup);
}
