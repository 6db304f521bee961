// --trace FILE: a JSON line per frame.

#include "tools/render/outputs/Sinks.h"

#include "offscreen/TraceLine.h"
#include "tools/render/command/AtomicOutput.h"
#include "tools/render/command/OutputChecks.h"

#include <cerrno>
#include <cstdio>

namespace {

// --trace FILE: one line per frame; "-" writes them to standard output as they come.
class TraceSink : public FrameSink {
  public:
    // output_ gets the path even when it is "-", but Open, Finish and Commit then leave it alone.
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
        // The stream is buffered, so a full disk may go unnoticed here and show only when Finish
        // flushes or closes.
        if (std::fprintf(stream_, "%s\n", TraceLine(record).c_str()) < 0) {
            error = CannotWrite(path_, errno);
            return false;
        }
        return true;
    }

    bool Finish(std::string& error) override {
        if (path_ == "-") {
            // Standard output belongs to the process, so it is flushed and not closed. Lines still
            // in the buffer can fail here.
            if (std::fflush(stdout) != 0) {
                error = CannotWrite("standard output", errno);
                return false;
            }
            return true;
        }
        return output_.Close(error);
    }

    // Lines sent to standard output are already out, so there is nothing to put in place.
    bool Commit(std::string& error) override { return path_ == "-" || output_.Commit(error); }

  private:
    std::string path_;
    AtomicOutput output_;
    // Borrowed, either stdout or the stream of output_. It is null until Open, which must succeed
    // before AddRecord.
    std::FILE* stream_ = nullptr;
};

} // namespace

std::unique_ptr<FrameSink> MakeTraceSink(const SinkSetup& setup) {
    return std::make_unique<TraceSink>(setup.Options.TracePath);
}
