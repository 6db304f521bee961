// FramePipeline: a bounded hand-off of frames through two worker threads.

#include "tools/render/ffmpeg/FramePipeline.h"

#include <cstring>
#include <system_error>
#include <utility>

// Carries frames in order from the caller's thread through a converting and a consuming thread.
// Push copies a frame into inputs_ and its slot passes through toConvert_; convert_ then fills a
// slot of toConsume_, which consume_ gets. The rings hand out only indexes, and a slot changes
// sides when the End call follows its Begin. A full ring blocks its writer, so a slow consumer
// holds Push back. The first failure is kept and stops the work.
std::optional<size_t> SlotRing::BeginWrite() {
    std::unique_lock lock(mutex_);
    notFull_.wait(lock, [&] { return filled_ < slots_ || cancelled_; });
    if (cancelled_) {
        return std::nullopt;
    }
    // The free slot after the filled ones: with 3 slots, first_ 2 and filled_ 2, it is (2 + 2) % 3
    // = 1.
    return (first_ + filled_) % slots_;
}

void SlotRing::EndWrite() {
    {
        std::lock_guard lock(mutex_);
        ++filled_;
    }
    notEmpty_.notify_one();
}

void SlotRing::Close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    notEmpty_.notify_one();
}

std::optional<size_t> SlotRing::BeginRead() {
    std::unique_lock lock(mutex_);
    notEmpty_.wait(lock, [&] { return filled_ > 0 || closed_ || cancelled_; });
    // After Close the frames still queued are given out first; after Cancel they are dropped.
    if (cancelled_ || filled_ == 0) {
        return std::nullopt;
    }
    return first_;
}

// The slot counts as filled until this call, so the writer cannot overwrite it while it is being
// read.
void SlotRing::EndRead() {
    {
        std::lock_guard lock(mutex_);
        first_ = (first_ + 1) % slots_;
        --filled_;
    }
    notFull_.notify_one();
}

void SlotRing::Cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    notFull_.notify_all();
    notEmpty_.notify_all();
}

FramePipeline::FramePipeline(size_t frameBytes, size_t slots, Convert convert, Consume consume)
    : frameBytes_(frameBytes), convert_(std::move(convert)), consume_(std::move(consume)),
      inputs_(slots, std::vector<uint8_t>(frameBytes)), toConvert_(slots), toConsume_(slots) {}

FramePipeline::~FramePipeline() {
    Stop();
}

bool FramePipeline::Start(std::string& error) {
    try {
        converter_ = std::thread(&FramePipeline::ConvertFrames, this);
        consumer_ = std::thread(&FramePipeline::ConsumeFrames, this);
    } catch (const std::system_error& e) {
        // The first thread may already be waiting for a frame; Stop wakes and joins it.
        Stop();
        error = std::string("cannot start a thread: ") + e.what();
        return false;
    }
    return true;
}

bool FramePipeline::Push(const uint8_t* frame, std::string& error) {
    const std::optional<size_t> slot = toConvert_.BeginWrite();
    if (!slot) {
        return !Failed(error);
    }
    std::memcpy(inputs_[*slot].data(), frame, frameBytes_);
    toConvert_.EndWrite();
    // The failure reported here may come from an earlier frame, as the workers run behind the
    // caller.
    return !Failed(error);
}

// Lets queued frames run through: the converter empties toConvert_ and closes toConsume_, which in
// turn lets the consumer end.
bool FramePipeline::Finish(std::string& error) {
    toConvert_.Close();
    if (converter_.joinable()) {
        converter_.join();
    }
    if (consumer_.joinable()) {
        consumer_.join();
    }
    return !Failed(error);
}

void FramePipeline::ConvertFrames() {
    std::string error;
    while (const std::optional<size_t> input = toConvert_.BeginRead()) {
        const std::optional<size_t> output = toConsume_.BeginWrite();
        if (!output) {
            break;
        }
        if (!convert_(inputs_[*input].data(), *output, error)) {
            Fail(error);
            break;
        }
        toConsume_.EndWrite();
        toConvert_.EndRead();
    }
    // Whatever ended the loop, the consumer finishes what it was given and the writer stops
    // waiting for room.
    toConsume_.Close();
    toConvert_.Cancel();
}

void FramePipeline::ConsumeFrames() {
    std::string error;
    while (const std::optional<size_t> output = toConsume_.BeginRead()) {
        if (!consume_(*output, error)) {
            // Recorded before the cancel, so that a Push woken by the shutdown finds the message.
            Fail(error);
            toConsume_.Cancel();
            return;
        }
        toConsume_.EndRead();
    }
}

void FramePipeline::Fail(const std::string& message) {
    std::lock_guard lock(failureMutex_);
    if (!failure_) {
        failure_ = message;
    }
}

bool FramePipeline::Failed(std::string& error) {
    std::lock_guard lock(failureMutex_);
    if (failure_) {
        error = *failure_;
    }
    return failure_.has_value();
}

// Unlike Finish, drops the frames still queued. The joinable checks let it run again after either.
void FramePipeline::Stop() {
    toConvert_.Cancel();
    toConsume_.Cancel();
    if (converter_.joinable()) {
        converter_.join();
    }
    if (consumer_.joinable()) {
        consumer_.join();
    }
}
