#pragma once

// VideoContainerOf: the container a video's file name asks for, for glowmote-render's options and
// the FFmpeg module's video writer.

#include <string_view>

// "mp4", "mkv" or "webm" from a video file's extension (in any case); empty for any other.
std::string_view VideoContainerOf(std::string_view path);

// How much the video's encoders keep: "standard" is what the files have always had.
enum class VideoQuality { High, Standard, Small };
