#pragma once

// What this process holds of the system's objects, counted in ways that work under Wine too:
// there GetProcessHandleCount and GetGuiResources answer 0 and GetProcessMemoryInfo gives zeros,
// so handles are counted by asking every handle value, GDI objects by asking every GDI table
// index (Wine takes a handle without its generation word), windows by walking them, and memory by
// walking the address space.

#include "tools/hostkit/ProcessMemory.h"

#include <windows.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

struct ProcessResources {
    long Handles = 0;
    long GdiObjects = 0;
    long UserObjects = 0; // GetGuiResources where it answers, otherwise this process's windows
    long Windows = 0;
    uint64_t PrivateBytes = 0; // committed private memory
};

inline std::ostream& operator<<(std::ostream& out, const ProcessResources& r) {
    return out << "handles " << r.Handles << ", GDI " << r.GdiObjects << ", USER " << r.UserObjects
               << ", windows " << r.Windows << ", private " << r.PrivateBytes / 1024 << " kB";
}

namespace process_resources {

inline long ProbeHandles() {
    long count = 0;
    int misses = 0;
    // Handle values are multiples of four, handed out from the bottom of the table.
    for (uintptr_t value = 4; misses < 4096; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
            misses = 0;
        } else {
            ++misses;
        }
    }
    return count;
}

inline long ProbeGdiObjects() {
    long count = 0;
    for (uintptr_t index = 1; index < 0x10000; ++index) {
        count += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0 ? 1 : 0;
    }
    return count;
}

inline BOOL CALLBACK CountChild(HWND, LPARAM count) {
    ++*reinterpret_cast<long*>(count);
    return TRUE;
}

inline BOOL CALLBACK CountTopLevel(HWND window, LPARAM count) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) {
        ++*reinterpret_cast<long*>(count);
        EnumChildWindows(window, &CountChild, count);
    }
    return TRUE;
}

inline long CountWindows() {
    long count = 0;
    EnumWindows(&CountTopLevel, reinterpret_cast<LPARAM>(&count));
    // Message-only windows are not top-level for EnumWindows.
    HWND messageOnly = nullptr;
    while ((messageOnly = FindWindowExW(HWND_MESSAGE, messageOnly, nullptr, nullptr)) != nullptr) {
        CountTopLevel(messageOnly, reinterpret_cast<LPARAM>(&count));
    }
    return count;
}

using ::CommittedPrivateBytes;

inline uint64_t BusyBytes(HANDLE heap) {
    uint64_t bytes = 0;
    if (!HeapLock(heap)) {
        return 0;
    }
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heap, &entry)) {
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
            bytes += entry.cbData;
        }
    }
    HeapUnlock(heap);
    return bytes;
}

// Bytes in the busy blocks of the C runtime's heap, where every new and malloc of this process's
// own code lands, whatever the heap keeps committed: a leak of a few bytes shows here long before
// it commits another page.
inline uint64_t HeapBytesInUse() {
    return BusyBytes(reinterpret_cast<HANDLE>(_get_heap_handle()));
}

inline BOOL CALLBACK CollectOfClass(HWND window, LPARAM context) {
    auto* found = reinterpret_cast<std::pair<const wchar_t*, std::vector<HWND>>*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (process == GetCurrentProcessId() && lstrcmpW(className, found->first) == 0) {
        found->second.push_back(window);
    }
    return TRUE;
}

} // namespace process_resources

// This process's top-level windows of a class (other test programs may show theirs on the same
// desktop).
inline std::vector<HWND> ProcessWindowsOfClass(const wchar_t* className) {
    std::pair<const wchar_t*, std::vector<HWND>> found{className, {}};
    EnumWindows(&process_resources::CollectOfClass, reinterpret_cast<LPARAM>(&found));
    return found.second;
}

inline ProcessResources TakeProcessResources() {
    using namespace process_resources;
    ProcessResources r;
    DWORD handles = 0;
    r.Handles = GetProcessHandleCount(GetCurrentProcess(), &handles) && handles != 0
                    ? static_cast<long>(handles)
                    : ProbeHandles();
    const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    r.GdiObjects = gdi != 0 ? static_cast<long>(gdi) : ProbeGdiObjects();
    r.Windows = CountWindows();
    const DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    r.UserObjects = user != 0 ? static_cast<long>(user) : r.Windows;
    r.PrivateBytes = CommittedPrivateBytes();
    return r;
}
