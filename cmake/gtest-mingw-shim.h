// Forced into GoogleTest's sources in the win32 tree. The win32 thread model has no std::mutex or
// std::condition_variable, which GoogleTest's Notification uses; an event does the same job.
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#define GTEST_HAS_NOTIFICATION_ 1
namespace testing {
namespace internal {
class Notification {
  public:
    Notification() : Event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Notification() { CloseHandle(Event); }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    void Notify() { SetEvent(Event); }
    void WaitForNotification() { WaitForSingleObject(Event, INFINITE); }

  private:
    HANDLE Event;
};
} // namespace internal
} // namespace testing
