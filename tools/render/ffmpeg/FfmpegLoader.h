#pragma once

// LoadFfmpegModule: glowmote-render-ffmpeg.so, opened on first use.

#include "tools/render/ffmpeg/FfmpegModule.h"

#include <string>

// The FFmpeg module: the one linked into the program where it is (the tests), else the file
// beside the program (the build tree) or in its installed place, looked for from the program's
// own location only. Null with a one-line reason, dlerror's where it has one, when it cannot be
// opened or comes from another build. Opened once; it stays for the life of the process.
const FfmpegModule* LoadFfmpegModule(std::string& error);
