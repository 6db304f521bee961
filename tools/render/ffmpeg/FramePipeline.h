#pragma once

// FramePipeline: frames from the drawing thread, converted on one thread and consumed (encoded)
// on another, so that drawing, conversion and encoding overlap.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The order in which a fixed set of slots passes from one thread to another: the writer fills
// them in turn and the reader takes them in the same order. Either side may wait; neither
// allocates.
class SlotRing {
  public:
    explicit SlotRing(size_t slots) : slots_(slots) {}

    // The writer's next free slot, waiting while all are full; none once cancelled.
    std::optional<size_t> BeginWrite();
    void EndWrite();
    // No more slots will be filled: the reader ends after the last.
    void Close();
    // The reader's next filled slot, waiting while there is none; none once closed and empty, or
    // cancelled.
    std::optional<size_t> BeginRead();
    void EndRead();
    // Either side gives up: both sides' waits end.
    void Cancel();

  private:
    std::mutex mutex_;
    std::condition_variable notFull_, notEmpty_;
    const size_t slots_;
    size_t first_ = 0, filled_ = 0;
    bool closed_ = false, cancelled_ = false;
};

// Each frame is copied into one of a few input slots and returns at once while a slot is free.
// `convert` turns an input slot into the output slot of the same turn, `consume` takes the output
// slots in order; the output slots are the caller's, numbered 0 to `slots` - 1. The first failure
// of either stops the pipeline, and its message comes back from the next Push or from Finish.
class FramePipeline {
  public:
    using Convert = std::function<bool(const uint8_t* input, size_t output, std::string& error)>;
    using Consume = std::function<bool(size_t output, std::string& error)>;

    FramePipeline(size_t frameBytes, size_t slots, Convert convert, Consume consume);
    // Stops the threads without waiting for the frames still queued.
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    bool Start(std::string& error);
    // Copies `frame` (frameBytes long) in; false once the pipeline has failed.
    bool Push(const uint8_t* frame, std::string& error);
    // Waits until every frame pushed has been consumed and ends the threads.
    bool Finish(std::string& error);

  private:
    void ConvertFrames();
    void ConsumeFrames();
    void Fail(const std::string& message);
    bool Failed(std::string& error);
    void Stop();

    const size_t frameBytes_;
    Convert convert_;
    Consume consume_;
    std::vector<std::vector<uint8_t>> inputs_;
    SlotRing toConvert_, toConsume_;
    std::mutex failureMutex_;
    std::optional<std::string> failure_;
    std::thread converter_, consumer_;
};
