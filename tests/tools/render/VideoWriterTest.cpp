// The video writer's threads against the run's other ways to end.

#include "tools/render/ffmpeg/VideoWriter.h"

#include "offscreen/SoftwareCanvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A run that fails elsewhere drops the writer with frames still queued for the encoder: its
// threads stop before the file and the encoders go (the sanitizer tree sees any use after).
TEST(VideoWriter, DroppedInTheMiddleOfARun) {
    char folder[] = "/tmp/glowmote-video-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const Audio silence;
    std::vector<uint8_t> rgb(static_cast<size_t>(CanvasWidth) * CanvasHeight * 3);
    for (const char* name : {"dropped.webm", "dropped.mp4"}) {
        SCOPED_TRACE(name);
        VideoWriter video;
        std::string error;
        const std::string path = std::string(folder) + "/" + name;
        // A composed frame (a panel beside the fountain, a fade) keeps the converter busiest.
        VideoFrameSetup frame;
        frame.Layout = LayOutVideoFrame({1280, 720, VideoFit::Fill, true, true, false, true});
        frame.Frames = 100;
        frame.FadeFrames = 10;
        ASSERT_TRUE(video.Open(path, path, frame, {}, FrameRate{60, 1}, silence, error)) << error;
        for (int frame = 0; frame < 40; ++frame) {
            rgb[static_cast<size_t>(frame) * 3 * 997 % rgb.size()] = 255;
            ASSERT_TRUE(video.AddFrame(rgb.data(), error)) << error;
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace
