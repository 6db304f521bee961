// DecodeAudioFile and DecodeAudioBytes: any audio FFmpeg's libraries read, from a file or memory.

#include "tools/render/ffmpeg/AudioDecoder.h"

#include "audio/SampleRounding.h"
#include "audio/Wav.h"

#include "tools/render/ffmpeg/FfmpegSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct IoCloser {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

struct MemoryInput {
    const uint8_t* Data;
    size_t Size;
    size_t Position = 0;
};

int ReadMemory(void* opaque, uint8_t* buffer, int size) {
    auto* input = static_cast<MemoryInput*>(opaque);
    const size_t count = std::min(static_cast<size_t>(size), input->Size - input->Position);
    if (count == 0) {
        return AVERROR_EOF;
    }
    std::memcpy(buffer, input->Data + input->Position, count);
    input->Position += count;
    return static_cast<int>(count);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* input = static_cast<MemoryInput*>(opaque);
    if (whence == AVSEEK_SIZE) {
        return static_cast<int64_t>(input->Size);
    }
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = static_cast<int64_t>(input->Position);
        break;
    case SEEK_END:
        base = static_cast<int64_t>(input->Size);
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < -base || offset > static_cast<int64_t>(input->Size) - base) {
        return AVERROR(EINVAL);
    }
    input->Position = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(input->Position);
}

uint32_t ReadBig32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// An Ogg file ends with a whole page that closes its stream; a cut one ends inside a page, or
// after a page that is not the last. The demuxer reads either quietly.
bool OggCutShort(AVIOContext* io, int64_t size) {
    constexpr int64_t LongestPage = 27 + 255 + 255 * 255;
    const int64_t start = std::max<int64_t>(0, size - LongestPage);
    std::vector<uint8_t> tail(static_cast<size_t>(size - start));
    if (avio_seek(io, start, SEEK_SET) < 0 ||
        avio_read(io, tail.data(), static_cast<int>(tail.size())) !=
            static_cast<int>(tail.size())) {
        return false;
    }
    for (size_t at = tail.size() >= 4 ? tail.size() - 4 + 1 : 0; at-- > 0;) {
        const uint8_t* page = tail.data() + at;
        if (std::memcmp(page, "OggS", 4) != 0) {
            continue;
        }
        if (at + 27 > tail.size()) {
            return true; // cut inside a page's header
        }
        if (page[4] != 0) {
            continue;
        }
        const size_t segments = page[26];
        if (at + 27 + segments > tail.size()) {
            return true;
        }
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) {
            body += page[27 + i];
        }
        const size_t end = at + 27 + segments + body;
        if (end != tail.size()) {
            return end > tail.size();
        }
        constexpr uint8_t EndOfStream = 4;
        return (page[5] & EndOfStream) == 0;
    }
    return false;
}

// MP4 and QuickTime files are a row of boxes, each with its length; a cut file's last box claims
// more than is left. (With the index box last, nothing can be read at all.)
bool BoxesCutShort(AVIOContext* io, int64_t size) {
    int64_t offset = 0;
    for (int boxes = 0; offset + 8 <= size && boxes < 100000; ++boxes) {
        uint8_t head[16];
        if (avio_seek(io, offset, SEEK_SET) < 0 || avio_read(io, head, 16) < 8) {
            return false;
        }
        uint64_t length = ReadBig32(head);
        if (length == 1) {
            if (offset + 16 > size) {
                return true;
            }
            length = uint64_t{ReadBig32(head + 8)} << 32 | ReadBig32(head + 12);
        } else if (length == 0) {
            return false; // the box runs to the end of the file
        }
        if (length < 8) {
            return false;
        }
        if (length > static_cast<uint64_t>(size - offset)) {
            return true;
        }
        offset += static_cast<int64_t>(length);
    }
    return false;
}

// Whether the file holds less than it says. WAV files state their length exactly, but FFmpeg
// clamps it to the file's size, so their header is asked; Ogg and MP4 files by their pages and
// boxes; other containers are taken at their stated length when it is not a guess from the bit
// rate, with room for codec padding.
bool CutShort(AVFormatContext* format, int streamIndex, double decodedSeconds) {
    AVIOContext* io = format->pb;
    if (io == nullptr) {
        return false;
    }
    const int64_t size = avio_size(io);
    const std::string name = format->iformat->name;
    if (name == "wav") {
        uint8_t head[4096];
        if (size <= 0 || avio_seek(io, 0, SEEK_SET) < 0) {
            return false;
        }
        const int got = avio_read(io, head, sizeof head);
        return got > 0 &&
               WavDataCutShort(head, static_cast<size_t>(got), static_cast<uint64_t>(size));
    }
    if (name == "ogg") {
        return size > 0 && OggCutShort(io, size);
    }
    if (name.rfind("mov,", 0) == 0 && size > 0 && BoxesCutShort(io, size)) {
        return true;
    }
    const AVStream* stream = format->streams[streamIndex];
    if (format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE ||
        stream->duration == AV_NOPTS_VALUE || stream->duration <= 0) {
        return false;
    }
    const double stated = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    return decodedSeconds < stated - std::max(0.5, stated * 0.05);
}

// Demuxers whose files only name other files (lists, playlists, manifests): the user named one
// file, and only that file is read.
bool NamesOtherFiles(const AVInputFormat* format) {
    static const char* const names[] = {"concat", "hls", "dash", "imf", "sdp", "image2"};
    for (const char* name : names) {
        if (std::strcmp(format->name, name) == 0) {
            return true;
        }
    }
    return false;
}

// A DASH manifest (XML whose root is MPD) that FFmpeg's dash demuxer does not claim, for want of a
// profile it knows, probes as what its name says (an .m4a as MP4), and would read as a cut file.
bool DashManifest(AVIOContext* io) {
    uint8_t head[4096];
    if (avio_seek(io, 0, SEEK_SET) < 0) {
        return false;
    }
    const int got = avio_read(io, head, sizeof head);
    avio_seek(io, 0, SEEK_SET);
    if (got <= 0) {
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(head), static_cast<size_t>(got));
    const size_t start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return start != std::string_view::npos && text[start] == '<' &&
           text.find("<MPD") != std::string_view::npos;
}

std::string Describe(const AVInputFormat* format) {
    return std::string(format->long_name != nullptr ? format->long_name : format->name) + " (" +
           format->name + ")";
}

// Every other file or address a demuxer would open is refused, and the first one kept for the
// message.
int RefuseOtherFile(AVFormatContext* format, AVIOContext**, const char* url, int, AVDictionary**) {
    auto* refused = static_cast<std::string*>(format->opaque);
    if (refused != nullptr && refused->empty()) {
        *refused = url != nullptr && *url != '\0' ? url : "another file";
    }
    return AVERROR(EPERM);
}

// Floating-point samples become 16 bits by the rule the Windows build's WAV reader follows, which
// gives NaN and infinities a sound value (FFmpeg's converter leaves them to the processor).
bool ConvertFloats(const AVFrame* frame, int16_t* out) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool isDouble = format == AV_SAMPLE_FMT_DBL || format == AV_SAMPLE_FMT_DBLP;
    if (!isDouble && format != AV_SAMPLE_FMT_FLT && format != AV_SAMPLE_FMT_FLTP) {
        return false;
    }
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const int channels = frame->ch_layout.nb_channels;
    for (int i = 0; i < frame->nb_samples; ++i) {
        for (int channel = 0; channel < channels; ++channel) {
            const uint8_t* plane = frame->extended_data[planar ? channel : 0];
            const size_t index =
                planar ? static_cast<size_t>(i) : static_cast<size_t>(i) * channels + channel;
            const double value = isDouble ? reinterpret_cast<const double*>(plane)[index]
                                          : reinterpret_cast<const float*>(plane)[index];
            out[static_cast<size_t>(i) * channels + channel] = FloatSampleToInt16(value);
        }
    }
    return true;
}

// A WAV's integer samples fill their blocks, each block size / channels bytes wide with its bits
// at the top (24 bits in 32, 12 in 16); FFmpeg takes the width from the bits. The block decides,
// as in the Windows build's reader.
const AVCodec* BlockWidthDecoder(AVCodecParameters* parameters, const AVCodec* codec) {
    static const AVCodecID byWidth[] = {AV_CODEC_ID_PCM_U8, AV_CODEC_ID_PCM_S16LE,
                                        AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S32LE};
    const bool integer =
        std::find(std::begin(byWidth), std::end(byWidth), parameters->codec_id) !=
            std::end(byWidth) ||
        (parameters->codec_id == AV_CODEC_ID_PCM_F24LE && parameters->codec_tag != 3);
    const int channels = parameters->ch_layout.nb_channels;
    if (!integer || channels < 1 || parameters->block_align % channels != 0) {
        return codec;
    }
    const int width = parameters->block_align / channels;
    if (width < 1 || width > 4 || byWidth[width - 1] == parameters->codec_id) {
        return codec;
    }
    const AVCodec* wide = avcodec_find_decoder(byWidth[width - 1]);
    if (wide == nullptr) {
        return codec;
    }
    parameters->codec_id = byWidth[width - 1];
    parameters->bits_per_coded_sample = 8 * width;
    return wide;
}

class Decoder {
  public:
    // Reads the stream from `format`, which is open.
    bool Decode(AVFormatContext* format, Audio& audio, std::string& error, std::string& warning);

  private:
    bool Open(AVFormatContext* format, std::string& error);
    bool Receive(Audio& audio, std::string& error);
    bool Append(const AVFrame* frame, Audio& audio, std::string& error);

    int stream_ = -1;
    CodecContext codec_;
    Resampler resampler_;
    Frame frame_{av_frame_alloc()};
    std::vector<int16_t> converted_;
    int channels_ = 0;
    bool damaged_ = false;
};

bool Decoder::Open(AVFormatContext* format, std::string& error) {
    int code = avformat_find_stream_info(format, nullptr);
    if (code < 0) {
        error = "not an audio file FFmpeg reads (" + FfmpegError(code) + ")";
        return false;
    }
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0 || codec == nullptr) {
        error = stream_ == AVERROR_DECODER_NOT_FOUND ? "no decoder for its audio"
                                                     : "the file has no audio stream";
        return false;
    }
    AVCodecParameters* parameters = format->streams[stream_]->codecpar;
    if (std::strcmp(format->iformat->name, "wav") == 0) {
        codec = BlockWidthDecoder(parameters, codec);
    }
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_ || !frame_ || avcodec_parameters_to_context(codec_.get(), parameters) < 0 ||
        (code = avcodec_open2(codec_.get(), codec, nullptr)) < 0) {
        error = "cannot open its audio decoder";
        return false;
    }
    if (codec_->ch_layout.nb_channels < 1 || codec_->sample_rate < 1 ||
        codec_->sample_rate > 1000000) {
        error = "its audio has no channels or no usable sample rate";
        return false;
    }
    return true;
}

bool Decoder::Append(const AVFrame* frame, Audio& audio, std::string& error) {
    if (frame->ch_layout.nb_channels < 1 || frame->nb_samples < 1) {
        return true;
    }
    if (!resampler_ || frame->ch_layout.nb_channels != channels_ ||
        frame->sample_rate != audio.SampleRate) {
        if (resampler_ && frame->sample_rate != audio.SampleRate) {
            // A stream that changes its rate part-way: the level would run at the wrong speed.
            damaged_ = true;
            return false;
        }
        // Same layout and rate out as in: only the sample format changes, so channel 0 stays
        // channel 0, sample for sample.
        SwrContext* resampler = nullptr;
        // FFmpeg 5.1 takes the layouts by non-const pointer but only reads them.
        auto* layout = const_cast<AVChannelLayout*>(&frame->ch_layout);
        if (swr_alloc_set_opts2(&resampler, layout, AV_SAMPLE_FMT_S16, frame->sample_rate, layout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                nullptr) < 0 ||
            swr_init(resampler) < 0) {
            swr_free(&resampler);
            error = "cannot convert its samples to 16 bits";
            return false;
        }
        resampler_.reset(resampler);
        channels_ = frame->ch_layout.nb_channels;
    }
    converted_.resize(static_cast<size_t>(frame->nb_samples) * channels_);
    uint8_t* out = reinterpret_cast<uint8_t*>(converted_.data());
    const int got =
        ConvertFloats(frame, converted_.data())
            ? frame->nb_samples
            : swr_convert(resampler_.get(), &out, frame->nb_samples,
                          const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got < 0) {
        error = "cannot convert its samples to 16 bits";
        return false;
    }
    const int kept = audio.Channels;
    if (audio.Samples.size() + static_cast<size_t>(got) * kept > MaxAudioSamples) {
        error = "the audio is too long to hold (more than " +
                MaxAudioMinutes(audio.SampleRate, kept) + " minutes)";
        return false;
    }
    for (int i = 0; i < got; ++i) {
        for (int channel = 0; channel < kept; ++channel) {
            audio.Samples.push_back(
                converted_[static_cast<size_t>(i) * channels_ + std::min(channel, channels_ - 1)]);
        }
    }
    return true;
}

bool Decoder::Receive(Audio& audio, std::string& error) {
    for (;;) {
        const int code = avcodec_receive_frame(codec_.get(), frame_.get());
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
            return true;
        }
        if (code < 0) {
            damaged_ = true;
            return true;
        }
        const bool ok = Append(frame_.get(), audio, error);
        av_frame_unref(frame_.get());
        if (!ok && !error.empty()) {
            return false;
        }
    }
}

bool Decoder::Decode(AVFormatContext* format, Audio& audio, std::string& error,
                     std::string& warning) {
    if (!Open(format, error)) {
        return false;
    }
    audio = Audio{};
    audio.SampleRate = codec_->sample_rate;
    audio.Channels = std::min(codec_->ch_layout.nb_channels, 2);
    Packet packet(av_packet_alloc());
    if (!packet) {
        error = "out of memory";
        return false;
    }
    for (;;) {
        const int code = av_read_frame(format, packet.get());
        if (code < 0) {
            damaged_ = damaged_ ||
                       (code != AVERROR_EOF && format->pb != nullptr && !avio_feof(format->pb));
            break;
        }
        if (packet->stream_index == stream_ &&
            avcodec_send_packet(codec_.get(), packet.get()) < 0) {
            damaged_ = true;
        }
        av_packet_unref(packet.get());
        if (!Receive(audio, error)) {
            return false;
        }
    }
    avcodec_send_packet(codec_.get(), nullptr);
    if (!Receive(audio, error)) {
        return false;
    }
    if (audio.Samples.empty()) {
        error = "the file holds no audio samples";
        return false;
    }

    const double decoded = static_cast<double>(audio.FrameCount()) / audio.SampleRate;
    if (CutShort(format, stream_, decoded) || damaged_) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the file is cut short or damaged: only its first %.2f s could be read",
                      decoded);
        warning = text;
    }
    return true;
}

// Opens the container in `io` (named `url`, for its extension) with nothing else readable, and
// decodes it. `io` stays the caller's.
bool DecodeConfined(AVIOContext* io, const char* url, Audio& audio, std::string& error,
                    std::string& warning) {
    const AVInputFormat* probed = nullptr;
    int code = av_probe_input_buffer2(io, &probed, url, nullptr, 0, 0);
    if (code < 0 || probed == nullptr) {
        error = "not an audio file FFmpeg reads (" + FfmpegError(code) + ")";
        return false;
    }
    if (!NamesOtherFiles(probed) && DashManifest(io)) {
        const AVInputFormat* dash = av_find_input_format("dash");
        if (dash == nullptr) {
            error = "it is a list of other files, not audio: a DASH manifest (dash); give the file "
                    "that holds the audio itself";
            return false;
        }
        probed = dash;
    }
    if (NamesOtherFiles(probed)) {
        error = "it is a list of other files, not audio: " + Describe(probed) +
                "; give the file that holds the audio itself";
        return false;
    }
    AVFormatContext* opened = avformat_alloc_context();
    if (opened == nullptr) {
        error = "out of memory";
        return false;
    }
    std::string refused;
    opened->pb = io;
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    opened->opaque = &refused;
    opened->io_open = RefuseOtherFile;
    // The contexts a demuxer makes of its own do not take io_open over, but do take this.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    code = avformat_open_input(&opened, url, probed, &options);
    av_dict_free(&options);
    std::unique_ptr<AVFormatContext, FormatCloser> format(code < 0 ? nullptr : opened);
    bool ok = code >= 0;
    if (!ok) {
        error = "not an audio file FFmpeg reads (" + FfmpegError(code) + ")";
    } else {
        ok = Decoder().Decode(format.get(), audio, error, warning);
    }
    if (!refused.empty()) {
        error = "the file (" + Describe(probed) + ") refers to " + refused +
                ", which is not read: only the file named is";
        return false;
    }
    if (!ok && std::string(probed->name).rfind("mov,", 0) == 0) {
        const int64_t size = avio_size(io);
        if (size > 0 && BoxesCutShort(io, size)) {
            error = "the file is cut short before its index, so none of its audio can be read";
        }
    }
    return ok;
}

struct FileCloser {
    void operator()(AVIOContext* io) const { avio_closep(&io); }
};

} // namespace

bool DecodeAudioFile(const std::string& path, Audio& audio, std::string& error,
                     std::string& warning) {
    // Our own one-line errors and warnings say what matters; the libraries' log would add lines.
    av_log_set_level(AV_LOG_QUIET);
    // The path is a file's, whatever it looks like: no other protocol reads it.
    AVIOContext* opened = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int code =
        avio_open2(&opened, ("file:" + path).c_str(), AVIO_FLAG_READ, nullptr, &options);
    av_dict_free(&options);
    if (code < 0) {
        error = "cannot read audio " + path + ": " + FfmpegError(code);
        return false;
    }
    std::unique_ptr<AVIOContext, FileCloser> io(opened);
    if (!DecodeConfined(io.get(), path.c_str(), audio, error, warning)) {
        error = "cannot read audio " + path + ": " + error;
        return false;
    }
    return true;
}

bool DecodeAudioBytes(const uint8_t* data, size_t size, Audio& audio, std::string& error,
                      std::string& warning) {
    av_log_set_level(AV_LOG_QUIET);
    MemoryInput input{data, size};
    constexpr int BufferSize = 4096;
    auto* buffer = static_cast<uint8_t*>(av_malloc(BufferSize));
    if (buffer == nullptr) {
        error = "out of memory";
        return false;
    }
    std::unique_ptr<AVIOContext, IoCloser> io(
        avio_alloc_context(buffer, BufferSize, 0, &input, ReadMemory, nullptr, SeekMemory));
    if (!io) {
        av_free(buffer);
        error = "out of memory";
        return false;
    }
    return DecodeConfined(io.get(), "", audio, error, warning);
}
