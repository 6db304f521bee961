// glowmote-render: the plug-in's fountain off-screen, written as pictures and a trace.
#include "drawing/SpriteSheet.h"
#include "fountain/SettingsFailure.h"
#include "tools/render/Explain.h"
#include "tools/render/FrameImage.h"
#include "tools/render/Progress.h"
#include "tools/render/RenderAudio.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/Renderer.h"
#include "tools/render/SettingsFile.h"
#include "tools/render/TraceLine.h"
#ifdef GLOWMOTE_RENDER_GIF
#include "tools/render/GifWriter.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

int Fail(const std::string& message, int code = ExitFailure) {
    std::fprintf(stderr, "glowmote-render: %s\n", message.c_str());
    return code;
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File OpenForWriting(const std::string& path) {
    // Binary, so that a Windows build writes the same bytes.
    return File(std::fopen(path.c_str(), "wb"), std::fclose);
}

std::string WriteFailure(const std::string& path) {
    const int cause = errno;
    return "cannot write " + path + (cause != 0 ? std::string(": ") + std::strerror(cause) : "");
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    File file = OpenForWriting(path);
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fclose(file.release()) != 0) {
        error = WriteFailure(path);
        return false;
    }
    return true;
}

std::string FramePath(const std::string& directory, int64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05lld.png", static_cast<long long>(frame));
    return (std::filesystem::path(directory) / name).string();
}

bool MakeDirectory(const std::string& directory, std::string& error) {
    std::error_code failure;
    std::filesystem::create_directories(directory, failure);
    if (!std::filesystem::is_directory(directory)) {
        error = "cannot make directory " + directory +
                (failure ? ": " + failure.message() : ": a file of that name is in the way");
        return false;
    }
    return true;
}

int ExplainSettingsFile(const std::string& path) {
    Settings settings;
    SettingsLineDetails details;
    uint32_t code = 0;
    if (!ReadSettingsFile(path, settings, &details, code)) {
        return Fail("cannot read settings file " + path + ": " + SettingsFailureMessage(code));
    }
    std::fputs(ExplainSettings(details).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : ExitFailure;
}

#ifdef GLOWMOTE_RENDER_GIF
// The GIF shows each picture until the next one's tick, in whole centiseconds; browsers slow
// down anything shorter than two.
int32_t GifDelay(int64_t frame, const RenderOptions& options) {
    const int64_t from = FrameTick(frame, options.Fps) / 10;
    const int64_t to = FrameTick(frame + options.Every, options.Fps) / 10;
    return static_cast<int32_t>(std::max<int64_t>(2, std::min<int64_t>(to - from, 65535)));
}
#endif

int Run(const RenderOptions& options) {
    Settings settings;
    if (!options.SettingsPath.empty()) {
        uint32_t code = 0;
        if (!ReadSettingsFile(options.SettingsPath, settings, nullptr, code)) {
            return Fail("cannot read settings file " + options.SettingsPath + ": " +
                        SettingsFailureMessage(code));
        }
    }
    Audio audio;
    std::string error;
    if (!LoadRenderAudio(options.WavPath, audio, error)) {
        return Fail(error);
    }
    const int64_t frames =
        RunFrameCount(options, static_cast<int64_t>(audio.FrameCount()), audio.SampleRate);
    if (frames > MaxRunFrames(options.Fps)) {
        return Fail("the audio is too long for the 32-bit millisecond counter: give --frames");
    }

    if (!options.OutDir.empty() && !MakeDirectory(options.OutDir, error)) {
        return Fail(error);
    }
    File trace(nullptr, std::fclose);
    if (!options.TracePath.empty()) {
        trace = OpenForWriting(options.TracePath);
        if (!trace) {
            return Fail(WriteFailure(options.TracePath));
        }
    }
#ifdef GLOWMOTE_RENDER_GIF
    GifWriter gif;
    if (!options.GifPath.empty() && !gif.Open(options.GifPath, CanvasWidth, CanvasHeight, error)) {
        return Fail(error);
    }
#endif

    Renderer renderer(audio, settings, options.Seed, options.Fps, options.Format);
    const bool wantsPictures = !options.OutDir.empty() || !options.GifPath.empty();
    std::vector<uint8_t> rgb;
    bool failed = false;
    const Renderer::PresentListener capture = [&](int64_t frame, const SoftwareSurface& surface) {
        if (frame % options.Every != 0) {
            return;
        }
        if (!options.OutDir.empty()) {
            const std::vector<uint8_t> png = SurfaceToPng(surface, rgb);
            failed = !WriteBytes(FramePath(options.OutDir, frame), png, error);
        } else {
            SurfaceToRgb(surface, rgb);
        }
#ifdef GLOWMOTE_RENDER_GIF
        if (!failed && !options.GifPath.empty()) {
            failed = !gif.AddFrame(rgb.data(), GifDelay(frame, options), error);
        }
#endif
    };

    Progress progress(!options.Quiet, frames);
    for (int64_t k = 1; k <= frames && !failed; ++k) {
        const FrameRecord record =
            renderer.RenderFrame(wantsPictures ? capture : Renderer::PresentListener{});
        if (trace && std::fprintf(trace.get(), "%s\n", TraceLine(record).c_str()) < 0) {
            error = WriteFailure(options.TracePath);
            failed = true;
        }
        progress.Update(k);
    }
    progress.Finish(renderer.FramesDone());
    if (failed) {
        return Fail(error);
    }
    if (trace && std::fclose(trace.release()) != 0) {
        return Fail(WriteFailure(options.TracePath));
    }
#ifdef GLOWMOTE_RENDER_GIF
    if (!gif.Close(error)) {
        return Fail(error);
    }
#endif
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    RenderOptions options;
    std::string error;
    if (!ParseRenderOptions(args, options, error)) {
        return Fail(error + " (see --help)", ExitUsage);
    }
    if (options.Help) {
        std::fputs(RenderHelpText().c_str(), stdout);
        return 0;
    }
    if (!options.ExplainPath.empty()) {
        return ExplainSettingsFile(options.ExplainPath);
    }
#ifndef GLOWMOTE_RENDER_GIF
    if (!options.GifPath.empty()) {
        return Fail("--gif is not available in this build (it has no GIF library)", ExitUsage);
    }
#endif
    errno = 0;
    if (!options.SheetPath.empty() && !WriteSpriteSheetBmp(options.SheetPath)) {
        return Fail(WriteFailure(options.SheetPath));
    }
    if (!options.WantsRun()) {
        return 0;
    }
    return Run(options);
}
