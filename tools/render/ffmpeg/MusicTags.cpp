// ReadMusicTags: the tags and the cover picture that FFmpeg's demuxers find.

#include "tools/render/ffmpeg/MusicTags.h"

#include "tools/render/ffmpeg/FfmpegSupport.h"

namespace {

// Opens a music file through FFmpeg's demuxer, takes three text tags from the container or,
// failing that, from its audio streams, and copies out the first attached picture. The opened
// context belongs to a unique_ptr whose deleter closes it on return.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

std::string Tag(const AVDictionary* tags, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
    return entry != nullptr && entry->value != nullptr ? entry->value : "";
}

} // namespace

bool ReadMusicTags(const std::string& path, MusicTags& tags, std::string& error) {
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* opened = nullptr;
    // The prefix names the protocol outright, so a colon in a file name such as "a:b.mp3" is not
    // taken for one.
    const std::string url = "file:" + path;
    const int code = avformat_open_input(&opened, url.c_str(), nullptr, nullptr);
    if (code < 0) {
        error = "cannot read the tags of " + path + ": " + FfmpegError(code);
        return false;
    }
    std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    // Ogg's comments belong to the stream; the others' to the file.
    avformat_find_stream_info(format.get(), nullptr);
    const auto find = [&](const char* key) {
        std::string value = Tag(format->metadata, key);
        // The container's value wins; a stream is asked only while the value is still empty.
        for (unsigned i = 0; value.empty() && i < format->nb_streams; ++i) {
            if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                value = Tag(format->streams[i]->metadata, key);
            }
        }
        return value;
    };
    tags.Title = find("title");
    tags.Artist = find("artist");
    tags.Album = find("album");
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0 &&
            stream->attached_pic.size > 0) {
            // Copied because the picture's bytes belong to the context, which closes on return.
            tags.Cover.assign(stream->attached_pic.data,
                              stream->attached_pic.data + stream->attached_pic.size);
            break;
        }
    }
    return true;
}
