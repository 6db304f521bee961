#include "tools/common/Audio.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

uint32_t Read32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatExtensible = 0xFFFE;

} // namespace

bool ParseWav(const uint8_t* data, size_t size, Audio& audio, std::string& error) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a WAV file (no RIFF/WAVE header)";
        return false;
    }
    bool haveFormat = false;
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t offset = 12;
    while (offset + 8 <= size) {
        const uint8_t* chunk = data + offset;
        const uint32_t length = Read32(chunk + 4);
        const size_t body = offset + 8;
        if (length > size - body) {
            error = "truncated WAV file";
            return false;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16) {
                error = "WAV format chunk too short";
                return false;
            }
            uint16_t format = Read16(data + body);
            channels = Read16(data + body + 2);
            rate = Read32(data + body + 4);
            bits = Read16(data + body + 14);
            if (format == FormatExtensible && length >= 26) {
                format = Read16(data + body + 24); // the sub-format GUID starts with the tag
            }
            if (format != FormatPcm || bits != 16 || (channels != 1 && channels != 2) ||
                rate == 0 || rate > 1000000) {
                error = "unsupported WAV format: only 16-bit PCM, mono or stereo, is read";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                error = "WAV data before its format chunk";
                return false;
            }
            const size_t frames = length / (2u * channels);
            audio.SampleRate = static_cast<int>(rate);
            audio.Channels = channels;
            audio.Samples.resize(frames * channels);
            for (size_t i = 0; i < audio.Samples.size(); ++i) {
                audio.Samples[i] = static_cast<int16_t>(Read16(data + body + 2 * i));
            }
            return true;
        }
        offset = body + length + (length & 1);
    }
    error = haveFormat ? "WAV file has no data chunk" : "WAV file has no format chunk";
    return false;
}

bool ReadWavFile(const std::string& path, Audio& audio, std::string& error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (std::ferror(file.get())) {
        error = "cannot read " + path;
        return false;
    }
    if (!ParseWav(bytes.data(), bytes.size(), audio, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
