// VideoContainerOf, apart from the options, for the FFmpeg module too.

#include "offscreen/VideoContainer.h"

#include <string>

// Lower-cases what follows the last dot, ASCII letters only, and matches it against three
// literals; the view returned points at a literal, so it outlives `path`.
std::string_view VideoContainerOf(std::string_view path) {
    const size_t dot = path.rfind('.');
    std::string extension;
    for (const char c : path.substr(dot == std::string_view::npos ? path.size() : dot + 1)) {
        extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    for (const std::string_view known : {"mp4", "mkv", "webm"}) {
        // A name that is only the extension, as "clips/.mp4", counts as having none.
        if (extension == known && dot != 0 && path[dot - 1] != '/') {
            return known;
        }
    }
    return {};
}
