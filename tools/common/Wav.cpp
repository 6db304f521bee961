// ReadWavFile: WAV files of any PCM or float sample format, plain or extensible.

#include "tools/common/Audio.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Reads WAV bytes into 16-bit samples of one or two channels. ReadWavFile gathers the file and
// passes it to ParseWav, which walks the chunks, checks and remembers the format, and converts the
// first data chunk through ToInt16. WavDataCutShort walks the same chunk layout on its own, from
// only the head of a file. Numbers in the file are little-endian and are put together byte by
// byte, so alignment does not matter.
uint32_t Read32(const uint8_t* p) {
    // The top byte is widened first: as an int, a value of 128 or more shifted by 24 would reach
    // the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatFloat = 3;
constexpr uint16_t FormatExtensible = 0xFFFE;
// Keeps the rate well inside int, which Audio uses for it.
constexpr uint32_t MaxRate = 1000000;
constexpr uint16_t MaxChannels = 64;

int16_t ClipToInt16(long value) {
    return static_cast<int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

// One sample as 16 bits, the way FFmpeg's converter makes it, so that the native renderer and
// the Windows build take the same level from the same file: integers keep their top 16 bits
// (8-bit ones are unsigned around 128), floats are scaled by 32768, rounded and clipped.
int16_t ToInt16(const uint8_t* p, uint16_t format, uint16_t bits) {
    // NaN is tested first because fmin and fmax would drop it and give full scale. The limit of
    // 65536 makes infinities finite before lrint, and ClipToInt16 does the rest: 0.5 gives 16384,
    // and 1.0 gives 32768, clipped to 32767.
    if (format == FormatFloat) {
        if (bits == 32) {
            float value;
            std::memcpy(&value, p, 4);
            return std::isnan(value) ? int16_t{0}
                                     : ClipToInt16(std::lrint(std::fmax(
                                           -65536.0f, std::fmin(65536.0f, value * 32768.0f))));
        }
        double value;
        std::memcpy(&value, p, 8);
        return std::isnan(value) ? int16_t{0}
                                 : ClipToInt16(std::lrint(
                                       std::fmax(-65536.0, std::fmin(65536.0, value * 32768.0))));
    }
    switch (bits) {
    case 8:
        // 128 is silence: 0 gives -32768, 128 gives 0 and 255 gives 32512.
        return static_cast<int16_t>((p[0] - 128) * 256);
    case 16:
        return static_cast<int16_t>(Read16(p));
    case 24:
        return static_cast<int16_t>(p[1] | p[2] << 8);
    // Only 32-bit integers get here, since Supported admits no other width; the two low bytes are
    // dropped.
    default:
        return static_cast<int16_t>(p[2] | p[3] << 8);
    }
}

bool Supported(uint16_t format, uint16_t bits) {
    return (format == FormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
           (format == FormatFloat && (bits == 32 || bits == 64));
}

} // namespace

bool ParseWav(const uint8_t* data, size_t size, Audio& audio, std::string& error,
              std::string* warning) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a WAV file (no RIFF/WAVE header)";
        return false;
    }
    bool haveFormat = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    size_t offset = 12;
    // A chunk header is 8 bytes, so this also keeps `size - body` below from wrapping.
    while (offset + 8 <= size) {
        const uint8_t* chunk = data + offset;
        uint32_t length = Read32(chunk + 4);
        const size_t body = offset + 8;
        const bool isData = std::memcmp(chunk, "data", 4) == 0;
        if (length > size - body) {
            if (!isData) {
                error = "truncated WAV file: a chunk claims more bytes than the file holds";
                return false;
            }
            // A cut-off recording: the samples that are there still play.
            length = static_cast<uint32_t>(size - body);
            if (warning != nullptr) {
                *warning = "the file is cut short: its data chunk claims more samples than the "
                           "file holds; only those present are used";
            }
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16) {
                error = "WAV format chunk too short";
                return false;
            }
            format = Read16(data + body);
            channels = Read16(data + body + 2);
            rate = Read32(data + body + 4);
            blockAlign = Read16(data + body + 12);
            bits = Read16(data + body + 14);
            if (format == FormatExtensible) {
                if (length < 40) {
                    error = "WAV extensible format chunk too short";
                    return false;
                }
                format = Read16(data + body + 24); // the sub-format GUID starts with the tag
            }
            if (!Supported(format, bits)) {
                error = "unsupported WAV format: 8, 16, 24 or 32-bit integer PCM, or 32 or 64-bit "
                        "float, are read";
                return false;
            }
            // With at least one channel and 8 bits, the block size cannot be 0, and the data chunk
            // divides by it. 24-bit stereo, for example, must have blocks of 2 * 3 = 6 bytes.
            if (channels == 0 || channels > MaxChannels || rate == 0 || rate > MaxRate ||
                blockAlign != channels * (bits / 8)) {
                error = "WAV format chunk is inconsistent (channels, rate or block size)";
                return false;
            }
            haveFormat = true;
        } else if (isData) {
            if (!haveFormat) {
                error = "WAV data before its format chunk";
                return false;
            }
            // A partial block at the end is dropped: 10 bytes in blocks of 4 give 2 frames.
            const size_t frames = length / blockAlign;
            if (frames == 0) {
                error = "the WAV file holds no samples";
                return false;
            }
            // The host shows two channels at most; further ones are left out.
            const int kept = channels < 2 ? channels : 2;
            // Set only once samples are certain, so a failed parse leaves the caller's audio as it
            // was.
            audio = Audio{};
            audio.SampleRate = static_cast<int>(rate);
            audio.Channels = kept;
            audio.Samples.resize(frames * kept);
            const size_t width = bits / 8;
            // Stepping by the whole block skips the channels left out. With six 16-bit channels a
            // block is 12 bytes, so frame 1, channel 1 is read at byte 14.
            for (size_t frame = 0; frame < frames; ++frame) {
                for (int channel = 0; channel < kept; ++channel) {
                    audio.Samples[frame * kept + channel] =
                        ToInt16(data + body + frame * blockAlign + channel * width, format, bits);
                }
            }
            return true;
        }
        // Chunks start at even offsets: one of odd length is followed by a padding byte that its
        // length does not count.
        offset = body + length + (length & 1);
    }
    error = haveFormat ? "WAV file has no data chunk" : "WAV file has no format chunk";
    return false;
}

bool WavDataCutShort(const uint8_t* head, size_t headSize, uint64_t fileSize) {
    if (headSize < 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        return false;
    }
    // 64 bits wide, so that adding 32-bit chunk lengths does not wrap.
    uint64_t offset = 12;
    while (offset + 8 <= headSize) {
        const uint32_t length = Read32(head + offset + 4);
        if (std::memcmp(head + offset, "data", 4) == 0) {
            // With the chunk at 36 and a claimed length of 1000, the file needs 1044 bytes.
            return offset + 8 + length > fileSize;
        }
        // This may jump past the head; the loop then ends and the answer is false.
        offset += 8 + uint64_t{length} + (length & 1);
    }
    return false;
}

bool ReadWavFile(const std::string& path, Audio& audio, std::string& error, std::string* warning) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        error = path + ": cannot be opened";
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    // fread gives 0 both at the end of the file and on an error; only ferror tells them apart.
    if (std::ferror(file.get())) {
        error = path + ": cannot be read";
        return false;
    }
    if (!ParseWav(bytes.data(), bytes.size(), audio, error, warning)) {
        // ParseWav's reasons do not name the file, so the path is put in front here.
        error = path + ": " + error;
        return false;
    }
    return true;
}
