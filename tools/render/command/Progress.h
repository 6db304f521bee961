#pragma once

// Progress: the renderer's progress line, and clock texts.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// Minutes and seconds ("3:07"), with hours when there are any ("1:02:03").
std::string ClockText(double seconds);

// A progress line on stderr, shown only once a run has taken more than two seconds: rewritten in
// place on a terminal, a new line every few seconds elsewhere.
class Progress {
  public:
    Progress(bool enabled, int64_t totalFrames, std::FILE* stream = stderr);
    void Update(int64_t framesDone);
    // Shows the final count and ends the line, if a line was shown.
    void Finish(int64_t framesDone);

  private:
    using Clock = std::chrono::steady_clock;
    void Show(int64_t framesDone, Clock::time_point now);

    bool enabled_;
    int64_t total_;
    std::FILE* stream_;
    bool terminal_;
    bool shown_ = false;
    Clock::time_point start_;
    Clock::time_point lastShown_;
};
