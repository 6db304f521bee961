#pragma once

// ReadPictureFile: a PNG or JPEG file as an RGB picture.

#include "offscreen/VideoFrame.h"

#include <cstdint>
#include <string>
#include <vector>

// The largest picture read, in pixels a side: larger ones are refused rather than held.
constexpr int32_t MaxPictureSide = 16384;

// Reads a PNG or JPEG file (any of their colour types, transparency dropped) as 8-bit RGB. False
// with a one-line reason for a file that cannot be read, is neither, is damaged or too large.
bool ReadPictureFile(const std::string& path, RgbImage& picture, std::string& error);
// The same from a file's bytes; `name` names it in the reason.
bool ReadPictureBytes(const std::vector<uint8_t>& bytes, const std::string& name, RgbImage& picture,
                      std::string& error);
