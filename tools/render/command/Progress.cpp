// Progress: the renderer's progress line on the terminal.

#include "tools/render/command/Progress.h"

#include <string>

#ifdef _WIN32
#include <io.h>
// Prints a frame count with its rate, elapsed time and estimated remainder, at a limited pace.
// Update keeps quiet through the start of a run and between intervals, then calls Show, which
// notes that a line is out and when. Finish prints a last line only if one was shown, so a short
// run stays silent. Whether the stream is a terminal decides both the pace and whether a line
// overwrites the one before.
#define GLOWMOTE_ISATTY _isatty
#define GLOWMOTE_FILENO _fileno
#else
#include <unistd.h>
#define GLOWMOTE_ISATTY isatty
#define GLOWMOTE_FILENO fileno
#endif

namespace {

constexpr std::chrono::seconds QuietStart{2};
constexpr std::chrono::milliseconds TerminalInterval{250};
constexpr std::chrono::seconds LogInterval{5};

} // namespace

// A total of 0 or less switches the line off, which also keeps Show from dividing by zero.
Progress::Progress(bool enabled, int64_t totalFrames, std::FILE* stream)
    : enabled_(enabled && totalFrames > 0), total_(totalFrames), stream_(stream),
      terminal_(GLOWMOTE_ISATTY(GLOWMOTE_FILENO(stream)) != 0), start_(Clock::now()),
      lastShown_(start_) {}

void Progress::Update(int64_t framesDone) {
    if (!enabled_) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now - start_ < QuietStart ||
        (shown_ && now - lastShown_ < (terminal_ ? TerminalInterval : LogInterval))) {
        return;
    }
    Show(framesDone, now);
}

std::string ClockText(double seconds) {
    // Rounded before it is split, so 59.6 gives "1:00" and not "0:60".
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

void Progress::Show(int64_t framesDone, Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? framesDone / seconds : 0;
    // With 300 of 900 frames done in 3 seconds the rate is 100, so the 600 left give "about 0:06
    // to go".
    const std::string remaining =
        framesDone >= total_ ? "done"
        : rate > 0           ? "about " + ClockText((total_ - framesDone) / rate) + " to go"
                             : "";
    // Trailing spaces wipe what a longer earlier line left on a terminal.
    std::fprintf(stream_,
                 "%sglowmote-render: frame %lld of %lld (%d%%), %.0f frames/s, %s elapsed, %s%s",
                 terminal_ ? "\r" : "", static_cast<long long>(framesDone),
                 static_cast<long long>(total_), static_cast<int>(framesDone * 100 / total_), rate,
                 ClockText(seconds).c_str(), remaining.c_str(), terminal_ ? "   " : "\n");
    std::fflush(stream_);
    shown_ = true;
    lastShown_ = now;
}

void Progress::Finish(int64_t framesDone) {
    if (!shown_) {
        return;
    }
    Show(framesDone, Clock::now());
    if (terminal_) {
        std::fputc('\n', stream_);
    }
    // A second Finish then prints nothing.
    shown_ = false;
}
