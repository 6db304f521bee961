#pragma once

// std::from_chars and std::to_chars for double, for emscripten's libc++.

#include <charconv>

// std::from_chars and std::to_chars for double as the C++17 library gives them, for a standard
// library that lacks them (emscripten's libc++ 13): the general format read, and the shortest
// representation that reads back to the same double, fixed or scientific, whichever is shorter.
namespace float_charconv {

std::from_chars_result FromChars(const char* first, const char* last, double& value);
std::to_chars_result ToChars(char* first, char* last, double value);

} // namespace float_charconv
