// The processors a process may run on: its affinity mask and its control group's quota.

#include "processor/ProcessorCount.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

TEST(ProcessorsOfQuota, QuotaOverPeriodRoundedUpAndNoneForNoLimit) {
    const struct {
        const char* Text;
        int32_t Expected;
    } cases[] = {
        {"max 100000\n", 0},    // cgroup v2 without a limit
        {"-1 100000", 0},       // cgroup v1 without a limit
        {"200000 100000\n", 2}, // two processors
        {"150000 100000", 2},   // one and a half keep two busy part of the time
        {"50000 100000", 1},
        {"1 100000", 1},
        {"400000 50000", 8},
        {"0 100000", 0},
        {"100000 0", 0},
        {"", 0}, // a file that could not be read
        {"\n", 0},
        {"100000", 0}, // no period
        {"1e5 100000", 0},
        {"100000 100000 7", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessorsOfQuota(c.Text), c.Expected) << '"' << c.Text << '"';
    }
}

#if defined(__linux__)
// As taskset narrows a process: the count follows this thread's mask, not the machine's size.
TEST(AvailableProcessors, FollowsTheAffinityMask) {
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    EXPECT_LE(AvailableProcessors(), CPU_COUNT(&original));
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    int32_t kept = 0;
    for (int32_t cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
        if (CPU_ISSET(cpu, &original)) {
            CPU_SET(cpu, &narrowed);
            ++kept;
            ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
            const int32_t available = AvailableProcessors();
            EXPECT_GE(available, 1);
            EXPECT_LE(available, kept);
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
}
#endif

} // namespace
