// The two audio readers: FFmpeg's libraries for the native renderer, the WAV reader of the Windows
// build. Both must take the same level from the same music, whatever its format.
#include "offscreen/FrameRate.h"
#include "audio/Wav.h"
#include "audio/Waveform.h"
#include "tools/render/command/RenderAudio.h"
#include "tools/render/ffmpeg/AudioDecoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using ::testing::HasSubstr;

// The codes WAVE uses for a sample's kind: 1 for integer PCM, 3 for IEEE float. Both MakeWav and
// FormatBody write them, either as the format tag itself or as the start of the sub-format GUID.
constexpr uint16_t TagPcm = 1;
constexpr uint16_t TagFloat = 3;
constexpr int Rate = 44100;
// Two seconds of sound. It must outlast the 110 frames at 60 per second (about 1.83 seconds) that
// the level test samples.
constexpr int Frames = 2 * Rate;

// The music: a loud tone, a different phase on each channel, as exact values from -1 to 1.
double Tone(int frame, int channel) {
    // The 0.9 keeps peaks below full scale, so neither scaling by 32767 nor by 32768 can clip.
    // Adding the channel number shifts the phase by one radian per channel, so swapped or mixed
    // channels give different samples.
    return 0.9 * std::sin(2 * M_PI * 220 * frame / Rate + channel);
}

// Appends the low `size` bytes of the value, lowest first, as RIFF stores numbers: 0x1234 in 2
// bytes becomes 34 12. A negative sample cast to uint64_t keeps its two's complement low bytes, so
// signed PCM needs no case of its own. A size above 8 would shift by the full width of the value,
// which is undefined.
void Put(std::vector<uint8_t>& bytes, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// One WAV variant for MakeWav. Bits serves as both the container size and the number of valid
// bits; formats where the two differ are built with FormatBody instead.
struct WavShape {
    uint16_t Tag;
    uint16_t Bits;
    uint16_t Channels;
    bool Extensible;
};

std::string Describe(const WavShape& shape) {
    // Labels a failing shape, for example "pcm24 x6 extensible".
    return std::string(shape.Tag == TagFloat ? "float" : "pcm") + std::to_string(shape.Bits) +
           " x" + std::to_string(shape.Channels) + (shape.Extensible ? " extensible" : "");
}

// A WAV file of the tone in the given shape; `claimed` overrides the data chunk's length.
std::vector<uint8_t> MakeWav(const WavShape& shape, int frames, int64_t claimed = -1) {
    // The samples come first because the headers need their total size. Channels are interleaved:
    // channel 0 of a frame, then channel 1, then the next frame.
    std::vector<uint8_t> data;
    for (int frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < shape.Channels; ++channel) {
            const double v = Tone(frame, channel);
            if (shape.Tag == TagFloat && shape.Bits == 32) {
                const float f = static_cast<float>(v);
                uint32_t bits;
                // Copies the bit pattern of the float; a cast to an integer would convert the
                // number and lose the fraction.
                std::memcpy(&bits, &f, 4);
                Put(data, bits, 4);
            } else if (shape.Tag == TagFloat) {
                uint64_t bits;
                std::memcpy(&bits, &v, 8);
                Put(data, bits, 8);
            } else if (shape.Bits == 8) {
                // 8-bit WAV samples are unsigned with silence at 128, unlike the wider ones, which
                // are signed. A value of 0.9 gives 114 + 128 = 242, and -0.9 gives 14.
                Put(data, static_cast<uint64_t>(std::lround(v * 127) + 128), 1);
            } else {
                // The largest positive sample, 32767 for 16 bits. Computed as a double because a
                // 32-bit shape would overflow an int on the way to 2^31. At 16 bits, 0.9 becomes
                // 29490.
                const double scale = std::ldexp(1.0, shape.Bits - 1) - 1;
                Put(data, static_cast<uint64_t>(std::llround(v * scale)), shape.Bits / 8);
            }
        }
    }
    // Bytes in one frame across its channels: 24 bits on 6 channels gives 18.
    const uint16_t block = shape.Channels * shape.Bits / 8;
    std::vector<uint8_t> format;
    // 0xFFFE marks an extensible format; the real tag then moves to the sub-format GUID further
    // on.
    Put(format, shape.Extensible ? 0xFFFE : shape.Tag, 2);
    Put(format, shape.Channels, 2);
    Put(format, Rate, 4);
    Put(format, uint64_t{Rate} * block, 4);
    Put(format, block, 2);
    Put(format, shape.Bits, 2);
    if (shape.Extensible) {
        // The bytes that follow in the extension: 2 for the valid bits, 4 for the channel mask and
        // 16 for the GUID.
        Put(format, 22, 2);
        Put(format, shape.Bits, 2);
        Put(format, (1u << shape.Channels) - 1, 4); // front left, front right, ...
        // The sub-format GUID: the tag, then the fixed tail of every WAVE sub-format.
        Put(format, shape.Tag, 4);
        for (const uint8_t b :
             {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) {
            format.push_back(b);
        }
    }
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F'};
    // The RIFF length leaves out its own 8-byte header: 4 for "WAVE", 8 for each of the two chunk
    // headers, and the two bodies. It counts the bytes really written even when `claimed` makes
    // the data chunk say otherwise. No pad byte is added, so the sample data must come to an even
    // number of bytes.
    Put(wav, 4 + 8 + format.size() + 8 + data.size(), 4);
    for (const char c : std::string("WAVEfmt ")) {
        wav.push_back(static_cast<uint8_t>(c));
    }
    Put(wav, format.size(), 4);
    wav.insert(wav.end(), format.begin(), format.end());
    for (const char c : std::string("data")) {
        wav.push_back(static_cast<uint8_t>(c));
    }
    // Any claim from 0 up replaces the true length; the default of -1 keeps it. The samples
    // appended below stay the same, so header and contents can be made to disagree.
    Put(wav, claimed >= 0 ? static_cast<uint64_t>(claimed) : data.size(), 4);
    wav.insert(wav.end(), data.begin(), data.end());
    return wav;
}

// Wraps a body in a RIFF chunk. `id` must point to at least four characters, of which exactly four
// are taken, so "fmt " needs its trailing space.
std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> chunk(id, id + 4);
    Put(chunk, body.size(), 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets. The pad byte is not part of the length written above: a
    // 3-byte body says 3 and occupies 12 bytes with its header.
    if (body.size() % 2 != 0) {
        chunk.push_back(0);
    }
    return chunk;
}

// Joins finished chunks in the order given, so a test can put the data first or repeat the format,
// which MakeWav cannot do.
std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
    for (const std::vector<uint8_t>& chunk : chunks) {
        body.insert(body.end(), chunk.begin(), chunk.end());
    }
    return Chunk("RIFF", body);
}

// A plain format chunk's body; `extensibleBits` > 0 makes it WAVE_FORMAT_EXTENSIBLE with that
// many valid bits.
std::vector<uint8_t> FormatBody(uint16_t tag, uint16_t channels, uint16_t block, uint16_t bits,
                                uint16_t extensibleBits = 0) {
    // `block` and `bits` are written as given and not checked against each other, which lets
    // callers describe 24-bit samples in 4-byte containers or a block size that fits no layout.
    std::vector<uint8_t> format;
    Put(format, extensibleBits > 0 ? 0xFFFE : tag, 2);
    Put(format, channels, 2);
    Put(format, Rate, 4);
    Put(format, uint64_t{Rate} * block, 4);
    Put(format, block, 2);
    Put(format, bits, 2);
    if (extensibleBits > 0) {
        Put(format, 22, 2);
        Put(format, extensibleBits, 2);
        // The channel mask for front left and front right, whatever `channels` says.
        Put(format, 3, 4);
        Put(format, tag, 4);
        for (const uint8_t b :
             {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) {
            format.push_back(b);
        }
    }
    return format;
}

// Gives the tests one scratch folder for the whole suite. Files from different tests share it, so
// names must differ unless overwriting is meant.
class AudioFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes running at the same time out of each other's folder.
        directory_ = std::filesystem::temp_directory_path() /
                     ("glowmote-audio-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(directory_); }

    static std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = (directory_ / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a reader opens the returned path. An existing file of that name is replaced.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The same music made by the ffmpeg command, in another format.
    static std::string Convert(const std::string& source, const std::string& name,
                               const std::string& codec) {
        const std::string path = (directory_ / name).string();
        // The paths are quoted for the shell but `codec` is not, since it holds several arguments.
        // ffmpeg picks the container from the extension of the output name. -y overwrites without
        // asking, and -nostdin stops it from reading the test's input.
        const std::string command =
            "ffmpeg -v error -nostdin -y -i '" + source + "' " + codec + " '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    static std::filesystem::path directory_;
};

std::filesystem::path AudioFiles::directory_;

// The level a host shows at each frame's tick of a 60 frames per second run.
std::vector<int> Levels(const Audio& audio, int frames) {
    std::vector<int> levels;
    // Counting starts at 1, so 110 frames end at 110/60 of a second, still inside the two-second
    // tone.
    for (int frame = 1; frame <= frames; ++frame) {
        levels.push_back(LevelSampleAtTick(audio, FrameTick(frame, 60)));
    }
    return levels;
}

// Reads a level byte as two's complement: 127 stays 127, 128 becomes -128 and 240 becomes -16.
// Without this, the neighbours 255 and 0 would seem 255 steps apart when levels are compared.
int SignedLevel(int level) {
    return level < 128 ? level : level - 256;
}

Audio Decode(const std::string& path) {
    Audio audio;
    std::string error, warning;
    // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    // After a failure the caller still gets whatever `audio` holds.
    EXPECT_TRUE(DecodeAudioFile(path, audio, error, warning)) << path << ": " << error;
    EXPECT_EQ(warning, "") << path;
    return audio;
}

TEST_F(AudioFiles, BothReadersAgreeSampleForSampleOnEveryWavFormat) {
    const std::vector<WavShape> shapes = {
        {TagPcm, 8, 1, false},   {TagPcm, 16, 2, false},   {TagPcm, 24, 2, false},
        {TagPcm, 32, 1, false},  {TagFloat, 32, 2, false}, {TagFloat, 64, 1, false},
        {TagPcm, 16, 2, true},   {TagPcm, 24, 6, true},    {TagFloat, 32, 2, true},
        {TagFloat, 64, 2, true}, {TagPcm, 8, 2, true},
    };
    for (const WavShape& shape : shapes) {
        const std::vector<uint8_t> wav = MakeWav(shape, Frames);
        Audio windows;
        std::string error, warning;
        ASSERT_TRUE(ParseWav(wav.data(), wav.size(), windows, error, &warning))
            << Describe(shape) << ": " << error;
        Audio native;
        ASSERT_TRUE(DecodeAudioBytes(wav.data(), wav.size(), native, error, warning))
            << Describe(shape) << ": " << error;
        EXPECT_EQ(warning, "");
        EXPECT_EQ(windows.SampleRate, Rate);
        EXPECT_EQ(native.SampleRate, Rate);
        // Shapes with more than two channels come out as stereo; the 6-channel case depends on
        // this.
        EXPECT_EQ(windows.Channels, std::min<int>(shape.Channels, 2)) << Describe(shape);
        EXPECT_EQ(native.Channels, windows.Channels) << Describe(shape);
        EXPECT_EQ(native.Samples, windows.Samples) << Describe(shape);
        // Fatal, because the loop below indexes the samples by frame and would run past the end of
        // a shorter result.
        ASSERT_EQ(windows.FrameCount(), size_t{Frames});
        // And the samples are the tone's, scaled to 16 bits (an 8-bit file has only its steps).
        const double tolerance = shape.Bits == 8 ? 400 : 1.5;
        // Only the first channel is compared with the tone. The check above that both readers
        // match covers the others. A 6-channel file must therefore keep its first channel unmixed.
        for (int frame = 0; frame < Frames; frame += 97) {
            EXPECT_NEAR(windows.Samples[frame * windows.Channels], Tone(frame, 0) * 32768,
                        tolerance)
                << Describe(shape) << " frame " << frame;
        }
    }
}

TEST_F(AudioFiles, LoudMusicGivesTheSameLevelInEveryFormat) {
    // The reference is the 16-bit file, which is also the source for each conversion below, so a
    // difference comes from the format and not from a second synthesis.
    const std::string pcm = Write("tone.wav", MakeWav({TagPcm, 16, 2, false}, Frames));
    const std::vector<int> reference = Levels(Decode(pcm), 110);
    // Loud: the fountain does not idle.
    EXPECT_GT(*std::max_element(reference.begin(), reference.end(),
                                [](int a, int b) {
                                    return std::abs(SignedLevel(a)) < std::abs(SignedLevel(b));
                                }) &
                  0x7F,
              0x60);

    struct Case {
        std::string Name;
        std::string Codec;
        int Tolerance; // in steps of the level byte; lossy codecs move samples a little
    };
    // 24-bit PCM and FLAC hold 16-bit samples exactly, so they must match with no tolerance. The
    // float formats are allowed one step and the lossy ones six.
    const std::vector<Case> cases = {
        {"float32.wav", "-c:a pcm_f32le", 1},     {"float64.wav", "-c:a pcm_f64le", 1},
        {"pcm24.wav", "-c:a pcm_s24le", 0},       {"tone.flac", "-c:a flac", 0},
        {"tone.m4a", "-c:a aac -b:a 192k", 6},    {"tone.mp3", "-c:a libmp3lame -b:a 192k", 6},
        {"tone.ogg", "-c:a libvorbis -q:a 6", 6}, {"tone.opus", "-c:a libopus -b:a 128k", 6},
    };
    for (const Case& c : cases) {
        const std::vector<int> levels = Levels(Decode(Convert(pcm, c.Name, c.Codec)), 110);
        ASSERT_EQ(levels.size(), reference.size());
        // Keeps the largest difference over the run, so a bad format gives one failure and not one
        // for each frame.
        int worst = 0;
        for (size_t i = 0; i < levels.size(); ++i) {
            worst = std::max(worst, std::abs(SignedLevel(levels[i]) - SignedLevel(reference[i])));
        }
        EXPECT_LE(worst, c.Tolerance) << c.Name;
    }
}

TEST_F(AudioFiles, EmptyTruncatedAndBrokenFiles) {
    // 16-bit stereo takes 4 bytes per frame behind a 44-byte header, which the offsets in this
    // test rely on.
    const WavShape stereo{TagPcm, 16, 2, false};
    std::string error, warning;
    Audio audio;

    // A header and no samples: an error from both readers, and from the renderer's loader.
    const std::vector<uint8_t> empty = MakeWav(stereo, 0);
    EXPECT_FALSE(ParseWav(empty.data(), empty.size(), audio, error, &warning));
    EXPECT_THAT(error, HasSubstr("no samples"));
    const std::string emptyPath = Write("empty.wav", empty);
    EXPECT_FALSE(LoadRenderAudio(emptyPath, audio, error, warning));
    EXPECT_THAT(error, HasSubstr("no audio samples"));
    EXPECT_THAT(error, HasSubstr(emptyPath));

    // Cut off: the samples present, and a warning.
    const std::vector<uint8_t> whole = MakeWav(stereo, Frames);
    // Half of 352844 bytes is 176422, which leaves 176378 bytes of samples: 44094 whole frames and
    // 2 bytes over. The cut therefore lands inside a frame.
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() / 2);
    // The string is reused between calls; clearing it ensures that a warning found below comes
    // from the call just made.
    warning.clear();
    ASSERT_TRUE(ParseWav(cut.data(), cut.size(), audio, error, &warning)) << error;
    EXPECT_THAT(warning, HasSubstr("cut short"));
    const std::vector<int16_t> windowsSamples = audio.Samples;
    warning.clear();
    ASSERT_TRUE(LoadRenderAudio(Write("cut.wav", cut), audio, error, warning)) << error;
    EXPECT_THAT(warning, HasSubstr("cut short"));
    EXPECT_EQ(audio.Samples, windowsSamples);
    // Also when the cut falls between two sample frames.
    const std::vector<uint8_t> aligned(whole.begin(), whole.begin() + 44 + 4 * 1000);
    warning.clear();
    ASSERT_TRUE(LoadRenderAudio(Write("aligned.wav", aligned), audio, error, warning)) << error;
    EXPECT_THAT(warning, HasSubstr("cut short"));
    EXPECT_EQ(audio.FrameCount(), 1000u);

    // Claims beyond all reason, no channels, no format: one line each, no crash, no huge
    // allocation.
    std::vector<uint8_t> noChannels = whole;
    // The channel count sits at offset 22: 12 bytes of RIFF header, 8 of the format chunk's header
    // and 2 of format tag.
    noChannels[22] = noChannels[23] = 0;
    std::vector<uint8_t> hugeFormat = whole;
    // Offset 16 holds the format chunk's length, which now claims almost 4 GiB.
    hugeFormat[16] = hugeFormat[17] = hugeFormat[18] = hugeFormat[19] = 0xFF;
    const std::vector<uint8_t> hugeData = MakeWav(stereo, 10, 0xFFFFFFF0);
    // The third entry stops at byte 30, inside the format chunk's body, which runs from 20 to 36.
    // `hugeData` is left out because it can be read, as checked after the loop.
    const std::vector<std::vector<uint8_t>> broken = {
        noChannels, hugeFormat, {whole.begin(), whole.begin() + 30}};
    for (const std::vector<uint8_t>& bytes : broken) {
        EXPECT_FALSE(ParseWav(bytes.data(), bytes.size(), audio, error, &warning));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
        const bool decoded = DecodeAudioBytes(bytes.data(), bytes.size(), audio, error, warning);
        // The native decoder may accept some of these files, unlike ParseWav, but must not return
        // more frames than the original had.
        EXPECT_TRUE(!decoded || audio.FrameCount() <= size_t{Frames});
        if (!decoded) {
            EXPECT_EQ(error.find('\n'), std::string::npos);
        }
    }
    // A data chunk that claims 4 GiB holds what is there.
    ASSERT_TRUE(ParseWav(hugeData.data(), hugeData.size(), audio, error, &warning));
    EXPECT_EQ(audio.FrameCount(), 10u);
}

} // namespace

namespace {

// Packs values as 32-bit or 64-bit IEEE floats by their bit patterns, so NaN, infinities and
// values beyond full scale reach the readers unchanged.
std::vector<uint8_t> Floats(const std::vector<double>& values, bool single) {
    std::vector<uint8_t> bytes;
    for (const double v : values) {
        if (single) {
            const float f = static_cast<float>(v);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            Put(bytes, bits, 4);
        } else {
            uint64_t bits;
            std::memcpy(&bits, &v, 8);
            Put(bytes, bits, 8);
        }
    }
    return bytes;
}

TEST_F(AudioFiles, BothReadersGiveTheSameSamplesForUnusualWavs) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> extremes = {std::nan(""), inf, -inf, 2.0, -2.0, 1e10, 0.5, -0.25};
    // What both readers must give for `extremes`: NaN turns silent, anything past full scale clips
    // to the nearest end, and the rest is scaled by 32768, so 0.5 becomes 16384 and -0.25 becomes
    // -8192.
    const std::vector<int16_t> extremesAs16 = {0,      32767, -32768, 32767,
                                               -32768, 32767, 16384,  -8192};
    // 16-bit values, each as the top of a wider container, with rubbish in the bits below.
    const std::vector<int16_t> values = {0, 1632, -3248, 32767, -32768, 16, -1, 12345};
    std::vector<uint8_t> in32, in16Twelve, plain;
    for (const int16_t v : values) {
        for (int channel = 0; channel < 2; ++channel) {
            // The cast to uint16_t stops a negative value from spreading sign bits upwards. 1632
            // is 0x0660, so the container is 0x066000A5. With 24 valid bits the lowest byte, A5,
            // lies outside the sample and must not affect the result.
            Put(in32, (uint64_t{static_cast<uint16_t>(v)} << 16) | 0xA5, 4);
            // A 12-bit sample sits at the top of its 16 bits, so the low four are cleared: 12345
            // becomes 12336 and -1 becomes -16.
            Put(in16Twelve, static_cast<uint16_t>(v & ~0xF), 2);
            Put(plain, static_cast<uint16_t>(v), 2);
        }
    }
    std::vector<int16_t> twelve;
    for (const int16_t v : values) {
        // Appends the value twice, once for each channel, to match the interleaved input.
        twelve.insert(twelve.end(), 2, static_cast<int16_t>(v & ~0xF));
    }
    std::vector<int16_t> stereo;
    for (const int16_t v : values) {
        stereo.insert(stereo.end(), 2, v);
    }
    struct Case {
        const char* Name;
        std::vector<uint8_t> Wav;
        std::vector<int16_t> Samples;
    };
    // The two 32-bit container cases share the same bytes and expected samples. The plain one
    // states only 24 bits, so the container width has to come from the block size: 8 bytes over 2
    // channels is 4. With two format chunks the first must win, since reading the data as 8-bit
    // mono would give other samples.
    const std::vector<Case> cases = {
        {"NaN and infinite 32-bit floats",
         Riff({Chunk("fmt ", FormatBody(TagFloat, 1, 4, 32)),
               Chunk("data", Floats(extremes, true))}),
         extremesAs16},
        {"NaN and infinite 64-bit floats",
         Riff({Chunk("fmt ", FormatBody(TagFloat, 1, 8, 64)),
               Chunk("data", Floats(extremes, false))}),
         extremesAs16},
        {"24 bits in 32, extensible",
         Riff({Chunk("fmt ", FormatBody(TagPcm, 2, 8, 32, 24)), Chunk("data", in32)}), stereo},
        {"24 bits in 32, plain",
         Riff({Chunk("fmt ", FormatBody(TagPcm, 2, 8, 24)), Chunk("data", in32)}), stereo},
        {"12 bits in 16",
         Riff({Chunk("fmt ", FormatBody(TagPcm, 2, 4, 12)), Chunk("data", in16Twelve)}), twelve},
        {"data before the format",
         Riff({Chunk("data", plain), Chunk("fmt ", FormatBody(TagPcm, 2, 4, 16))}), stereo},
        {"a second format chunk after the first",
         Riff({Chunk("fmt ", FormatBody(TagPcm, 2, 4, 16)),
               Chunk("fmt ", FormatBody(TagPcm, 1, 1, 8)), Chunk("data", plain)}),
         stereo},
    };
    for (const Case& c : cases) {
        Audio windows, native;
        std::string error, warning;
        ASSERT_TRUE(ParseWav(c.Wav.data(), c.Wav.size(), windows, error, &warning))
            << c.Name << ": " << error;
        // Each reader is held to the expected samples, not just to the other, so a mistake they
        // share still fails.
        EXPECT_EQ(windows.Samples, c.Samples) << c.Name;
        ASSERT_TRUE(DecodeAudioBytes(c.Wav.data(), c.Wav.size(), native, error, warning))
            << c.Name << ": " << error;
        EXPECT_EQ(native.Samples, c.Samples) << c.Name;
        EXPECT_EQ(native.Channels, windows.Channels) << c.Name;
    }

    // A block that is no whole number of bytes per channel: the Windows reader says why.
    const std::vector<uint8_t> odd =
        Riff({Chunk("fmt ", FormatBody(TagPcm, 2, 5, 16)), Chunk("data", plain)});
    Audio audio;
    std::string error, warning;
    EXPECT_FALSE(ParseWav(odd.data(), odd.size(), audio, error, &warning));
    EXPECT_THAT(error, HasSubstr("block size 5 does not hold 2 channels of 16-bit samples"));
}

// A WAV header that claims 4 GiB of samples over a sparse file of that size: refused with the
// limit, before anything of that size is held.
TEST_F(AudioFiles, WindowsReaderRefusesAudioBeyondItsLimit) {
    // Zero frames, so only the 44 header bytes are built in memory, while the data chunk claims
    // nearly 4 GiB.
    std::vector<uint8_t> head = MakeWav({TagPcm, 16, 2, false}, 0, 0xFFFFFF00);
    const std::string path = Write("huge.wav", head);
    // Growing the file makes the claimed length true, so it cannot be refused as cut short.
    // 0xFFFFFF00 bytes at 4 per frame and 44100 frames a second is about 405 minutes, well over
    // the limit in the message.
    std::filesystem::resize_file(path, head.size() + 0xFFFFFF00ull);
    Audio audio;
    std::string error, warning;
    EXPECT_FALSE(ReadWavFile(path, audio, error, &warning));
    EXPECT_THAT(error, HasSubstr("too long to hold (more than 101 minutes)"));
    EXPECT_TRUE(audio.Samples.empty());
    // Removed at once, so a file of this apparent size does not stay until the suite ends.
    std::filesystem::remove(path);
}

// A list or playlist names other files; only the file named is read, and the line says what it is.
TEST_F(AudioFiles, ListsAndPlaylistsOfOtherFilesAreRefused) {
    // The files named by the concat list and the playlist really exist beside them and hold audio,
    // so those refusals cannot come from a missing target.
    const std::string tone = Write("list-target.wav", MakeWav({TagPcm, 16, 2, false}, Rate));
    const std::string ts = Convert(tone, "segment0.ts", "-c:a mp2");
    struct Case {
        const char* Name;
        std::string Text;
        const char* Says;
    };
    // The names end in audio extensions while the contents are lists, so refusal has to rest on
    // the contents. `Says` is the format name the error must show.
    const std::vector<Case> cases = {
        {"list.mp3", "ffconcat version 1.0\nfile 'list-target.wav'\n", "(concat)"},
        {"playlist.mp3",
         "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
         "#EXTINF:1.0,\nsegment0.ts\n#EXT-X-ENDLIST\n",
         "(hls)"},
        // A DASH manifest whose profile FFmpeg does not know probes as its name says.
        {"manifest.m4a",
         "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\">\n"
         "<Period><AdaptationSet><Representation id=\"a\" bandwidth=\"1\"><BaseURL>a.m4a"
         "</BaseURL></Representation></AdaptationSet></Period></MPD>\n",
         "(dash)"},
    };
    for (const Case& c : cases) {
        const std::string path = Write(c.Name, std::vector<uint8_t>(c.Text.begin(), c.Text.end()));
        Audio audio;
        std::string error, warning;
        EXPECT_FALSE(DecodeAudioFile(path, audio, error, warning)) << c.Name;
        EXPECT_THAT(error, HasSubstr("it is a list of other files, not audio")) << c.Name;
        EXPECT_THAT(error, HasSubstr(c.Says)) << c.Name;
        EXPECT_TRUE(audio.Samples.empty()) << c.Name;
    }
}

// Every format says when it ends early: half of each file, and an Ogg file that lacks its last
// page.
TEST_F(AudioFiles, EveryFormatSaysWhenCutShort) {
    // Four seconds, twice the usual length, so that half of a compressed file still holds sound to
    // decode.
    const std::string pcm = Write("whole.wav", MakeWav({TagPcm, 16, 2, false}, 4 * Rate));
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // The empty braces make a default iterator, which marks the end of the stream.
        // istreambuf_iterator reads raw bytes and skips no whitespace.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    // +faststart puts the MP4 index at the front, so the first half of that file can still be
    // decoded; the end of this test covers the other layout.
    const std::vector<std::pair<std::string, std::string>> formats = {
        {"cut.flac", "-c:a flac"},
        {"cut.mp3", "-c:a libmp3lame"},
        {"cut.ogg", "-c:a libvorbis"},
        {"cut.opus", "-c:a libopus"},
        {"cut.m4a", "-c:a aac -movflags +faststart"},
    };
    for (const auto& [name, codec] : formats) {
        const std::vector<uint8_t> whole = read(Convert(pcm, "whole-" + name, codec));
        const std::string path =
            Write(name, std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
        Audio audio;
        std::string error, warning;
        ASSERT_TRUE(DecodeAudioFile(path, audio, error, warning)) << name << ": " << error;
        EXPECT_THAT(warning, HasSubstr("cut short")) << name;
    }

    const std::vector<uint8_t> ogg = read(Convert(pcm, "whole-pages.ogg", "-c:a libvorbis"));
    // Starts at the last place where four bytes fit and walks back to the nearest "OggS", the mark
    // that opens each Ogg page. The file must hold at least 4 bytes, or the subtraction wraps
    // around.
    size_t lastPage = ogg.size() - 4;
    while (lastPage > 0 && std::memcmp(ogg.data() + lastPage, "OggS", 4) != 0) {
        --lastPage;
    }
    Audio audio;
    std::string error, warning;
    // Without its last page, and cut inside that page's header.
    for (const size_t end : {lastPage, lastPage + 10}) {
        // Both rounds share `warning` and the file name. Without the clear, the first round's
        // warning would satisfy the second round's check.
        warning.clear();
        ASSERT_TRUE(DecodeAudioFile(
            Write("pages.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + end)), audio, error,
            warning))
            << error;
        EXPECT_THAT(warning, HasSubstr("cut short")) << end;
    }

    // With the index at the end (FFmpeg's default), a cut MP4 file holds nothing readable.
    const std::vector<uint8_t> m4a = read(Convert(pcm, "whole-late-index.m4a", "-c:a aac"));
    // Here the decode must fail, and "cut short" is expected in the error and not in the warning,
    // since no samples can be returned.
    EXPECT_FALSE(DecodeAudioFile(
        Write("late-index.m4a", std::vector<uint8_t>(m4a.begin(), m4a.begin() + m4a.size() / 2)),
        audio, error, warning));
    EXPECT_THAT(error, HasSubstr("cut short"));
}

} // namespace
