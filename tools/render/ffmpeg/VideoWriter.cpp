// VideoWriter: frames and sound into a video file through FFmpeg's libraries.

#include "tools/render/ffmpeg/VideoWriter.h"

#include "offscreen/SoftwareCanvas.h"
#include "offscreen/VideoClip.h"
#include "offscreen/VideoContainer.h"

#include "tools/render/ffmpeg/FfmpegSupport.h"
#include "tools/render/ffmpeg/FramePipeline.h"
#include "tools/render/ffmpeg/VideoConversion.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

struct FifoCloser {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

} // namespace

struct VideoWriter::Streams {
    ~Streams() {
        // Its threads first, before the file and the encoders they use go.
        Pipeline.reset();
        av_freep(&ConvertedPlanes[0]);
        if (Format != nullptr) {
            if (Format->pb != nullptr && !(Format->oformat->flags & AVFMT_NOFILE)) {
                avio_closep(&Format->pb);
            }
            avformat_free_context(Format);
        }
    }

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
    bool Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame, std::string& error);
    // Encodes the sound up to `until` samples of the source audio (all of what the FIFO then
    // holds in whole encoder frames; the rest too when `last`).
    bool EncodeAudio(int64_t until, bool last, std::string& error);
    // Converts `count` source samples at `in` (none, with a null `in`, to drain what the
    // converter still holds) into the FIFO in the encoder's format.
    bool QueueConverted(const uint8_t** in, int count);
    // Samples per frame of the sound's encoder.
    int AudioFrameSamples() const {
        return AudioCodec->frame_size > 0 ? AudioCodec->frame_size : 1024;
    }
    // The pipeline's two ends: a frame into picture `slot`, and picture `slot` to the encoder.
    bool Convert(const uint8_t* rgb, size_t slot, std::string& error);
    bool Encode(size_t slot, std::string& error);

    std::string Path;
    const Audio* Sound = nullptr;
    int32_t Width = 0, Height = 0; // the frame's
    int32_t Scale = 1;             // of the fountain, where the frame is the fountain alone
    FrameRate Rate;
    VideoEncoding Encoding;
    // Frames other than the fountain alone are composed first, on the converter's thread.
    std::optional<VideoFrameComposer> Composer;
    int64_t Frames = 0, FadeFrames = 0, FramesConverted = 0;
    AVFormatContext* Format = nullptr;
    CodecContext VideoCodec, AudioCodec;
    AVStream* VideoStream = nullptr;
    AVStream* AudioStream = nullptr;
    // One per slot of the pipeline: enough to keep the converter ahead of the encoder.
    std::vector<Frame> Pictures = std::vector<Frame>(4);
    std::optional<Yuv420Converter> Converter;
    Frame SoundFrame;
    ::Packet Packet;
    ::Resampler Resampler;
    std::unique_ptr<AVAudioFifo, FifoCloser> Fifo;
    // The resampler's output before the FIFO, ConvertedRoom samples long. The source holds at
    // most two channels, so the planes fit in a frame's data pointers.
    uint8_t* ConvertedPlanes[AV_NUM_DATA_POINTERS] = {};
    int ConvertedRoom = 0;
    int64_t FramesWritten = 0;
    int64_t SourceSamplesDone = 0; // sample frames of the source audio handed to the converter
    int64_t AudioPts = 0;
    std::unique_ptr<FramePipeline> Pipeline;
};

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
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, context) < 0) {
        Fail("out of memory", 0, error);
        return nullptr;
    }
    stream->time_base = context->time_base;
    return stream;
}

bool VideoWriter::Streams::OpenVideo(const char* codecName, std::string& error) {
    VideoCodec = MakeEncoder(codecName, error);
    if (!VideoCodec) {
        return false;
    }
    AVCodecContext* context = VideoCodec.get();
    context->width = Width;
    context->height = Height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base =
        AVRational{static_cast<int>(Rate.Denominator), static_cast<int>(Rate.Numerator)};
    context->framerate =
        AVRational{static_cast<int>(Rate.Numerator), static_cast<int>(Rate.Denominator)};
    context->color_range = AVCOL_RANGE_MPEG;
    context->colorspace = AVCOL_SPC_SMPTE170M;
    context->color_primaries = AVCOL_PRI_SMPTE170M;
    context->color_trc = AVCOL_TRC_SMPTE170M;
    context->gop_size =
        static_cast<int>(std::clamp<int64_t>(Rate.Numerator / Rate.Denominator * 2, 12, 600));
    AVDictionary* options = nullptr;
    const int quality = static_cast<int>(Encoding.Quality);
    if (std::string(codecName) == "libx264") {
        av_dict_set(&options, "preset", "medium", 0);
        if (Encoding.BitRate > 0) {
            context->bit_rate = Encoding.BitRate;
        } else {
            av_dict_set(&options, "crf", std::array{"14", "18", "23"}[quality], 0);
        }
        // x264's pictures depend on its thread count, which it would take from the cores: a
        // fixed count gives the same file on every machine. Measured against its own choice:
        // no slower on 2 and 4 cores; on 15 (where it takes 22 at zoom 3) 16% slower at zoom 3,
        // with zoomed files 2% smaller.
        context->thread_count = 12;
    } else {
        if (Encoding.BitRate > 0) {
            context->bit_rate = Encoding.BitRate;
        } else {
            av_dict_set(&options, "crf", std::array{"24", "30", "36"}[quality], 0);
            av_dict_set(&options, "b", "0", 0);
        }
        // The real-time mode at this speed keeps the pictures of the good-quality mode's speed 4
        // (slightly better, in slightly smaller files, on the fountain's sparks) in less time.
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "4", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        // Every core (0 asks the wrapper for the core count), and as many tile columns as fit
        // the picture at VP9's least tile width of 256 pixels: from the width alone, so that the
        // file does not depend on the machine.
        context->thread_count = 0;
        int log2Columns = 0;
        while (256 << (log2Columns + 1) <= context->width && log2Columns < 6) {
            ++log2Columns;
        }
        av_dict_set_int(&options, "tile-columns", log2Columns, 0);
    }
    VideoStream = AddStream(context, &options, error);
    av_dict_free(&options);
    if (VideoStream == nullptr) {
        return false;
    }
    VideoStream->avg_frame_rate = context->framerate;
    for (Frame& picture : Pictures) {
        picture.reset(av_frame_alloc());
        if (!picture) {
            return Fail("out of memory", 0, error);
        }
        picture->format = context->pix_fmt;
        picture->width = context->width;
        picture->height = context->height;
        picture->color_range = context->color_range;
        picture->colorspace = context->colorspace;
        if (av_frame_get_buffer(picture.get(), 0) < 0) {
            return Fail("out of memory", 0, error);
        }
    }
    if (Composer) {
        Converter.emplace(Width, Height, 1);
    } else {
        Converter.emplace(CanvasWidth, CanvasHeight, Scale);
    }
    return true;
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
        rate = supported ? rate : 48000;
    }
    context->sample_rate = rate;
    av_channel_layout_default(&context->ch_layout, Sound->Channels);
    context->bit_rate = std::array{256000, 192000, 128000}[static_cast<int>(Encoding.Quality)];
    context->time_base = AVRational{1, rate};
    AudioStream = AddStream(context, nullptr, error);
    if (AudioStream == nullptr) {
        return false;
    }

    AVChannelLayout source{};
    av_channel_layout_default(&source, Sound->Channels);
    SwrContext* resampler = nullptr;
    int code = swr_alloc_set_opts2(&resampler, &context->ch_layout, context->sample_fmt, rate,
                                   &source, AV_SAMPLE_FMT_S16, Sound->SampleRate, 0, nullptr);
    if (code < 0 || (code = swr_init(resampler)) < 0) {
        swr_free(&resampler);
        return Fail("cannot convert the sound for its encoder", code, error);
    }
    Resampler.reset(resampler);
    Fifo.reset(av_audio_fifo_alloc(context->sample_fmt, Sound->Channels, 4096));
    // One encoder frame's buffer for the whole run.
    SoundFrame.reset(av_frame_alloc());
    if (!Fifo || !SoundFrame) {
        return Fail("out of memory", 0, error);
    }
    SoundFrame->nb_samples = AudioFrameSamples();
    SoundFrame->format = context->sample_fmt;
    SoundFrame->sample_rate = rate;
    if (av_channel_layout_copy(&SoundFrame->ch_layout, &context->ch_layout) < 0 ||
        av_frame_get_buffer(SoundFrame.get(), 0) < 0) {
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
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
            return true;
        }
        if (code < 0) {
            return Fail("encoding failed", code, error);
        }
        av_packet_rescale_ts(Packet.get(), codec->time_base, stream->time_base);
        Packet->stream_index = stream->index;
        code = av_interleaved_write_frame(Format, Packet.get());
        if (code < 0) {
            return Fail("writing failed", code, error);
        }
    }
}

bool VideoWriter::Streams::QueueConverted(const uint8_t** in, int count) {
    const int room = swr_get_out_samples(Resampler.get(), count);
    if (room <= 0) {
        return room == 0;
    }
    // Grows at the first frames only: a frame's sound is about the same length every time.
    if (room > ConvertedRoom) {
        av_freep(&ConvertedPlanes[0]);
        ConvertedRoom = 0;
        if (av_samples_alloc(ConvertedPlanes, nullptr, Sound->Channels, room,
                             AudioCodec->sample_fmt, 0) < 0) {
            return false;
        }
        ConvertedRoom = room;
    }
    const int got = swr_convert(Resampler.get(), ConvertedPlanes, room, in, count);
    return got >= 0 &&
           av_audio_fifo_write(Fifo.get(), reinterpret_cast<void**>(ConvertedPlanes), got) == got;
}

bool VideoWriter::Streams::EncodeAudio(int64_t until, bool last, std::string& error) {
    AVCodecContext* codec = AudioCodec.get();
    until = std::min<int64_t>(until, static_cast<int64_t>(Sound->FrameCount()));
    if (until > SourceSamplesDone) {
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
    const int frameSize = AudioFrameSamples();
    while (av_audio_fifo_size(Fifo.get()) >= frameSize ||
           (last && av_audio_fifo_size(Fifo.get()) > 0)) {
        AVFrame* frame = SoundFrame.get();
        // Copies, at full length, only if the encoder still holds the last one.
        frame->nb_samples = frameSize;
        if (av_frame_make_writable(frame) < 0) {
            return Fail("out of memory", 0, error);
        }
        frame->nb_samples = std::min(frameSize, av_audio_fifo_size(Fifo.get()));
        if (av_audio_fifo_read(Fifo.get(), reinterpret_cast<void**>(frame->data),
                               frame->nb_samples) != frame->nb_samples) {
            return Fail("cannot convert the sound for its encoder", 0, error);
        }
        frame->pts = AudioPts;
        AudioPts += frame->nb_samples;
        if (!Send(codec, AudioStream, frame, error)) {
            return false;
        }
    }
    return true;
}

bool VideoWriter::Open(const std::string& path, const std::string& writingPath,
                       const VideoFrameSetup& frame, const VideoEncoding& encoding, FrameRate rate,
                       const Audio& audio, std::string& error) {
    av_log_set_level(AV_LOG_QUIET);
    streams_ = std::make_unique<Streams>();
    Streams& s = *streams_;
    s.Path = path;
    s.Sound = &audio;
    s.Width = frame.Layout.Width;
    s.Height = frame.Layout.Height;
    s.Scale = frame.Layout.WholeScale;
    s.Rate = rate;
    s.Encoding = encoding;
    s.Frames = frame.Frames;
    s.FadeFrames = frame.FadeFrames;
    // The fountain alone, unfaded, is converted straight from its picture, as it always was.
    if (!frame.Layout.FountainOnly() || !frame.Base.Pixels.empty() || frame.FadeFrames > 0) {
        s.Composer.emplace(frame.Layout, frame.Base.Pixels.empty()
                                             ? RgbImage(frame.Layout.Width, frame.Layout.Height)
                                             : frame.Base);
    }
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
    if (code < 0) {
        return s.Fail("cannot write the header", code, error);
    }
    s.Pipeline = std::make_unique<FramePipeline>(
        static_cast<size_t>(CanvasWidth) * CanvasHeight * 3, s.Pictures.size(),
        [&s](const uint8_t* rgb, size_t slot, std::string& e) { return s.Convert(rgb, slot, e); },
        [&s](size_t slot, std::string& e) { return s.Encode(slot, e); });
    std::string why;
    return s.Pipeline->Start(why) || s.Fail(why, 0, error);
}

bool VideoWriter::Streams::Convert(const uint8_t* rgb, size_t slot, std::string& error) {
    AVFrame* picture = Pictures[slot].get();
    // Still shared only if the encoder kept a reference to an earlier frame.
    if (av_frame_make_writable(picture) < 0) {
        return Fail("out of memory", 0, error);
    }
    YuvPlanes planes;
    for (int plane = 0; plane < 3; ++plane) {
        planes.Data[plane] = picture->data[plane];
        planes.Stride[plane] = picture->linesize[plane];
    }
    if (Composer) {
        const int32_t brightness = FadeBrightness(FramesConverted++, Frames, FadeFrames);
        Converter->Convert(Composer->Compose(rgb, brightness).Pixels.data(), planes);
    } else {
        Converter->Convert(rgb, planes);
    }
    return true;
}

bool VideoWriter::Streams::Encode(size_t slot, std::string& error) {
    AVFrame* picture = Pictures[slot].get();
    picture->pts = FramesWritten++;
    if (!Send(VideoCodec.get(), VideoStream, picture, error)) {
        return false;
    }
    // The sound up to the end of this frame.
    const int64_t until = FramesWritten * Rate.Denominator * Sound->SampleRate / Rate.Numerator;
    return !AudioCodec || EncodeAudio(until, false, error);
}

bool VideoWriter::AddFrame(const uint8_t* rgb, std::string& error) {
    return streams_->Pipeline->Push(rgb, error);
}

bool VideoWriter::Close(std::string& error) {
    if (!streams_) {
        return true;
    }
    Streams& s = *streams_;
    if (!s.Pipeline->Finish(error)) {
        return false;
    }
    if (s.AudioCodec) {
        const int64_t until =
            s.FramesWritten * s.Rate.Denominator * s.Sound->SampleRate / s.Rate.Numerator;
        if (!s.EncodeAudio(until, true, error) ||
            !s.Send(s.AudioCodec.get(), s.AudioStream, nullptr, error)) {
            return false;
        }
    }
    if (!s.Send(s.VideoCodec.get(), s.VideoStream, nullptr, error)) {
        return false;
    }
    int code = av_write_trailer(s.Format);
    if (code < 0) {
        return s.Fail("cannot finish the file", code, error);
    }
    code = avio_closep(&s.Format->pb);
    if (code < 0) {
        return s.Fail("cannot close the file", code, error);
    }
    streams_.reset();
    return true;
}
