#pragma once

// Where a settings file is read, on every platform: the plug-in's reader
// (plugin/SettingsFile.cpp) and the renderer's (tools/render/command/SettingsFile.cpp) open the
// file their own way and hand its pieces through this one loop to the one parser
// (fountain/SettingsReader.h).

#include "fountain/SettingsReader.h"

#include <cstddef>
#include <cstdint>

// At most this many bytes are read for the seven lines: a path that never ends (a device, a pipe
// that is written to without end, a file that grows while it is read) is taken as if it ended
// there. No settings file a person writes comes near it.
constexpr size_t SettingsReadLimit = size_t{1} << 20;

// Feeds `reader` the pieces that `readPiece(buffer, capacity, count)` reads into `buffer` (false
// on a failure, whose code the caller keeps; a count of 0 at the end of the file) until its seven
// lines are stored, the file ends or SettingsReadLimit bytes are read; `seePiece(bytes, count)` is
// shown each piece as well. The caller finishes the reader once the file is closed. After a
// failure the lines before the one being read stay stored.
template <typename ReadPiece, typename SeePiece>
bool FeedSettingsFile(SettingsReader& reader, uint8_t* buffer, size_t capacity,
                      ReadPiece&& readPiece, SeePiece&& seePiece) {
    size_t total = 0;
    while (!reader.Complete() && total < SettingsReadLimit) {
        size_t count = 0;
        if (!readPiece(buffer,
                       capacity < SettingsReadLimit - total ? capacity : SettingsReadLimit - total,
                       count)) {
            return false;
        }
        if (count == 0) {
            break;
        }
        total += count;
        reader.Feed(buffer, count);
        seePiece(buffer, count);
    }
    return true;
}
