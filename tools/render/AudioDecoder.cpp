// DecodeAudioFile and DecodeAudioBytes: any audio FFmpeg's libraries read, from a file or memory.

#include "tools/render/AudioDecoder.h"

#include "tools/render/FfmpegSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Decoded audio is held whole; this many 16-bit samples (1 GiB, about three hours of stereo at
// 48 kHz) keep a small file that claims or decompresses to absurd lengths from taking the machine.
constexpr size_t MaxSamples = size_t{1} << 29;

// Closes a context that was opened successfully. A context marked as having custom I/O keeps its
// pb, which has its own owner.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// avio_context_free() does not free the buffer, so that goes first. It is reached through the
// context because FFmpeg may have replaced the one first handed over.
struct IoCloser {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// A view of the caller's bytes with a read position; it owns nothing. Position never passes Size,
// which keeps the subtraction in ReadMemory from wrapping round.
struct MemoryInput {
    const uint8_t* Data;
    size_t Size;
    size_t Position = 0;
};

int ReadMemory(void* opaque, uint8_t* buffer, int size) {
    auto* input = static_cast<MemoryInput*>(opaque);
    const size_t count = std::min(static_cast<size_t>(size), input->Size - input->Position);
    // The end has to be reported as AVERROR_EOF, as FFmpeg does not take a count of 0 for it.
    if (count == 0) {
        return AVERROR_EOF;
    }
    std::memcpy(buffer, input->Data + input->Position, count);
    input->Position += count;
    return static_cast<int>(count);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* input = static_cast<MemoryInput*>(opaque);
    // A question about the size, not a move: the position stays where it is.
    if (whence == AVSEEK_SIZE) {
        return static_cast<int64_t>(input->Size);
    }
    int64_t base = 0;
    // AVSEEK_FORCE is a flag that may be added to the whence value, so it is masked off before the
    // comparison.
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
    // Checked before adding, so a huge offset cannot overflow. With 100 bytes and SEEK_END the
    // base is 100 and offsets from -100 to 0 pass; landing on the end itself is allowed, and the
    // next read reports it.
    if (offset < -base || offset > static_cast<int64_t>(input->Size) - base) {
        return AVERROR(EINVAL);
    }
    input->Position = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(input->Position);
}

// Whether the file holds less than it says. WAV files state their length exactly, but FFmpeg
// clamps it to the file's size, so their header is asked; other containers are taken at their
// stated length when it is not a guess from the bit rate, with room for codec padding.
bool CutShort(AVFormatContext* format, int streamIndex, double decodedSeconds) {
    AVIOContext* io = format->pb;
    if (io == nullptr) {
        return false;
    }
    if (std::strcmp(format->iformat->name, "wav") == 0) {
        uint8_t head[4096];
        const int64_t size = avio_size(io);
        // This moves the read position to the start, so CutShort may run only once all packets
        // have been read.
        if (size <= 0 || avio_seek(io, 0, SEEK_SET) < 0) {
            return false;
        }
        const int got = avio_read(io, head, sizeof head);
        return got > 0 &&
               WavDataCutShort(head, static_cast<size_t>(got), static_cast<uint64_t>(size));
    }
    const AVStream* stream = format->streams[streamIndex];
    if (format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE ||
        stream->duration == AV_NOPTS_VALUE || stream->duration <= 0) {
        return false;
    }
    const double stated = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    // The allowance is 5 percent but at least half a second: a stated 100 s counts as cut short
    // below 95 s, a stated 4 s below 3.5 s.
    return decodedSeconds < stated - std::max(0.5, stated * 0.05);
}

// Decodes one stream, once. Decode() opens the codec, then feeds it packet by packet; Receive()
// takes out the finished frames and Append() converts them into the audio. Trouble that leaves
// usable sound sets damaged_ and ends as a warning; only a set error makes the whole decode fail.
class Decoder {
  public:
    // Reads the stream from `format`, which is open.
    bool Decode(AVFormatContext* format, Audio& audio, std::string& error, std::string& warning);

  private:
    bool Open(AVFormatContext* format, std::string& error);
    // Takes out all frames that are ready; false only when Append() failed with an error text.
    bool Receive(Audio& audio, std::string& error);
    // False with `error` still empty means that only this frame was dropped, so `error` must be
    // empty when decoding starts.
    bool Append(const AVFrame* frame, Audio& audio, std::string& error);

    int stream_ = -1;
    CodecContext codec_;
    Resampler resampler_;
    Frame frame_{av_frame_alloc()};
    std::vector<int16_t> converted_;
    // The channel count the resampler is set up for, which may exceed the one or two kept in
    // Audio::Channels.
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
    codec_.reset(avcodec_alloc_context3(codec));
    // frame_ was allocated with the object, where a failure could not be reported, so it is tested
    // here.
    if (!codec_ || !frame_ ||
        avcodec_parameters_to_context(codec_.get(), format->streams[stream_]->codecpar) < 0 ||
        (code = avcodec_open2(codec_.get(), codec, nullptr)) < 0) {
        error = "cannot open its audio decoder";
        return false;
    }
    // The rate is a divisor later on, and a channel count of 0 would leave Append() no channel to
    // copy.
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
    // The first frame sets the resampler up, and a changed channel count sets it up anew.
    if (!resampler_ || frame->ch_layout.nb_channels != channels_ ||
        frame->sample_rate != audio.SampleRate) {
        if (resampler_ && frame->sample_rate != audio.SampleRate) {
            // A stream that changes its rate part-way: the level would run at the wrong speed.
            damaged_ = true;
            // No error text is set, so Receive() goes on with the next frame and what was decoded
            // so far is kept.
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
    // The output is interleaved, all channels of a frame side by side: 1024 frames of stereo need
    // 2048 entries.
    converted_.resize(static_cast<size_t>(frame->nb_samples) * channels_);
    uint8_t* out = reinterpret_cast<uint8_t*>(converted_.data());
    const int got =
        swr_convert(resampler_.get(), &out, frame->nb_samples,
                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got < 0) {
        error = "cannot convert its samples to 16 bits";
        return false;
    }
    const int kept = audio.Channels;
    // Tested before anything is added, so the samples never grow past the limit. The message
    // divides in whole numbers: 536870912 / 2 / 48000 / 60 gives 93 minutes for stereo at 48 kHz.
    if (audio.Samples.size() + static_cast<size_t>(got) * kept > MaxSamples) {
        error = "the audio is too long to hold (more than " +
                std::to_string(MaxSamples / kept / audio.SampleRate / 60) + " minutes)";
        return false;
    }
    // Copies the first `kept` channels of each frame. Of six channels, frame 3 gives entries 18
    // and 19; if a stereo stream turns mono, the min() repeats its one channel on both sides.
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
        // Either the decoder wants another packet or, after the flush, it has given out
        // everything.
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
            return true;
        }
        // A decoding error costs this frame but not the file: returning true lets the next packet
        // be tried.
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
    // Cleared only after Open() succeeded, so a file that cannot be opened leaves the caller's
    // audio as it was.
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
            // A negative code ends the loop whether it means the end or a failure. It counts as
            // damage only if it is not the plain end and the input still has bytes left.
            damaged_ = damaged_ ||
                       (code != AVERROR_EOF && format->pb != nullptr && !avio_feof(format->pb));
            break;
        }
        if (packet->stream_index == stream_ &&
            avcodec_send_packet(codec_.get(), packet.get()) < 0) {
            damaged_ = true;
        }
        // Packets of other streams, such as cover pictures, are released here too; without it each
        // packet read would leak.
        av_packet_unref(packet.get());
        if (!Receive(audio, error)) {
            return false;
        }
    }
    // A null packet tells the decoder that no more input comes, so it releases the frames it still
    // holds back; without it the last moments could be missing.
    avcodec_send_packet(codec_.get(), nullptr);
    if (!Receive(audio, error)) {
        return false;
    }
    if (audio.Samples.empty()) {
        error = "the file holds no audio samples";
        return false;
    }

    const double decoded = static_cast<double>(audio.FrameCount()) / audio.SampleRate;
    // A shortened file is still a success: the samples read are kept and the caller gets the
    // warning beside them.
    if (CutShort(format, stream_, decoded) || damaged_) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the file is cut short or damaged: only its first %.2f s could be read",
                      decoded);
        warning = text;
    }
    return true;
}

} // namespace

bool DecodeAudioFile(const std::string& path, Audio& audio, std::string& error,
                     std::string& warning) {
    // Our own one-line errors and warnings say what matters; the libraries' log would add lines.
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* opened = nullptr;
    const int code = avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
    // On failure avformat_open_input() has already freed the context, so the owning pointer is
    // made only after this test.
    if (code < 0) {
        error = "cannot read audio " + path + ": " + FfmpegError(code);
        return false;
    }
    std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    if (!Decoder().Decode(format.get(), audio, error, warning)) {
        // Puts the path before the bare reason from Decode(), as in "cannot read audio a.ogg: the
        // file has no audio stream".
        error = "cannot read audio " + path + ": " + error;
        return false;
    }
    return true;
}

// The bytes are read in place through the two callbacks and need to stay valid only during the
// call. Errors carry no path, as there is none.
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
        // No context has taken the buffer over yet, so it must be freed by hand; from here on
        // IoCloser does it.
        av_free(buffer);
        error = "out of memory";
        return false;
    }
    AVFormatContext* opened = avformat_alloc_context();
    if (opened == nullptr) {
        error = "out of memory";
        return false;
    }
    opened->pb = io.get();
    // Tells FFmpeg that pb belongs to the caller, so that closing the format does not free it a
    // second time.
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    const int code = avformat_open_input(&opened, nullptr, nullptr, nullptr);
    if (code < 0) {
        error = "not an audio file FFmpeg reads (" + FfmpegError(code) + ")";
        return false;
    }
    // Declared after `io` and `input` and so destroyed before them: the format is closed while the
    // reader under it still exists.
    std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    return Decoder().Decode(format.get(), audio, error, warning);
}
