// The one factory of the run's outputs: which sink makes each, and which of them this build has.

#include "tools/render/outputs/FrameSink.h"

#include "tools/render/outputs/Sinks.h"
#ifdef GLOWMOTE_RENDER_FFMPEG
#include "tools/render/ffmpeg/FfmpegLoader.h"
#endif

namespace {

using SinkMaker = std::unique_ptr<FrameSink> (*)(const SinkSetup&);

// The maker of each output, or none where this build cannot write it (refused before the run).
SinkMaker MakerOf(OutputKind kind) {
    switch (kind) {
    case OutputKind::None:
        break;
    case OutputKind::Frames:
        return MakeFramesSink;
    case OutputKind::Trace:
        return MakeTraceSink;
    case OutputKind::Sheet:
        return MakeSheetSink;
    case OutputKind::Gif:
#ifdef GLOWMOTE_RENDER_GIF
        return MakeGifSink;
#else
        break;
#endif
    case OutputKind::Video:
#ifdef GLOWMOTE_RENDER_FFMPEG
        return MakeVideoSink;
#else
        break;
#endif
    }
    return nullptr;
}

} // namespace

bool OpenFrameSinks(const SinkSetup& setup, std::vector<std::unique_ptr<FrameSink>>& sinks,
                    std::string& error) {
    for (const OptionRow* output : OutputRows()) {
        if ((setup.Options.*output->Text).empty() || (output->FromRun && setup.Frames == 0)) {
            continue;
        }
        const SinkMaker make = MakerOf(output->Output);
        if (make == nullptr) {
            continue;
        }
        std::unique_ptr<FrameSink> sink = make(setup);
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
