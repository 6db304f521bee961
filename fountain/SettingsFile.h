#pragma once

// Where a settings file is read, on every platform: the plug-in's reader (plugin/SettingsFile.cpp)
// and the renderer's (tools/render/SettingsFile.cpp) open the file their own way and hand its
// pieces through this one loop to the one parser (fountain/SettingsReader.h).

#include "fountain/SettingsReader.h"

#include <cstddef>
#include <cstdint>

// Feeds `reader` the pieces that `readPiece(buffer, capacity, count)` reads into `buffer` (false
// on a failure, whose code the caller keeps; a count of 0 at the end of the file) until its seven
// lines are stored or the file ends; `seePiece(bytes, count)` is shown each piece as well. The
// caller finishes the reader once the file is closed. After a failure the lines before the one
// being read stay stored.
template <typename ReadPiece, typename SeePiece>
bool FeedSettingsFile(SettingsReader& reader, uint8_t* buffer, size_t capacity,
                      ReadPiece&& readPiece, SeePiece&& seePiece) {
    while (!reader.Complete()) {
        size_t count = 0;
        if (!readPiece(buffer, capacity, count)) {
            return false;
        }
        if (count == 0) {
            break;
        }
        reader.Feed(buffer, count);
        seePiece(buffer, count);
    }
    return true;
}
