#pragma once

// FrameSink: one output of a run (frames, GIF, video, trace, sprite sheet) behind one interface,
// and the factory that makes them from the options.

#include "tools/render/command/RenderOptions.h"
#include "offscreen/Renderer.h"
#include "audio/Audio.h"
#include "offscreen/VideoFrame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct VideoFrameSetup;

// What the outputs need to know of the run.
struct SinkSetup {
    const RenderOptions& Options;
    int64_t Frames = 0;           // of the run; 0 without a run (the sheet alone)
    int64_t FirstFrame = 1;       // the song's frame that is the run's first (a clip's start)
    const Audio* Sound = nullptr; // the run's own sound: the clip's, faded as the video is
    const VideoFrameSetup* Video = nullptr;       // the video's frame, made before the run
    std::function<void(const std::string&)> Warn; // a warning line for the user
    std::function<void(const std::string&)> Note; // a line of information (not under --quiet)
};

// An output, written under temporary names while the run goes on. Destroyed before Commit, it
// removes all it wrote, and an earlier output of the same name stays as it was.
class FrameSink {
  public:
    virtual ~FrameSink() = default;

    // Makes the output's temporary files, ready for the first frame.
    virtual bool Open(const SinkSetup& setup, std::string& error) = 0;

    // Whether the sink takes the picture of `frame` (none, unless it says so). Frames are counted
    // from 1 at the run's first, which is the song's FirstFrame.
    virtual bool WantsPicture(int64_t /*frame*/) const { return false; }
    // `rgb`: the frame's picture as 8-bit RGB, rows top to bottom.
    virtual bool AddPicture(int64_t /*frame*/, const std::vector<uint8_t>& /*rgb*/,
                            std::string& /*error*/) {
        return true;
    }
    // The frame's record, after its picture.
    virtual bool AddRecord(const FrameRecord& /*record*/, std::string& /*error*/) { return true; }
    // Completes the output; it stays under its temporary names.
    virtual bool Finish(std::string& /*error*/) { return true; }
    // Puts the finished output under its final names.
    virtual bool Commit(std::string& error) = 0;
};

// Opens a sink for each output the options name, so that all of them are ready (or the first
// failure is known) before the run starts. False with a line saying what failed; the sinks opened
// until then are dropped with what they made.
bool OpenFrameSinks(const SinkSetup& setup, std::vector<std::unique_ptr<FrameSink>>& sinks,
                    std::string& error);

// The output option that this build cannot write, if the options name one, with its line; empty
// when every output named can be written.
std::string UnavailableOutput(const RenderOptions& options);
