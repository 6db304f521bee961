#pragma once

// ReadMusicTags: a music file's title, artist, album and cover picture, through FFmpeg.

#include <cstdint>
#include <string>
#include <vector>

struct MusicTags {
    std::string Title, Artist, Album; // UTF-8; empty where the file has none
    std::vector<uint8_t> Cover;       // the attached picture's file bytes (PNG or JPEG), if any
};

// The tags of the container and of its first audio stream (Ogg keeps them there), and the first
// attached picture (ID3 APIC, FLAC PICTURE, MP4 covr, Ogg METADATA_BLOCK_PICTURE). False with a
// one-line reason when the file cannot be opened.
bool ReadMusicTags(const std::string& path, MusicTags& tags, std::string& error);
