#pragma once

// The video's frame, made before the run: its layout, and the base around the fountain (the
// background, the cover picture, the title, artist and album).

#include "tools/render/command/RenderOptions.h"
#include "tools/render/ffmpeg/FfmpegModule.h"

#include <functional>
#include <string>

// The frame of the options' video: the default shape (the fountain alone, zoomed) or
// --video-size's, with the panel of the music's tags and cover (or those the options give) where
// the frame has room. False with a line for a picture or font that cannot be used (a usage
// error); a cover in the music file that cannot be read, and characters no font has, are warned
// about.
bool MakeVideoFrame(const RenderOptions& options, const RgbImage* background,
                    const FfmpegModule& ffmpeg, VideoFrameSetup& frame,
                    const std::function<void(const std::string&)>& warn, std::string& error);
