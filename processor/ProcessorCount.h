#pragma once

// ProcessorCount: how many processors this process may run on.

#include <cstdint>
#include <string_view>

// The processors in the process's affinity mask (which `taskset` and container runtimes narrow),
// lowered to a CPU quota of its control group where one is set; at least 1. Linux only: 1
// elsewhere, where the renderer draws on one thread anyway.
int32_t AvailableProcessors();

// The processors a control group's CPU quota is worth: `text` is cgroup v2's cpu.max ("max 100000"
// or "150000 100000", quota and period in microseconds), or cgroup v1's cfs_quota_us and
// cfs_period_us joined by a space ("-1 100000"). The quota over the period, rounded up (a quota
// of one and a half processors keeps two busy part of the time); 0 for no limit or text that
// says none.
int32_t ProcessorsOfQuota(std::string_view text);
