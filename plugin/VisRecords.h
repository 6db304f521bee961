/*
 * Fixes the memory layout through which a host reads a header, asks its getModule for a module
 * record and then drives that module by the function pointers stored in it. In a 32-bit Windows
 * build the assertions at the end pin each field's offset, so a field that is added, moved or
 * resized stops the build instead of shifting what the other side reads.
 */
#pragma once

// winampVisHeader and winampVisModule: the records host and plug-in share.

#include <windows.h>

// The records through which the host finds and drives the visualization. Their layout is shared
// with the host byte for byte: 32-bit fields, no gaps, C calling convention throughout.

struct winampVisModule {
    const char* description;
    HWND hwndParent;
    HINSTANCE hDllInstance;
    int sRate;
    int nCh;
    int latencyMs;
    int delayMs;
    int spectrumNch;
    int waveformNch;
    unsigned char spectrumData[2][576];
    // Render takes its level from [0][575], the last byte of the first row, so a shorter row would
    // put that read outside its channel.
    unsigned char waveformData[2][576];
    void(__cdecl* Config)(winampVisModule* module);
    int(__cdecl* Init)(winampVisModule* module);
    int(__cdecl* Render)(winampVisModule* module);
    void(__cdecl* Quit)(winampVisModule* module);
    void* userData;
};

struct winampVisHeader {
    int version;
    const char* description;
    winampVisModule*(__cdecl* getModule)(int which);
};

#if defined(_WIN32) && !defined(_WIN64)
#include <cstddef>
static_assert(sizeof(winampVisHeader) == 12);
static_assert(offsetof(winampVisHeader, version) == 0);
static_assert(offsetof(winampVisHeader, description) == 4);
static_assert(offsetof(winampVisHeader, getModule) == 8);
// Nine 4-byte fields take 36 bytes, the two arrays 2 * 576 = 1152 each and the five pointers 20:
// 36 + 2304 + 20 = 2360.
static_assert(sizeof(winampVisModule) == 2360);
static_assert(offsetof(winampVisModule, description) == 0);
static_assert(offsetof(winampVisModule, hwndParent) == 4);
static_assert(offsetof(winampVisModule, hDllInstance) == 8);
static_assert(offsetof(winampVisModule, sRate) == 12);
static_assert(offsetof(winampVisModule, nCh) == 16);
static_assert(offsetof(winampVisModule, latencyMs) == 20);
static_assert(offsetof(winampVisModule, delayMs) == 24);
static_assert(offsetof(winampVisModule, spectrumNch) == 28);
static_assert(offsetof(winampVisModule, waveformNch) == 32);
static_assert(offsetof(winampVisModule, spectrumData) == 36);
static_assert(offsetof(winampVisModule, waveformData) == 1188);
static_assert(offsetof(winampVisModule, Config) == 2340);
static_assert(offsetof(winampVisModule, Init) == 2344);
static_assert(offsetof(winampVisModule, Render) == 2348);
static_assert(offsetof(winampVisModule, Quit) == 2352);
static_assert(offsetof(winampVisModule, userData) == 2356);
#endif
