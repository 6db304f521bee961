#pragma once

// The checks of glowmote-render's option values, as free functions: the option table stores
// through them, and the page checks its own fields with the same ones. Each is false for a text
// it does not take, and leaves the value alone then.

#include <cstdint>
#include <span>
#include <string_view>

// A whole number from `least` to `most`, in decimal, nothing around it.
bool ParseWholeNumber(std::string_view text, int64_t least, int64_t most, int64_t& value);
// A finite decimal number, 0 or more ("2", "0.5", "1e3").
bool ParseNonNegativeNumber(std::string_view text, double& value);
// One of `names`, exactly: its place in the list.
bool ParseChoice(std::string_view text, std::span<const std::string_view> names, size_t& index);
// "1280x720": a width and a height, each from 1 to `most`.
bool ParseSize(std::string_view text, int32_t most, int32_t& width, int32_t& height);
// "#rrggbb" or "rrggbb" in hexadecimal, either case: 0xRRGGBB.
bool ParseColour(std::string_view text, uint32_t& rgb);
// A time of 0 or more: seconds ("90", "2.5"), or minutes and seconds ("1:30", "1:02.5"), or hours,
// minutes and seconds ("1:00:00"); the minutes and seconds after a colon are below 60.
bool ParseTime(std::string_view text, double& seconds);
// Whether `path` names a file (not only an extension or a folder) ending in "." and one of the
// space-separated `extensions`, in any case.
bool HasExtension(std::string_view path, std::string_view extensions);
