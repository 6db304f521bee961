#pragma once

// The makers of the sinks, one per file, for the factory (FrameSinks.cpp). A maker is declared
// here for every output; only those this build has are defined.

#include "tools/render/outputs/FrameSink.h"

#include <memory>

std::unique_ptr<FrameSink> MakeFramesSink(const SinkSetup& setup);
std::unique_ptr<FrameSink> MakeTraceSink(const SinkSetup& setup);
std::unique_ptr<FrameSink> MakeSheetSink(const SinkSetup& setup);
std::unique_ptr<FrameSink> MakeGifSink(const SinkSetup& setup);   // with GLOWMOTE_RENDER_GIF
std::unique_ptr<FrameSink> MakeVideoSink(const SinkSetup& setup); // with GLOWMOTE_RENDER_FFMPEG
