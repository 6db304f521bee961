#pragma once

// Whether a quantity sampled once per cycle (memory after each run) keeps growing. One difference
// between the first and the last sample is mostly noise: heaps grow in steps, and a busy machine
// moves when the system's own caches settle. A leak grows steadily instead, so it shows in the
// last part of the cycles as much as in the first. The growth per cycle is taken between the
// medians of the second and the last quarter of the samples: the first quarter is the warm-up,
// and the medians ignore single steps and spikes.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace growth_trend {

inline double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    return values[middle];
}

inline double MedianOfQuarter(const std::vector<double>& samples, size_t quarter) {
    const size_t size = samples.size();
    return Median(std::vector<double>(samples.begin() + size * quarter / 4,
                                      samples.begin() + size * (quarter + 1) / 4));
}

} // namespace growth_trend

// The late growth per cycle of the samples (at least 8 of them): between the median of the second
// quarter and the median of the last, divided by the cycles between the two quarters' middles.
inline double LateGrowthPerCycle(const std::vector<double>& samples) {
    using namespace growth_trend;
    if (samples.size() < 8) {
        return 0;
    }
    const double cycles = samples.size() / 2.0;
    return (MedianOfQuarter(samples, 3) - MedianOfQuarter(samples, 1)) / cycles;
}
