// WavStream and the looped reads of a source, against the whole-file reader and FillWaveform: the
// same samples and waveform bytes from the same file at every position, also at the end of a file
// of nearly 4 GiB, where 32-bit file offsets would wrap.

#include "audio/SampleSource.h"
#include "audio/Wav.h"
#include "audio/Waveform.h"
#include "tests/support/TempFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Shape {
    const char* Name;
    uint16_t Tag; // 1 integer PCM, 3 float
    uint16_t Bits;
    uint16_t Width; // bytes per channel's sample
    uint16_t Channels;
    bool Extensible;
};

constexpr int Rate = 22050;
constexpr double Pi = 3.14159265358979323846;

void Put(std::string& bytes, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    }
}

// A WAV file's header for `dataBytes` of samples of the shape.
std::string Header(const Shape& shape, uint32_t dataBytes) {
    std::string format;
    Put(format, shape.Extensible ? 0xFFFE : shape.Tag, 2);
    Put(format, shape.Channels, 2);
    Put(format, Rate, 4);
    Put(format, uint64_t{Rate} * shape.Width * shape.Channels, 4);
    Put(format, shape.Width * shape.Channels, 2);
    Put(format, shape.Bits, 2);
    if (shape.Extensible) {
        Put(format, 22, 2);
        Put(format, shape.Bits, 2);
        Put(format, 3, 4);
        Put(format, shape.Tag, 4); // the sub-format GUID: the tag, then the fixed tail
        format += std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
    }
    std::string wav = "RIFF";
    Put(wav, 4 + 8 + format.size() + 8 + uint64_t{dataBytes}, 4);
    wav += "WAVEfmt ";
    Put(wav, format.size(), 4);
    wav += format + "data";
    Put(wav, dataBytes, 4);
    return wav;
}

// One sample of the shape for a value from -1 to 1, its bits at the top of its width.
void PutSample(std::string& bytes, const Shape& shape, double value) {
    if (shape.Tag == 3 && shape.Bits == 32) {
        const float f = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Put(bytes, bits, 4);
    } else if (shape.Tag == 3) {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        Put(bytes, bits, 8);
    } else if (shape.Bits == 8) {
        Put(bytes, static_cast<uint64_t>(std::lround(value * 127) + 128), 1);
    } else {
        const int64_t top = std::llround(value * (std::ldexp(1.0, shape.Bits - 1) - 1));
        Put(bytes, static_cast<uint64_t>(top) << (8 * shape.Width - shape.Bits), shape.Width);
    }
}

// A tone with a different phase per channel and a slow sweep, so that no two pieces look alike.
std::string Samples(const Shape& shape, int frames) {
    std::string bytes;
    for (int frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < shape.Channels; ++channel) {
            const double t = static_cast<double>(frame) / Rate;
            PutSample(bytes, shape, 0.9 * std::sin(2 * Pi * (200 + 300 * t) * t + channel));
        }
    }
    return bytes;
}

std::string Wav(const Shape& shape, int frames) {
    const std::string samples = Samples(shape, frames);
    return Header(shape, static_cast<uint32_t>(samples.size())) + samples;
}

const Shape Shapes[] = {
    {"u8 mono", 1, 8, 1, 1, false},
    {"s16 stereo", 1, 16, 2, 2, false},
    {"s24 in 32, stereo", 1, 24, 4, 2, false},
    {"f32, three channels", 3, 32, 4, 3, false},
    {"f64 stereo, extensible", 3, 64, 8, 2, true},
};

// Several of the stream's 64 KiB pieces for every shape.
constexpr int Frames = 40000;

Audio ReadWhole(const std::string& path) {
    Audio audio;
    std::string error;
    EXPECT_TRUE(ReadWavFile(path, audio, error)) << error;
    return audio;
}

TEST(WavStreamTest, ReadsTheSamplesTheWholeFileReaderReads) {
    for (const Shape& shape : Shapes) {
        SCOPED_TRACE(shape.Name);
        const TempFile file(Wav(shape, Frames));
        const Audio whole = ReadWhole(file.Path());
        WavStream stream;
        std::string error;
        ASSERT_TRUE(stream.Open(file.Path(), error)) << error;
        EXPECT_EQ(stream.SampleRate(), whole.SampleRate);
        EXPECT_EQ(stream.Channels(), whole.Channels);
        ASSERT_EQ(stream.FrameCount(), whole.FrameCount());

        // In one read across all pieces, and in runs that start and end inside pieces.
        std::vector<int16_t> all(whole.Samples.size());
        ASSERT_TRUE(stream.Read(0, Frames, all.data()));
        EXPECT_EQ(all, whole.Samples);
        std::vector<int16_t> runs(whole.Samples.size(), 1);
        for (int first = 0; first < Frames; first += 997) {
            const int count = std::min(997, Frames - first);
            ASSERT_TRUE(stream.Read(first, count, runs.data() + first * stream.Channels()));
        }
        EXPECT_EQ(runs, whole.Samples);
    }
}

TEST(WavStreamTest, LoopedWaveformIsFillWaveformOfTheHeldAudio) {
    const Shape stereo = Shapes[1];
    const Shape mono = Shapes[0];
    // A long file, and one shorter than a waveform, which wraps within one.
    for (const auto& [shape, frames] : {std::pair{stereo, Frames}, std::pair{mono, 100}}) {
        SCOPED_TRACE(std::string(shape.Name) + ", " + std::to_string(frames) + " frames");
        const TempFile file(Wav(shape, frames));
        const Audio whole = ReadWhole(file.Path());
        WavStream stream;
        std::string error;
        ASSERT_TRUE(stream.Open(file.Path(), error)) << error;
        HeldAudioSource held(whole);
        for (const int64_t position :
             {int64_t{-1000}, int64_t{-1}, int64_t{0}, int64_t{574}, int64_t{575}, int64_t{576},
              int64_t{frames / 2}, int64_t{frames - 1}, int64_t{frames}, int64_t{frames + 575},
              int64_t{5} * frames + 3}) {
            SCOPED_TRACE("position " + std::to_string(position));
            uint8_t expected[2][576], streamed[2][576], fromHeld[2][576];
            FillWaveform(whole, position, true, expected);
            ASSERT_TRUE(FillLoopedWaveform(stream, position, streamed));
            ASSERT_TRUE(FillLoopedWaveform(held, position, fromHeld));
            EXPECT_EQ(std::memcmp(expected, streamed, sizeof expected), 0);
            EXPECT_EQ(std::memcmp(expected, fromHeld, sizeof expected), 0);
        }
    }
}

TEST(WavStreamTest, RefusesAndWarnsAsTheWholeFileReaderDoes) {
    const Shape shape = Shapes[1];
    const std::string good = Wav(shape, 1000);
    const struct {
        const char* Name;
        std::string Contents;
    } cases[] = {
        {"not a WAV file", "RIFX and more bytes than a header"},
        {"no data chunk", good.substr(0, 12 + 8 + 16)},
        {"no samples", Header(shape, 0)},
        {"16-bit float", Header({"f16", 3, 16, 2, 2, false}, 8) + std::string(8, 'x')},
        {"cut short", good.substr(0, good.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TempFile file(c.Contents);
        Audio audio;
        std::string wholeError, wholeWarning, streamError, streamWarning;
        const bool wholeRead = ReadWavFile(file.Path(), audio, wholeError, &wholeWarning);
        WavStream stream;
        EXPECT_EQ(stream.Open(file.Path(), streamError, &streamWarning), wholeRead);
        EXPECT_EQ(streamError, wholeError);
        EXPECT_EQ(streamWarning, wholeWarning);
    }
    WavStream stream;
    std::string error;
    EXPECT_FALSE(stream.Open("no/such/file.wav", error));
    EXPECT_NE(error.find("no/such/file.wav: cannot be opened"), std::string::npos) << error;
    EXPECT_EQ(stream.FrameCount(), 0u);
}

TEST(WavStreamTest, ReadsBeyondTheMusicOrOfAShrunkFileFailWithSilence) {
    const Shape shape = Shapes[1];
    const TempFile file(Wav(shape, Frames));
    WavStream stream;
    std::string error;
    ASSERT_TRUE(stream.Open(file.Path(), error)) << error;
    std::vector<int16_t> samples(2 * 100);
    EXPECT_FALSE(stream.Read(Frames - 99, 100, samples.data()));
    EXPECT_FALSE(stream.Read(Frames + 1, 0, samples.data()));
    EXPECT_TRUE(stream.Read(Frames - 100, 100, samples.data()));

    // The file cut while it plays: what is gone cannot be read, and the waveform falls silent.
    std::filesystem::resize_file(file.Path(), Header(shape, 0).size() + Frames / 2 * 4);
    EXPECT_TRUE(stream.Read(0, 100, samples.data()));
    EXPECT_FALSE(stream.Read(Frames - 100, 100, samples.data()));
    uint8_t waveform[2][576];
    std::memset(waveform, 0xAA, sizeof waveform);
    EXPECT_FALSE(FillLoopedWaveform(stream, Frames - 1, waveform));
    for (const auto& channel : waveform) {
        for (const uint8_t byte : channel) {
            ASSERT_EQ(byte, WaveformByte(0));
        }
    }
}

// A stereo 16-bit file whose data chunk claims the most a RIFF length holds (about 405 minutes at
// this rate), sparse but for its last frames: the whole-file reader refuses to hold it, the stream
// reads its end, and its loop wraps from there to the start.
TEST(WavStreamTest, ReadsTheEndOfAFileOfNearlyFourGibibytes) {
    const Shape shape = Shapes[1];
    const uint32_t dataBytes = 0xFFFFFF00u;
    const uint64_t frames = dataBytes / 4;
    const std::string header = Header(shape, dataBytes);
    constexpr int Tail = 1000;
    const std::string tail = Samples(shape, Tail);
    const TempFile file(header);
    {
        std::fstream out(file.Path(), std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(header.size() + (frames - Tail) * 4));
        out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
        ASSERT_TRUE(out.good());
    }
    ASSERT_EQ(std::filesystem::file_size(file.Path()), header.size() + uint64_t{dataBytes});

    Audio audio;
    std::string error;
    EXPECT_FALSE(ReadWavFile(file.Path(), audio, error));
    EXPECT_NE(error.find("too long to hold"), std::string::npos) << error;

    WavStream stream;
    ASSERT_TRUE(stream.Open(file.Path(), error)) << error;
    ASSERT_EQ(stream.FrameCount(), frames);
    std::vector<int16_t> samples(2 * Tail);
    ASSERT_TRUE(stream.Read(frames - Tail, Tail, samples.data()));
    EXPECT_EQ(std::memcmp(samples.data(), tail.data(), tail.size()), 0);

    // 100 frames past the end: the last 475 frames of the tail, then the silent start.
    uint8_t waveform[2][576];
    ASSERT_TRUE(FillLoopedWaveform(stream, static_cast<int64_t>(frames) + 100, waveform));
    for (int i = 0; i < 576; ++i) {
        const int tailFrame = Tail - 475 + i;
        const int16_t expected =
            i < 475 ? static_cast<int16_t>(static_cast<uint8_t>(tail[tailFrame * 4]) |
                                           static_cast<uint8_t>(tail[tailFrame * 4 + 1]) << 8)
                    : 0;
        ASSERT_EQ(waveform[0][i], WaveformByte(expected)) << "sample " << i;
    }
}

} // namespace
