// The video's frame pipeline: every frame once and in order through its few slots, and the first
// failure of either worker back on the pushing thread.

#include "tools/render/ffmpeg/FramePipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t FrameBytes = 64;
constexpr size_t Slots = 3;

std::vector<uint8_t> FrameOf(uint32_t number) {
    std::vector<uint8_t> frame(FrameBytes);
    for (size_t i = 0; i < FrameBytes; ++i) {
        frame[i] = static_cast<uint8_t>(number * 7 + i);
    }
    frame[0] = static_cast<uint8_t>(number);
    return frame;
}

// A pipeline whose conversion copies the frame's number into the output slot and whose consumer
// records it; either fails at a chosen frame. `slowConsumer` and `slowConverter` make the other
// side wait on a full or an empty ring.
struct Recorder {
    explicit Recorder(int64_t failConvertAt = -1, int64_t failConsumeAt = -1,
                      bool slowConsumer = false, bool slowConverter = false)
        : pipeline(
              FrameBytes, Slots,
              [=, this](const uint8_t* input, size_t slot, std::string& error) {
                  if (slowConverter) {
                      std::this_thread::yield();
                  }
                  if (converted++ == failConvertAt) {
                      error = "conversion failed";
                      return false;
                  }
                  outputs[slot] = input[0];
                  // The whole input slot arrived, not only its first byte.
                  intact = intact && std::memcmp(input, FrameOf(input[0]).data(), FrameBytes) == 0;
                  return true;
              },
              [=, this](size_t slot, std::string& error) {
                  if (slowConsumer) {
                      std::this_thread::sleep_for(std::chrono::microseconds(200));
                  }
                  if (static_cast<int64_t>(consumed.size()) == failConsumeAt) {
                      error = "encoding failed";
                      return false;
                  }
                  consumed.push_back(outputs[slot]);
                  return true;
              }) {}

    // Pushes frames 0 to `count` - 1, stopping at the first failure; how many went in.
    int64_t Push(int64_t count, std::string& error) {
        for (int64_t k = 0; k < count; ++k) {
            if (!pipeline.Push(FrameOf(static_cast<uint32_t>(k)).data(), error)) {
                return k;
            }
        }
        return count;
    }

    uint8_t outputs[Slots] = {};
    int64_t converted = 0;
    bool intact = true;
    std::vector<int64_t> consumed;
    FramePipeline pipeline;
};

TEST(FramePipeline, EveryFrameOnceAndInOrder) {
    const struct {
        const char* Name;
        bool SlowConsumer, SlowConverter;
    } cases[] = {
        {"even", false, false}, {"slow consumer", true, false}, {"slow converter", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Recorder recorder(-1, -1, c.SlowConsumer, c.SlowConverter);
        std::string error;
        ASSERT_TRUE(recorder.pipeline.Start(error)) << error;
        ASSERT_EQ(recorder.Push(30, error), 30) << error;
        ASSERT_TRUE(recorder.pipeline.Finish(error)) << error;
        std::vector<int64_t> expected;
        for (int64_t k = 0; k < 30; ++k) {
            expected.push_back(k);
        }
        EXPECT_EQ(recorder.consumed, expected);
        EXPECT_TRUE(recorder.intact);
    }
}

TEST(FramePipeline, NoFramesFinishesAtOnce) {
    Recorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.pipeline.Start(error));
    EXPECT_TRUE(recorder.pipeline.Finish(error));
    EXPECT_TRUE(recorder.consumed.empty());
}

// A failure stops the pipeline: the frames before it are all consumed, none after it, and its
// message reaches the pusher, from Push while there are frames to push, and from Finish.
TEST(FramePipeline, FirstFailureComesBack) {
    const struct {
        const char* Message;
        int64_t FailConvertAt, FailConsumeAt;
    } cases[] = {
        {"conversion failed", 5, -1}, {"encoding failed", -1, 5}, {"encoding failed", -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        Recorder recorder(c.FailConvertAt, c.FailConsumeAt, true, false);
        std::string error;
        ASSERT_TRUE(recorder.pipeline.Start(error));
        const int64_t pushed = recorder.Push(1000, error);
        EXPECT_LT(pushed, 1000);
        EXPECT_EQ(error, c.Message);
        error.clear();
        EXPECT_FALSE(recorder.pipeline.Finish(error));
        EXPECT_EQ(error, c.Message);
        EXPECT_EQ(static_cast<int64_t>(recorder.consumed.size()),
                  std::max(c.FailConvertAt, c.FailConsumeAt));
    }
}

// A run that stops for another reason drops the pipeline with frames still queued.
TEST(FramePipeline, DestroyedWhileBusy) {
    Recorder recorder(-1, -1, true, false);
    std::string error;
    ASSERT_TRUE(recorder.pipeline.Start(error));
    EXPECT_EQ(recorder.Push(20, error), 20);
}

} // namespace
