#pragma once

// Included before every source of the web tree. Emscripten's libc++ 13 declares no floating-point
// std::from_chars or std::to_chars, which the settings parser and the explainer call; these give
// them, as the standard specifies them, only where the library has none.
#include <charconv>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000

#include "web/compat/FloatCharconv.h"

_LIBCPP_BEGIN_NAMESPACE_STD

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return float_charconv::FromChars(first, last, value);
}

inline to_chars_result to_chars(char* first, char* last, double value) {
    return float_charconv::ToChars(first, last, value);
}

_LIBCPP_END_NAMESPACE_STD

#endif
