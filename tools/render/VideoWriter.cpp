// VideoWriter: frames and sound into a video file through FFmpeg's libraries.

#include "tools/render/VideoWriter.h"

#include "offscreen/RenderOptions.h"

#include "tools/render/FfmpegSupport.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <algorithm>
#include <vector>

namespace {

// Encodes RGB pictures and 16-bit sound with FFmpeg and interleaves them into an MP4, Matroska or
// WebM file. Open must come first, then AddFrame for each picture in order, then Close, which
// drains the encoders and writes the trailer. Each picture is scaled and converted to YUV, then
// the sound up to the end of that picture passes through the resampler and a FIFO that cuts it
// into encoder-sized frames. Both encoders share Send, one packet and one container. The frame and
// sample counters in Streams supply the timestamps that keep the two in step.
struct FifoCloser {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

// BT.601 limited range in integers, as players expect of yuv420p tagged so.
uint8_t Luma(int r, int g, int b) {
    // Adding 128 before the shift rounds to nearest. Black gives 16 and white gives (220 × 255 +
    // 128) / 256 = 219, plus 16 = 235, the ends of the limited range.
    return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
uint8_t BlueDifference(int r, int g, int b) {
    // The three weights add up to zero, so any grey lands on 128. Pure blue gives 112 + 128 = 240
    // and pure yellow -112 + 128 = 16, so the result fits a byte.
    return static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
uint8_t RedDifference(int r, int g, int b) {
    return static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

} // namespace

struct VideoWriter::Streams {
    // Also cleans up after a failed Open or an abandoned run. The file must be closed before the
    // context that holds its handle is freed. No trailer is written here, so only Close completes
    // a file.
    ~Streams() {
        if (Format != nullptr) {
            if (Format->pb != nullptr && !(Format->oformat->flags & AVFMT_NOFILE)) {
                avio_closep(&Format->pb);
            }
            avformat_free_context(Format);
        }
    }

    // Returns false in every case so that callers can return it directly. A code of 0 means that
    // FFmpeg gave no reason, and then only `what` is shown.
    bool Fail(const std::string& what, int code, std::string& error) const {
        error =
            "cannot write video " + Path + ": " + what + (code < 0 ? ": " + FfmpegError(code) : "");
        return false;
    }
    // The encoder's context, or null after a failure.
    CodecContext MakeEncoder(const char* name, std::string& error) const;
    // Opens the encoder with `options` and adds its stream to the file; null after a failure.
    AVStream* AddStream(AVCodecContext* context, AVDictionary** options, std::string& error);
    bool OpenVideo(const char* codecName, std::string& error);
    bool OpenAudio(const char* codecName, std::string& error);
    // A null frame tells the encoder that no more input follows and drains it.
    bool Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame, std::string& error);
    // Encodes the sound up to `until` samples of the source audio (all of what the FIFO then
    // holds in whole encoder frames; the rest too when `last`).
    bool EncodeAudio(int64_t until, bool last, std::string& error);
    // Converts `count` source samples at `in` (none, with a null `in`, to drain what the
    // converter still holds) into the FIFO in the encoder's format.
    bool QueueConverted(const uint8_t** in, int count);
    void FillPicture(const uint8_t* rgb);

    std::string Path;
    // Borrowed, not copied: the caller's audio must stay alive and unchanged until Close.
    const Audio* Sound = nullptr;
    int32_t Width = 0, Height = 0, Scale = 1;
    FrameRate Rate;
    // Owned here and freed by the destructor, together with the two streams below, which belong to
    // it.
    AVFormatContext* Format = nullptr;
    CodecContext VideoCodec, AudioCodec;
    AVStream* VideoStream = nullptr;
    AVStream* AudioStream = nullptr;
    Frame Picture, SoundFrame;
    ::Packet Packet;
    ::Resampler Resampler;
    std::unique_ptr<AVAudioFifo, FifoCloser> Fifo;
    // Also the timestamp of the next picture, in units of one frame.
    int64_t FramesWritten = 0;
    int64_t SourceSamplesDone = 0; // sample frames of the source audio handed to the converter
    // Counts samples at the encoder's rate, which may differ from the source rate used by the
    // counter above.
    int64_t AudioPts = 0;
};

// Constructor and destructor are defined here because Streams is complete only in this file, and
// the owning pointer needs the full type to delete it.
VideoWriter::VideoWriter() = default;
VideoWriter::~VideoWriter() = default;

CodecContext VideoWriter::Streams::MakeEncoder(const char* name, std::string& error) const {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (codec == nullptr) {
        Fail(std::string("this FFmpeg has no ") + name + " encoder", 0, error);
        return nullptr;
    }
    CodecContext context(avcodec_alloc_context3(codec));
    if (!context) {
        Fail("out of memory", 0, error);
    }
    return context;
}

AVStream* VideoWriter::Streams::AddStream(AVCodecContext* context, AVDictionary** options,
                                          std::string& error) {
    // Some containers keep the codec headers once at the front of the file. The encoder must know
    // this before it is opened, so the flag cannot be set later.
    if (Format->oformat->flags & AVFMT_GLOBALHEADER) {
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    context->flags |= AV_CODEC_FLAG_BITEXACT;
    const int code = avcodec_open2(context, context->codec, options);
    if (code < 0) {
        Fail(std::string("cannot open the ") + context->codec->name + " encoder", code, error);
        return nullptr;
    }
    AVStream* stream = avformat_new_stream(Format, nullptr);
    // The parameters are copied after opening because the encoder may produce its header data only
    // then.
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, context) < 0) {
        Fail("out of memory", 0, error);
        return nullptr;
    }
    // Only a wish: writing the container header may choose another time base, which is why Send
    // converts the timestamps.
    stream->time_base = context->time_base;
    return stream;
}

bool VideoWriter::Streams::OpenVideo(const char* codecName, std::string& error) {
    VideoCodec = MakeEncoder(codecName, error);
    if (!VideoCodec) {
        return false;
    }
    AVCodecContext* context = VideoCodec.get();
    context->width = Width * Scale;
    context->height = Height * Scale;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so the time base is the frame rate turned upside down.
    context->time_base =
        AVRational{static_cast<int>(Rate.Denominator), static_cast<int>(Rate.Numerator)};
    context->framerate =
        AVRational{static_cast<int>(Rate.Numerator), static_cast<int>(Rate.Denominator)};
    // These tags describe what Luma and the two difference functions compute. Changing one side
    // alone would make players show wrong colours.
    context->color_range = AVCOL_RANGE_MPEG;
    context->colorspace = AVCOL_SPC_SMPTE170M;
    context->color_primaries = AVCOL_PRI_SMPTE170M;
    context->color_trc = AVCOL_TRC_SMPTE170M;
    // A key frame about every two seconds: 60 fps gives 120 and 30000/1001 gives 29 × 2 = 58. Very
    // low or high rates are held between 12 and 600.
    context->gop_size =
        static_cast<int>(std::clamp<int64_t>(Rate.Numerator / Rate.Denominator * 2, 12, 600));
    AVDictionary* options = nullptr;
    if (std::string(codecName) == "libx264") {
        av_dict_set(&options, "preset", "medium", 0);
        av_dict_set(&options, "crf", "18", 0);
    } else {
        av_dict_set(&options, "crf", "30", 0);
        // For VP9 a bit rate of zero makes crf a constant quality target instead of a cap on a bit
        // rate.
        av_dict_set(&options, "b", "0", 0);
        av_dict_set(&options, "deadline", "good", 0);
        av_dict_set(&options, "cpu-used", "4", 0);
        av_dict_set(&options, "row-mt", "1", 0);
    }
    VideoStream = AddStream(context, &options, error);
    av_dict_free(&options);
    if (VideoStream == nullptr) {
        return false;
    }
    VideoStream->avg_frame_rate = context->framerate;
    Picture.reset(av_frame_alloc());
    if (!Picture) {
        return Fail("out of memory", 0, error);
    }
    Picture->format = context->pix_fmt;
    Picture->width = context->width;
    Picture->height = context->height;
    Picture->color_range = context->color_range;
    Picture->colorspace = context->colorspace;
    // One picture buffer is allocated here and used again for each frame.
    return av_frame_get_buffer(Picture.get(), 0) >= 0 || Fail("out of memory", 0, error);
}

bool VideoWriter::Streams::OpenAudio(const char* codecName, std::string& error) {
    AudioCodec = MakeEncoder(codecName, error);
    if (!AudioCodec) {
        return false;
    }
    AVCodecContext* context = AudioCodec.get();
    const AVCodec* codec = context->codec;
    context->sample_fmt =
        codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    int rate = Sound->SampleRate;
    if (codec->supported_samplerates != nullptr) {
        bool supported = false;
        for (const int* r = codec->supported_samplerates; *r != 0; ++r) {
            supported = supported || *r == rate;
        }
        // A source rate that the encoder does not list is converted to 48000, as happens with
        // 44100 Hz sound for Opus.
        rate = supported ? rate : 48000;
    }
    context->sample_rate = rate;
    av_channel_layout_default(&context->ch_layout, Sound->Channels);
    context->bit_rate = 192000;
    context->time_base = AVRational{1, rate};
    AudioStream = AddStream(context, nullptr, error);
    if (AudioStream == nullptr) {
        return false;
    }

    AVChannelLayout source{};
    av_channel_layout_default(&source, Sound->Channels);
    SwrContext* resampler = nullptr;
    // Used even when the rates agree, since the source is interleaved 16-bit and the encoder may
    // want another sample format or separate planes.
    int code = swr_alloc_set_opts2(&resampler, &context->ch_layout, context->sample_fmt, rate,
                                   &source, AV_SAMPLE_FMT_S16, Sound->SampleRate, 0, nullptr);
    if (code < 0 || (code = swr_init(resampler)) < 0) {
        swr_free(&resampler);
        return Fail("cannot convert the sound for its encoder", code, error);
    }
    Resampler.reset(resampler);
    // The size is only a start, as the FIFO grows when more is written.
    Fifo.reset(av_audio_fifo_alloc(context->sample_fmt, Sound->Channels, 4096));
    SoundFrame.reset(av_frame_alloc());
    if (!Fifo || !SoundFrame) {
        return Fail("out of memory", 0, error);
    }
    return true;
}

bool VideoWriter::Streams::Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame,
                                std::string& error) {
    int code = avcodec_send_frame(codec, frame);
    if (code < 0) {
        return Fail("encoding failed", code, error);
    }
    for (;;) {
        code = avcodec_receive_packet(codec, Packet.get());
        // EAGAIN means that the encoder wants more input, and end of file that it is fully
        // drained. Emptying it on each call leaves it ready to accept the next frame.
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
            return true;
        }
        if (code < 0) {
            return Fail("encoding failed", code, error);
        }
        // From encoder ticks to the container's: at 60 fps, timestamp 3 becomes 50 in a container
        // that counts milliseconds.
        av_packet_rescale_ts(Packet.get(), codec->time_base, stream->time_base);
        Packet->stream_index = stream->index;
        // Takes over the packet's data and leaves the packet blank, so the same one can be filled
        // again. It may hold packets back to order sound and pictures by time.
        code = av_interleaved_write_frame(Format, Packet.get());
        if (code < 0) {
            return Fail("writing failed", code, error);
        }
    }
}

bool VideoWriter::Streams::QueueConverted(const uint8_t** in, int count) {
    // An upper bound that includes what the converter still holds from earlier calls. Zero means
    // that there is nothing to fetch, which is a success.
    const int room = swr_get_out_samples(Resampler.get(), count);
    if (room <= 0) {
        return room == 0;
    }
    // The source holds at most two channels, so the planes fit in a frame's data pointers.
    uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
    if (av_samples_alloc(planes, nullptr, Sound->Channels, room, AudioCodec->sample_fmt, 0) < 0) {
        return false;
    }
    const int got = swr_convert(Resampler.get(), planes, room, in, count);
    const bool stored =
        got >= 0 && av_audio_fifo_write(Fifo.get(), reinterpret_cast<void**>(planes), got) == got;
    // All planes lie in one allocation, so freeing the first frees them all.
    av_freep(&planes[0]);
    return stored;
}

bool VideoWriter::Streams::EncodeAudio(int64_t until, bool last, std::string& error) {
    AVCodecContext* codec = AudioCodec.get();
    // When the pictures outlast the sound, the extra time gets no samples and the sound track
    // simply ends earlier.
    until = std::min<int64_t>(until, static_cast<int64_t>(Sound->FrameCount()));
    if (until > SourceSamplesDone) {
        // Samples are interleaved, so the position in sample frames is multiplied by the channel
        // count.
        const auto* in = reinterpret_cast<const uint8_t*>(Sound->Samples.data() +
                                                          SourceSamplesDone * Sound->Channels);
        if (!QueueConverted(&in, static_cast<int>(until - SourceSamplesDone))) {
            return Fail("cannot convert the sound for its encoder", 0, error);
        }
        SourceSamplesDone = until;
    }
    // What the converter still holds when the rates differ.
    if (last && !QueueConverted(nullptr, 0)) {
        return Fail("cannot convert the sound for its encoder", 0, error);
    }
    // An encoder that accepts any length reports 0, and then 1024 is used.
    const int frameSize = codec->frame_size > 0 ? codec->frame_size : 1024;
    // At 60 fps and 48000 Hz a picture brings 800 samples. With frames of 1024 the first picture
    // encodes nothing, and the second makes 1600, of which one frame is sent and 576 wait. Only
    // the last call may send a shorter frame.
    while (av_audio_fifo_size(Fifo.get()) >= frameSize ||
           (last && av_audio_fifo_size(Fifo.get()) > 0)) {
        AVFrame* frame = SoundFrame.get();
        // Drops the previous buffer, which the encoder may still be using, and resets the fields,
        // so all of them are set again below.
        av_frame_unref(frame);
        frame->nb_samples = std::min(frameSize, av_audio_fifo_size(Fifo.get()));
        frame->format = codec->sample_fmt;
        frame->sample_rate = codec->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0 ||
            av_frame_get_buffer(frame, 0) < 0 ||
            av_audio_fifo_read(Fifo.get(), reinterpret_cast<void**>(frame->data),
                               frame->nb_samples) != frame->nb_samples) {
            return Fail("out of memory", 0, error);
        }
        frame->pts = AudioPts;
        AudioPts += frame->nb_samples;
        if (!Send(codec, AudioStream, frame, error)) {
            return false;
        }
    }
    return true;
}

void VideoWriter::Streams::FillPicture(const uint8_t* rgb) {
    AVFrame* frame = Picture.get();
    const int32_t outWidth = Width * Scale, outHeight = Height * Scale;
    const auto source = [&](int32_t x, int32_t y) {
        // Repeats each source pixel Scale times both ways: at scale 2, output columns 0 and 1 both
        // read source column 0. The RGB rows must be packed, with 3 bytes a pixel and no padding.
        return rgb + (static_cast<size_t>(y / Scale) * Width + x / Scale) * 3;
    };
    for (int32_t y = 0; y < outHeight; ++y) {
        // Rows are found through linesize because FFmpeg may pad them beyond the picture's width.
        uint8_t* luma = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        for (int32_t x = 0; x < outWidth; ++x) {
            const uint8_t* p = source(x, y);
            luma[x] = Luma(p[0], p[1], p[2]);
        }
    }
    // Chroma from the mean colour of each 2 by 2 block.
    for (int32_t y = 0; y < outHeight / 2; ++y) {
        uint8_t* blue = frame->data[1] + static_cast<ptrdiff_t>(y) * frame->linesize[1];
        uint8_t* red = frame->data[2] + static_cast<ptrdiff_t>(y) * frame->linesize[2];
        for (int32_t x = 0; x < outWidth / 2; ++x) {
            int sum[3] = {};
            for (int32_t dy = 0; dy < 2; ++dy) {
                for (int32_t dx = 0; dx < 2; ++dx) {
                    const uint8_t* p = source(2 * x + dx, 2 * y + dy);
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += p[c];
                    }
                }
            }
            // Adding 2 rounds the mean: two values of 0 and two of 255 give 512 / 4 = 128.
            const int r = (sum[0] + 2) / 4, g = (sum[1] + 2) / 4, b = (sum[2] + 2) / 4;
            blue[x] = BlueDifference(r, g, b);
            red[x] = RedDifference(r, g, b);
        }
    }
}

bool VideoWriter::Open(const std::string& path, const std::string& writingPath, int32_t width,
                       int32_t height, int32_t scale, FrameRate rate, const Audio& audio,
                       std::string& error) {
    // Applies to FFmpeg in the whole process. Failures are reported through the error text
    // instead.
    av_log_set_level(AV_LOG_QUIET);
    streams_ = std::make_unique<Streams>();
    Streams& s = *streams_;
    s.Path = path;
    s.Sound = &audio;
    s.Width = width;
    s.Height = height;
    s.Scale = scale;
    s.Rate = rate;
    // The container follows the final name, not the one being written to, and anything other than
    // webm or mkv becomes MP4.
    const std::string_view container = VideoContainerOf(path);
    const char* muxer = container == "webm" ? "webm" : container == "mkv" ? "matroska" : "mp4";
    // Always a file, whatever the name looks like; the MP4 muxer opens it again by this name.
    const std::string url = "file:" + writingPath;
    int code = avformat_alloc_output_context2(&s.Format, nullptr, muxer, url.c_str());
    s.Packet.reset(av_packet_alloc());
    if (code < 0 || s.Format == nullptr || !s.Packet) {
        return s.Fail("cannot make the container", code, error);
    }
    // The same options give the same bytes: no random segment id, no date, no version strings.
    s.Format->flags |= AVFMT_FLAG_BITEXACT;
    const bool webm = container == "webm";
    // The encoders come before the file is opened, so a missing or refusing encoder leaves nothing
    // on disk. The header needs their streams, so it comes last. Audio without channels gives a
    // video with no sound track.
    if (!s.OpenVideo(webm ? "libvpx-vp9" : "libx264", error) ||
        (audio.Channels > 0 && !s.OpenAudio(webm ? "libopus" : "aac", error))) {
        return false;
    }
    code = avio_open(&s.Format->pb, url.c_str(), AVIO_FLAG_WRITE);
    if (code < 0) {
        return s.Fail("cannot open the file", code, error);
    }
    AVDictionary* options = nullptr;
    if (container == "mp4") {
        av_dict_set(&options, "movflags", "+faststart", 0); // plays while it downloads
    }
    code = avformat_write_header(s.Format, &options);
    av_dict_free(&options);
    return code >= 0 || s.Fail("cannot write the header", code, error);
}

bool VideoWriter::AddFrame(const uint8_t* rgb, std::string& error) {
    Streams& s = *streams_;
    // The encoder may still hold the previous picture. In that case this gives the frame a buffer
    // of its own, so that filling it does not alter a picture not yet encoded.
    if (av_frame_make_writable(s.Picture.get()) < 0) {
        return s.Fail("out of memory", 0, error);
    }
    s.FillPicture(rgb);
    s.Picture->pts = s.FramesWritten++;
    if (!s.Send(s.VideoCodec.get(), s.VideoStream, s.Picture.get(), error)) {
        return false;
    }
    // The sound up to the end of this frame.
    const int64_t until =
        s.FramesWritten * s.Rate.Denominator * s.Sound->SampleRate / s.Rate.Numerator;
    return !s.AudioCodec || s.EncodeAudio(until, false, error);
}

bool VideoWriter::Close(std::string& error) {
    // Makes Close harmless when no video was opened or it is already closed.
    if (!streams_) {
        return true;
    }
    Streams& s = *streams_;
    if (s.AudioCodec) {
        const int64_t until =
            s.FramesWritten * s.Rate.Denominator * s.Sound->SampleRate / s.Rate.Numerator;
        // First the rest of the converter and the FIFO, then the null frame that drains the
        // encoder. The other way round, the encoder would refuse the last samples.
        if (!s.EncodeAudio(until, true, error) ||
            !s.Send(s.AudioCodec.get(), s.AudioStream, nullptr, error)) {
            return false;
        }
    }
    if (!s.Send(s.VideoCodec.get(), s.VideoStream, nullptr, error)) {
        return false;
    }
    // Must follow both drains, since no packet can be added after the trailer.
    int code = av_write_trailer(s.Format);
    if (code < 0) {
        return s.Fail("cannot finish the file", code, error);
    }
    // Closing can still report a failed write. It also clears the handle, so the destructor does
    // not close it again.
    code = avio_closep(&s.Format->pb);
    if (code < 0) {
        return s.Fail("cannot close the file", code, error);
    }
    streams_.reset();
    return true;
}
