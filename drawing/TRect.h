#pragma once

// TRect: a rectangle in surface pixels.

#include <cstdint>

// A rectangle in surface pixels; Right and Bottom are exclusive.
struct TRect {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
};
