// How many processors this process may run on: the affinity mask and a control group's quota.

#include "processor/ProcessorCount.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

bool ParseWhole(std::string_view text, int64_t& value) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end;
}

#if defined(__linux__)

// The text of a file without its trailing line end; empty for a file that cannot be read.
std::string ReadWhole(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    std::string whole = text.str();
    while (!whole.empty() && (whole.back() == '\n' || whole.back() == ' ')) {
        whole.pop_back();
    }
    return whole;
}

// The lowest quota on the way from the group's folder up to the hierarchy's root (a parent's
// limit binds its children), 0 where none is set. `quotaOf` reads one folder's quota text.
template <class QuotaOf>
int32_t LowestQuota(const std::string& root, std::string path, QuotaOf&& quotaOf) {
    int32_t lowest = 0;
    for (;;) {
        const int32_t quota = ProcessorsOfQuota(quotaOf(root + path));
        if (quota > 0 && (lowest == 0 || quota < lowest)) {
            lowest = quota;
        }
        const size_t slash = path.find_last_of('/');
        if (path.empty() || slash == std::string::npos) {
            return lowest;
        }
        path.resize(slash);
    }
}

bool ListsController(std::string_view controllers, std::string_view wanted) {
    for (;;) {
        const size_t comma = controllers.find(',');
        if (controllers.substr(0, comma) == wanted) {
            return true;
        }
        if (comma == std::string_view::npos) {
            return false;
        }
        controllers.remove_prefix(comma + 1);
    }
}

// The quota of this process's control group, 0 where none is set or none can be read. A file
// that is missing reads as empty, which says no limit.
int32_t GroupQuota() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    int32_t lowest = 0;
    while (std::getline(groups, line)) {
        // hierarchy:controllers:path; cgroup v2's single hierarchy has no controllers listed.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        if (path == "/") {
            path.clear();
        }
        int32_t quota = 0;
        if (controllers.empty()) {
            quota = LowestQuota("/sys/fs/cgroup", path, [](const std::string& folder) {
                return ReadWhole(folder + "/cpu.max");
            });
        } else if (ListsController(controllers, "cpu")) {
            for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
                const int32_t found = LowestQuota(mount, path, [](const std::string& folder) {
                    return ReadWhole(folder + "/cpu.cfs_quota_us") + " " +
                           ReadWhole(folder + "/cpu.cfs_period_us");
                });
                quota = found > 0 && (quota == 0 || found < quota) ? found : quota;
            }
        }
        if (quota > 0 && (lowest == 0 || quota < lowest)) {
            lowest = quota;
        }
    }
    return lowest;
}

#endif

} // namespace

int32_t ProcessorsOfQuota(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    const size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return 0;
    }
    std::string_view period = text.substr(space + 1);
    while (!period.empty() && period.front() == ' ') {
        period.remove_prefix(1);
    }
    int64_t quota = 0;
    int64_t length = 0;
    // "max" and v1's -1 say no limit; so does anything that is not two positive numbers.
    if (!ParseWhole(text.substr(0, space), quota) || !ParseWhole(period, length) || quota <= 0 ||
        length <= 0) {
        return 0;
    }
    const int64_t processors = (quota + length - 1) / length;
    return processors > INT32_MAX ? INT32_MAX : static_cast<int32_t>(processors);
}

int32_t AvailableProcessors() {
    // Elsewhere (Windows, the page) the renderer draws on one thread whatever this says.
    int32_t processors = 1;
#if defined(__linux__)
    cpu_set_t mask;
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        processors = CPU_COUNT(&mask);
    }
    const int32_t quota = GroupQuota();
    if (quota > 0 && quota < processors) {
        processors = quota;
    }
#endif
    return processors < 1 ? 1 : processors;
}
