#pragma once

// The trace line: one frame's state as one line of JSON.

#include "offscreen/Renderer.h"

#include <string>

// A double in the shortest form that reads back to the same double ("0.1", "1e-05", "-0");
// NaN, Infinity and -Infinity, as JavaScript and Python's json module write them, for the values
// that JSON has no number for.
std::string FormatDouble(double value);

// One JSON object on one line, without the line feed.
std::string TraceLine(const FrameRecord& record);
