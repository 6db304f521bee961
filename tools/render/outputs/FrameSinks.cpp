// The run's outputs as sinks, and the one factory that knows which of them this build has.

#include "tools/render/outputs/FrameSink.h"

#include "drawing/SpriteSheet.h"
#include "tools/common/Png.h"
#include "tools/render/command/AtomicOutput.h"
#include "tools/render/command/OutputChecks.h"
#include "offscreen/TraceLine.h"
#ifdef GLOWMOTE_RENDER_GIF
#include "tools/render/outputs/GifTiming.h"
#include "tools/render/outputs/GifWriter.h"
#endif
#ifdef GLOWMOTE_RENDER_FFMPEG
#include "tools/render/ffmpeg/FfmpegLoader.h"
#endif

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
        : directory_(setup.Options.OutDir), every_(setup.Options.Every), note_(setup.Note) {}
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
        return true;
    }

    bool WantsPicture(int64_t frame) const override { return frame % every_ == 0; }

    bool AddPicture(int64_t frame, const std::vector<uint8_t>& rgb, std::string& error) override {
        const std::vector<uint8_t> png = EncodePng(CanvasWidth, CanvasHeight, rgb.data());
        auto output = std::make_unique<AtomicOutput>(FramePath(directory_, frame),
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
    std::function<void(const std::string&)> note_;
    std::vector<std::unique_ptr<AtomicOutput>> frames_;
    std::vector<std::filesystem::path> madeFolders_;
};

// --trace FILE: one line per frame; "-" writes them to standard output as they come.
class TraceSink : public FrameSink {
  public:
    explicit TraceSink(const std::string& path) : path_(path), output_(path) {}

    bool Open(const SinkSetup&, std::string& error) override {
        if (path_ == "-") {
            stream_ = stdout;
            return true;
        }
        errno = 0;
        if (!output_.Create(error)) {
            return false;
        }
        stream_ = output_.Stream();
        return true;
    }

    bool AddRecord(const FrameRecord& record, std::string& error) override {
        if (std::fprintf(stream_, "%s\n", TraceLine(record).c_str()) < 0) {
            error = CannotWrite(path_, errno);
            return false;
        }
        return true;
    }

    bool Finish(std::string& error) override {
        if (path_ == "-") {
            if (std::fflush(stdout) != 0) {
                error = CannotWrite("standard output", errno);
                return false;
            }
            return true;
        }
        return output_.Close(error);
    }

    bool Commit(std::string& error) override { return path_ == "-" || output_.Commit(error); }

  private:
    std::string path_;
    AtomicOutput output_;
    std::FILE* stream_ = nullptr;
};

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

#ifdef GLOWMOTE_RENDER_GIF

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

#endif

#ifdef GLOWMOTE_RENDER_FFMPEG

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
        return output_.Create(error) && output_.HandOver(error) &&
               video_->Open(output_.Path(), output_.WritingPath(), CanvasWidth, CanvasHeight,
                            options.VideoScale, options.Fps, *setup.Sound, error);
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

#endif

// The sink of one output, or none where this build cannot write it (refused before the run).
std::unique_ptr<FrameSink> MakeSink(OutputKind kind, const SinkSetup& setup) {
    const RenderOptions& options = setup.Options;
    switch (kind) {
    case OutputKind::Frames:
        return std::make_unique<FramesSink>(setup);
    case OutputKind::Trace:
        return std::make_unique<TraceSink>(options.TracePath);
    case OutputKind::Sheet:
        return std::make_unique<SheetSink>(options.SheetPath);
    case OutputKind::Gif:
#ifdef GLOWMOTE_RENDER_GIF
        return std::make_unique<GifSink>(setup);
#else
        break;
#endif
    case OutputKind::Video:
#ifdef GLOWMOTE_RENDER_FFMPEG
        return std::make_unique<VideoSink>(options.VideoPath);
#else
        break;
#endif
    }
    return nullptr;
}

} // namespace

bool OpenFrameSinks(const SinkSetup& setup, std::vector<std::unique_ptr<FrameSink>>& sinks,
                    std::string& error) {
    for (const OutputOption& output : OutputOptions) {
        if ((setup.Options.*output.Path).empty() || (output.FromRun && setup.Frames == 0)) {
            continue;
        }
        std::unique_ptr<FrameSink> sink = MakeSink(output.Kind, setup);
        if (!sink) {
            continue;
        }
        if (!sink->Open(setup, error)) {
            sinks.clear();
            return false;
        }
        sinks.push_back(std::move(sink));
    }
    return true;
}

std::string UnavailableOutput(const RenderOptions& options) {
#ifndef GLOWMOTE_RENDER_GIF
    if (!options.GifPath.empty()) {
        return "--gif is not available in this build (it has no GIF library)";
    }
#endif
#ifndef GLOWMOTE_RENDER_FFMPEG
    if (!options.VideoPath.empty()) {
        return "--video is not available in this build (it has no FFmpeg)";
    }
#else
    // Before anything is read: the video is refused as in a build without FFmpeg.
    std::string failure;
    if (!options.VideoPath.empty() && !LoadFfmpegModule(failure)) {
        return "--video is not available: " + failure;
    }
#endif
    (void)options;
    return "";
}

std::string UnavailableOutputsHelp() {
    std::string help;
#ifndef GLOWMOTE_RENDER_GIF
    help += "\nThis build cannot write GIF files: --gif is refused.\n";
#endif
#ifndef GLOWMOTE_RENDER_FFMPEG
    help += "This build cannot write videos: --video is refused.\n";
#endif
    return help;
}
