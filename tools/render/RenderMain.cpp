// glowmote-render: the plug-in's fountain off-screen, written as pictures and a trace.
#include "drawing/SpriteSheet.h"
#include "fountain/SettingsFailure.h"
#include "offscreen/Explain.h"
#include "offscreen/RenderAudio.h"
#include "offscreen/RenderOptions.h"
#include "offscreen/Renderer.h"
#include "offscreen/TraceLine.h"
#include "tools/render/DefaultSettings.h"
#include "tools/render/FrameImage.h"
#include "tools/render/Progress.h"
#include "tools/render/SettingsFile.h"
#ifdef GLOWMOTE_RENDER_GIF
#include "tools/render/GifTiming.h"
#include "tools/render/GifWriter.h"
#endif
#ifdef GLOWMOTE_RENDER_FFMPEG
#include "tools/render/VideoWriter.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Turns the parsed command line into output and an exit code. main settles the simple requests
// itself (help, an explained settings file, a sprite sheet) and hands anything that needs the
// fountain to Run. Run loads settings and sound, refuses impossible frame counts, opens the
// outputs, then steps the renderer frame by frame. Pictures leave through the capture callback,
// which shares the RGB buffer, the error text and the failed flag with the loop, while the loop
// writes the trace lines itself. Helpers report trouble as false plus a message, and Fail turns
// that into the exit status.
constexpr int ExitFailure = 1;
// Kept apart from ExitFailure so that a script can tell a command line that cannot be carried out
// from a run that broke.
constexpr int ExitUsage = 2;

// Hands the code back so that callers can report and leave in one return statement. It prints to
// stderr because stdout may be carrying the trace or an explanation.
int Fail(const std::string& message, int code = ExitFailure) {
    std::fprintf(stderr, "glowmote-render: %s\n", message.c_str());
    return code;
}

void Warn(const std::string& message) {
    std::fprintf(stderr, "glowmote-render: warning: %s\n", message.c_str());
}

// A GIF of more pictures than this (about two minutes at full rate, some 35 MB) earns a hint.
constexpr int64_t LargeGifPictures = 6000;
constexpr int64_t GifBytesPerPicture = 6000; // measured on the built-in tune

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The result is null when the file cannot be opened, and the deleter is not called for null.
// Callers that care about the last buffered bytes must release the handle and check fclose
// themselves.
File OpenForWriting(const std::string& path) {
    // Binary, so that a Windows build writes the same bytes.
    return File(std::fopen(path.c_str(), "wb"), std::fclose);
}

// errno is copied first because building the message may change it. A zero errno gives the path
// alone, without a cause.
std::string WriteFailure(const std::string& path) {
    const int cause = errno;
    return "cannot write " + path + (cause != 0 ? std::string(": ") + std::strerror(cause) : "");
}

// The order of the tests matters: fclose runs only after a complete write, and its result counts
// because buffered bytes may reach the disk only then. After a short write the handle still
// belongs to `file`, which closes it on return, once the message has taken errno.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    File file = OpenForWriting(path);
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fclose(file.release()) != 0) {
        error = WriteFailure(path);
        return false;
    }
    return true;
}

// The width of 5 is a minimum: frame 7 gives frame-00007.png and frame 123456 gives
// frame-123456.png. The buffer has room for the longest 64-bit number.
std::string FramePath(const std::string& directory, int64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05lld.png", static_cast<long long>(frame));
    return (std::filesystem::path(directory) / name).string();
}

// Success is judged by whether the directory is there afterwards, so one that already existed is
// accepted.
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

bool IsFrameFileName(const std::string& name) {
    constexpr std::string_view Prefix = "frame-", Suffix = ".png";
    // The size must exceed the 10 characters of prefix and suffix, so at least one digit has to
    // stand between them: frame-.png is refused and frame-0.png accepted. This test also keeps the
    // two iterators below in order.
    if (name.size() <= Prefix.size() + Suffix.size() || name.rfind(Prefix, 0) != 0 ||
        name.compare(name.size() - Suffix.size(), Suffix.size(), Suffix) != 0) {
        return false;
    }
    return std::all_of(name.begin() + Prefix.size(), name.end() - Suffix.size(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Frames of an earlier run would stand beside the new ones as if they belonged to it. Only
// files named as this program names frames are removed; anything else in the folder stays.
bool RemoveOldFrames(const std::string& directory, bool quiet, std::string& error) {
    std::error_code failure;
    int64_t removed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory, failure)) {
        const std::string name = entry.path().filename().string();
        // The file type is checked as well as the name, so a directory called frame-00001.png
        // stays.
        if (IsFrameFileName(name) && entry.is_regular_file(failure)) {
            if (!std::filesystem::remove(entry.path(), failure)) {
                error = "cannot remove the old frame " + entry.path().string() + ": " +
                        failure.message();
                return false;
            }
            ++removed;
        }
    }
    // If the listing cannot be opened, the iterator starts at its end, the loop body is skipped
    // and the cause is still here.
    if (failure) {
        error = "cannot list directory " + directory + ": " + failure.message();
        return false;
    }
    if (removed > 0 && !quiet) {
        std::fprintf(stderr,
                     "glowmote-render: removed %lld frame files of an earlier run from %s\n",
                     static_cast<long long>(removed), directory.c_str());
    }
    return true;
}

// 0 when every line is clean, 3 when any has a warning, so that scripts can check a file.
constexpr int ExitWarnings = 3;

// Asks the reader for the account of each line and for the raw first bytes, since the explanation
// is built from both. The settings values themselves are not used here.
int ExplainSettingsFile(const std::string& path) {
    Settings settings;
    SettingsLineDetails details;
    SettingsRawLines raw;
    uint32_t code = 0;
    if (!ReadSettingsFile(path, settings, &details, code, &raw)) {
        return Fail("cannot read settings file " + path + ": " + SettingsFailureMessage(code));
    }
    const std::vector<ExplainedLine> lines = ExplainSettingsLines(details, raw);
    std::fputs(ExplanationText(lines).c_str(), stdout);
    // Flushing here lets a failed write show in the exit status instead of being lost when the
    // program ends.
    if (std::fflush(stdout) != 0) {
        return ExitFailure;
    }
    return AnyWarnings(lines) ? ExitWarnings : 0;
}

// Whatever can be refused from the options, settings and sound alone is refused before the first
// output is touched. After that the order is open, render, close, and each close is checked
// because it may write the last data.
int Run(const RenderOptions& options) {
    Settings settings;
    std::string settingsPath = options.SettingsPath;
#ifndef _WIN32
    // Only an absent settings option leads to the search. If that finds nothing either, the
    // settings keep their initial values.
    if (settingsPath.empty()) {
        settingsPath = FindDefaultSettingsFile([](const char* name) { return std::getenv(name); });
    }
#endif
    if (!settingsPath.empty()) {
        uint32_t code = 0;
        if (!ReadSettingsFile(settingsPath, settings, nullptr, code)) {
            return Fail("cannot read settings file " + settingsPath + ": " +
                        SettingsFailureMessage(code));
        }
    }
    Audio audio;
    std::string error, warning;
    if (!LoadRenderAudio(options.AudioPath, audio, error, warning)) {
        return Fail(error);
    }
    if (!warning.empty()) {
        Warn(options.AudioPath + ": " + warning);
    }
    const int64_t frames =
        RunFrameCount(options, static_cast<int64_t>(audio.FrameCount()), audio.SampleRate);
    if (frames > MaxRunFrames(options.Fps)) {
        return Fail("the audio is too long for the 32-bit millisecond counter: give --frames");
    }
    if (frames == 0) {
        return Fail("the run has no frames, so nothing is written: give --frames or --seconds "
                    "of 1 frame or more");
    }
    // The trace and the video take every frame whatever --every says, so the check below concerns
    // runs that write only PNG or GIF pictures.
    const bool everyFrameOutput = !options.TracePath.empty() || !options.VideoPath.empty();
    // Frames count from 1 and a picture is taken at multiples of Every. With 10 frames and --every
    // 12 there is no such multiple.
    if (frames < options.Every && !everyFrameOutput) {
        return Fail("--every " + std::to_string(options.Every) + " is more than the run's " +
                    std::to_string(frames) + " frames, so no picture is written");
    }

    // Old frames go only after the checks above, so a run refused there leaves the earlier
    // pictures in place.
    if (!options.OutDir.empty() && (!MakeDirectory(options.OutDir, error) ||
                                    !RemoveOldFrames(options.OutDir, options.Quiet, error))) {
        return Fail(error);
    }
    // stdout is not put into `trace`, which would close it. It is flushed at the end instead.
    const bool traceToOutput = options.TracePath == "-";
    File trace(nullptr, std::fclose);
    if (!options.TracePath.empty() && !traceToOutput) {
        trace = OpenForWriting(options.TracePath);
        if (!trace) {
            return Fail(WriteFailure(options.TracePath));
        }
    }
    std::FILE* traceStream = traceToOutput ? stdout : trace.get();
#ifdef GLOWMOTE_RENDER_GIF
    GifWriter gif;
    GifTiming gifTiming(options.Fps, options.Every, frames);
    if (!options.GifPath.empty()) {
        const int64_t pictures = gifTiming.PictureCount();
        // The estimate is in whole megabytes: 9000 pictures at 6000 bytes each are announced as 54
        // MB. The run goes on after the warning.
        if (pictures > LargeGifPictures) {
            Warn("the GIF will hold " + std::to_string(pictures) + " pictures, about " +
                 std::to_string(pictures * GifBytesPerPicture / 1000000) +
                 " MB: for a preview give --every (such as --every 3), for the whole song "
                 "--video");
        }
        if (!gif.Open(options.GifPath, CanvasWidth, CanvasHeight, error)) {
            return Fail(error);
        }
    }
#endif
#ifdef GLOWMOTE_RENDER_FFMPEG
    VideoWriter video;
    if (!options.VideoPath.empty() && !video.Open(options.VideoPath, CanvasWidth, CanvasHeight,
                                                  options.VideoScale, options.Fps, audio, error)) {
        return Fail(error);
    }
#endif

    Renderer renderer(audio, settings, options.Seed, options.Fps, options.Format);
    // Without a picture output the renderer gets an empty listener, and a run for the trace alone
    // skips the pixel conversion.
    const bool wantsPictures =
        !options.OutDir.empty() || !options.GifPath.empty() || !options.VideoPath.empty();
    std::vector<uint8_t> rgb;
    bool failed = false;
    // Holds references to the locals of Run, so it must not be kept beyond this call. Each later
    // output is skipped once an earlier one has failed for the same frame.
    const Renderer::PresentListener capture = [&](int64_t frame, const SoftwareSurface& surface) {
        const bool sampled = frame % options.Every == 0;
        if (sampled && !options.OutDir.empty()) {
            // The GIF and video steps below read `rgb`, so this branch relies on the PNG
            // conversion leaving the frame's pixels there.
            const std::vector<uint8_t> png = SurfaceToPng(surface, rgb);
            failed = !WriteBytes(FramePath(options.OutDir, frame), png, error);
        } else if (sampled || !options.VideoPath.empty()) {
            // With --every 3 and a video, frames 1 and 2 are converted for the video alone. With
            // only a GIF they are not converted at all.
            SurfaceToRgb(surface, rgb);
        }
#ifdef GLOWMOTE_RENDER_GIF
        if (!failed && sampled && !options.GifPath.empty()) {
            // A sampled frame without a delay gets no picture in the GIF.
            if (const std::optional<int32_t> delay = gifTiming.Delay(frame)) {
                failed = !gif.AddFrame(rgb.data(), *delay, error);
            }
        }
#endif
#ifdef GLOWMOTE_RENDER_FFMPEG
        if (!failed && !options.VideoPath.empty()) {
            failed = !video.AddFrame(rgb.data(), error);
        }
#endif
    };

    Progress progress(!options.Quiet, frames);
    // The callback sets `failed` from inside RenderFrame, so the loop ends after the frame that
    // went wrong.
    for (int64_t k = 1; k <= frames && !failed; ++k) {
        const FrameRecord record =
            renderer.RenderFrame(wantsPictures ? capture : Renderer::PresentListener{});
        if (traceStream != nullptr &&
            std::fprintf(traceStream, "%s\n", TraceLine(record).c_str()) < 0) {
            error = WriteFailure(options.TracePath);
            failed = true;
        }
        progress.Update(k);
    }
    progress.Finish(renderer.FramesDone());
    if (failed) {
        return Fail(error);
    }
    // The trace is buffered, so a full disk may show up only at this close or flush. The handle is
    // released first so that it is not closed twice.
    if ((trace && std::fclose(trace.release()) != 0) ||
        (traceToOutput && std::fflush(stdout) != 0)) {
        return Fail(WriteFailure(options.TracePath == "-" ? "standard output" : options.TracePath));
    }
#ifdef GLOWMOTE_RENDER_GIF
    if (!gif.Close(error)) {
        return Fail(error);
    }
#endif
#ifdef GLOWMOTE_RENDER_FFMPEG
    // Called without --video too: a writer that was never opened reports success. For an open one
    // this writes the remaining sound and the file's trailer.
    if (!video.Close(error)) {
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
    // Help wins over the other options, but only once the whole command line has parsed.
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
#ifndef GLOWMOTE_RENDER_FFMPEG
    if (!options.VideoPath.empty()) {
        return Fail("--video is not available in this build (it has no FFmpeg)", ExitUsage);
    }
#endif
    // Clears any earlier cause, so that a sheet failure which sets no errno is not reported with
    // an unrelated one.
    errno = 0;
    if (!options.SheetPath.empty() && !WriteSpriteSheetBmp(options.SheetPath)) {
        return Fail(WriteFailure(options.SheetPath));
    }
    // A sheet on its own ends here with success. With no output option at all WantsRun is true,
    // and the next check reports that there is nothing to write.
    if (!options.WantsRun()) {
        return 0;
    }
    if (!options.HasRunOutput()) {
        return Fail("nothing to write: give --out, --gif, --video or --trace (see --help)",
                    ExitUsage);
    }
    return Run(options);
}
