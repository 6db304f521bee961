#pragma once

// The memory this process has committed, measured in a way that works under Wine too (there
// GetProcessMemoryInfo gives zeros): by walking the address space.

#include <windows.h>

#include <cstdint>

// Bytes of committed private memory: the heaps, stacks and every allocation of the process, not
// the images of its program and DLLs nor mapped files.
inline uint64_t CommittedPrivateBytes() {
    uint64_t bytes = 0;
    MEMORY_BASIC_INFORMATION region = {};
    for (const char* address = nullptr;
         VirtualQuery(address, &region, sizeof region) == sizeof region;
         address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            bytes += region.RegionSize;
        }
        if (region.RegionSize == 0) {
            break;
        }
    }
    return bytes;
}
