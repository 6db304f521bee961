// ReadWavFile and WavStream: WAV files of any PCM or float sample format, plain or extensible,
// read in pieces, whole or as they play.

#include "audio/Wav.h"

#include "audio/SampleRounding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

namespace {

// Turns WAV bytes into interleaved 16-bit frames of one or two channels. ParseLayout walks the
// chunks and fills a WavLayout, and ReadFrames then uses that layout to fetch and convert blocks a
// piece at a time. Both reach the bytes through a ReadAt callback, so memory and files share the
// same code. ReadWavFile and ParseWav convert everything into an Audio, while WavStream keeps the
// file and layout and converts on each Read. The layout must have been parsed successfully before
// any frame arithmetic, which divides by its block size.
uint32_t Read32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatFloat = 3;
constexpr uint16_t FormatExtensible = 0xFFFE;
// Keeps the rate small enough that the later casts from uint32_t to int cannot change it.
constexpr uint32_t MaxRate = 1000000;
constexpr uint16_t MaxChannels = 64;

// Reads exactly `count` bytes at `offset`; false if the source cannot.
using ReadAt = std::function<bool(uint64_t offset, uint8_t* out, size_t count)>;

// ParseFormat fills the fields up to Width, ParseLayout the data range. After both succeed,
// BlockAlign equals Channels × Width and is at least 1, which the divisions in FrameCount and
// FramesPerPiece depend on. For an extensible file Format holds the sub-format's tag, not
// FormatExtensible.
struct WavLayout {
    uint16_t Format = 0;
    uint16_t Channels = 0;
    uint32_t Rate = 0;
    uint16_t Bits = 0;
    uint16_t BlockAlign = 0;
    size_t Width = 0; // bytes of one channel's sample in a block
    uint64_t DataOffset = 0;
    uint64_t DataLength = 0;
};

// One sample as 16 bits, the way FFmpeg's converter makes it from integers, so that the native
// renderer and the Windows build take the same level from the same file: integers keep their top
// 16 bits (8-bit ones are unsigned around 128); floats as FloatSampleToInt16.
int16_t ToInt16(const uint8_t* p, uint16_t format, size_t width) {
    // ParseFormat admits floats only with a width of 4 or 8, so anything but 4 is a double here.
    // The memcpy is needed because p may not be aligned for either type.
    if (format == FormatFloat) {
        if (width == 4) {
            float value;
            std::memcpy(&value, p, 4);
            return FloatSampleToInt16(value);
        }
        double value;
        std::memcpy(&value, p, 8);
        return FloatSampleToInt16(value);
    }
    // Integer samples are cut, not rounded: the two highest of the little-endian bytes are kept.
    // The 24-bit value 0x123456 is stored as 56 34 12 and gives 0x1234. An 8-bit 128 gives 0, 0
    // gives -32768 and 255 gives 32512.
    switch (width) {
    case 1:
        return static_cast<int16_t>((p[0] - 128) * 256);
    case 2:
        return static_cast<int16_t>(Read16(p));
    case 3:
        return static_cast<int16_t>(p[1] | p[2] << 8);
    default:
        return static_cast<int16_t>(p[2] | p[3] << 8);
    }
}

// Checks the format fields before anything is computed from them. The body must have 40 readable
// bytes when length is 40 or more; length is the chunk's declared size, not the number of bytes
// read.
bool ParseFormat(const uint8_t* body, uint32_t length, WavLayout& layout, std::string& error) {
    if (length < 16) {
        error = "WAV format chunk too short";
        return false;
    }
    layout.Format = Read16(body);
    layout.Channels = Read16(body + 2);
    layout.Rate = Read32(body + 4);
    layout.BlockAlign = Read16(body + 12);
    layout.Bits = Read16(body + 14);
    // The extensible tag says only that the real one follows, so Format is replaced before the
    // checks below, which then treat both kinds of file alike.
    if (layout.Format == FormatExtensible) {
        if (length < 40) {
            error = "WAV extensible format chunk too short";
            return false;
        }
        layout.Format = Read16(body + 24); // the sub-format GUID starts with the tag
    }
    const bool pcm = layout.Format == FormatPcm && layout.Bits >= 1 && layout.Bits <= 32;
    const bool real = layout.Format == FormatFloat && (layout.Bits == 32 || layout.Bits == 64);
    if (!pcm && !real) {
        error = "unsupported WAV format: integer PCM of 1 to 32 bits, or 32 or 64-bit float, are "
                "read";
        return false;
    }
    if (layout.Channels == 0 || layout.Channels > MaxChannels || layout.Rate == 0 ||
        layout.Rate > MaxRate) {
        error = "WAV format chunk is inconsistent (channels or rate)";
        return false;
    }
    // Channels is known to be nonzero by now. Width comes from the block size rather than from
    // Bits, because integer samples may sit in wider containers: 24 bits in stereo blocks of 8
    // bytes give a width of 4, and 12 bits in blocks of 4 give 2.
    layout.Width = layout.BlockAlign / layout.Channels;
    const bool fits = layout.BlockAlign % layout.Channels == 0 &&
                      (real ? layout.Width == layout.Bits / 8u
                            : layout.Width >= (layout.Bits + 7u) / 8 && layout.Width <= 4);
    if (!fits) {
        error = "WAV block size " + std::to_string(layout.BlockAlign) + " does not hold " +
                std::to_string(layout.Channels) + " channels of " + std::to_string(layout.Bits) +
                "-bit samples in " + (real ? "their own width" : "1 to 4 whole bytes each");
        return false;
    }
    return true;
}

// Finds the first format chunk and the first data chunk, in either order.
bool ParseLayout(const ReadAt& readAt, uint64_t size, WavLayout& layout, std::string& error,
                 std::string* warning) {
    uint8_t head[12];
    // The size is tested first, so a source shorter than the header is not read at all.
    if (size < 12 || !readAt(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        error = "not a WAV file (no RIFF/WAVE header)";
        return false;
    }
    bool haveFormat = false, haveData = false;
    uint64_t offset = 12;
    // Stops once both chunks are known, so whatever follows them is not examined and cannot make
    // the file fail.
    while (offset + 8 <= size && !(haveFormat && haveData)) {
        uint8_t chunk[8];
        if (!readAt(offset, chunk, 8)) {
            break;
        }
        uint64_t length = Read32(chunk + 4);
        const uint64_t body = offset + 8;
        const bool isData = std::memcmp(chunk, "data", 4) == 0;
        // The loop condition guarantees body <= size, so the subtraction cannot wrap. Once length
        // has passed this check or been cut to the rest of the file, the offset computed at the
        // end of the loop cannot overflow either.
        if (length > size - body) {
            if (!isData) {
                error = "truncated WAV file: a chunk claims more bytes than the file holds";
                return false;
            }
            // A cut-off recording: the samples that are there still play.
            length = size - body;
            if (warning != nullptr) {
                *warning = "the file is cut short: its data chunk claims more samples than the "
                           "file holds; only those present are used";
            }
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            // A second format chunk is ignored, as FFmpeg ignores it.
            uint8_t format[40] = {};
            // Forty bytes reach past the sub-format tag, the last field ParseFormat looks at; a
            // longer chunk is simply not read further.
            const uint32_t read = static_cast<uint32_t>(std::min<uint64_t>(length, 40));
            if (!readAt(body, format, read)) {
                break;
            }
            if (!ParseFormat(format, static_cast<uint32_t>(length), layout, error)) {
                return false;
            }
            haveFormat = true;
        } else if (isData && !haveData) {
            layout.DataOffset = body;
            layout.DataLength = length;
            haveData = true;
        }
        // Chunks start on even offsets, so an odd length is followed by a padding byte. A 5-byte
        // chunk with its body at 20 puts the next header at 26.
        offset = body + length + (length & 1);
    }
    if (!haveFormat || !haveData) {
        // When both chunks are missing, the format chunk is the one reported.
        error = haveFormat ? "WAV file has no data chunk" : "WAV file has no format chunk";
        return false;
    }
    return true;
}

// The host shows two channels at most; further ones are left out.
int KeptChannels(const WavLayout& layout) {
    return layout.Channels < 2 ? layout.Channels : 2;
}

uint64_t FrameCount(const WavLayout& layout) {
    // Rounds down, so a partial block at the end is dropped: 10 bytes of 4-byte blocks are 2
    // frames.
    return layout.DataLength / layout.BlockAlign;
}

// Bytes read at a time: big enough for few reads, small enough to hold for a whole run.
constexpr size_t PieceBytes = 1 << 16;

// For 16-bit stereo this is 65536 / 4 = 16384 blocks. Buffers handed to ReadFrames must hold this
// many blocks.
size_t FramesPerPiece(const WavLayout& layout) {
    return std::max<size_t>(1, PieceBytes / layout.BlockAlign);
}

// `count` whole blocks of the file's bytes as 16-bit samples of the kept channels.
void ConvertFrames(const WavLayout& layout, const uint8_t* bytes, size_t count, int16_t* out) {
    const int kept = KeptChannels(layout);
    for (size_t i = 0; i < count; ++i) {
        for (int channel = 0; channel < kept; ++channel) {
            // The input advances by the full block and the output by the kept channels only, which
            // is how channels beyond the second are skipped.
            out[i * kept + channel] =
                ToInt16(bytes + i * layout.BlockAlign + channel * layout.Width, layout.Format,
                        layout.Width);
        }
    }
}

// Frames [first, first + count) of the data chunk, in pieces through `bytes` (FramesPerPiece
// blocks).
bool ReadFrames(const ReadAt& readAt, const WavLayout& layout, uint64_t first, size_t count,
                uint8_t* bytes, int16_t* out) {
    const size_t piece = FramesPerPiece(layout);
    const int kept = KeptChannels(layout);
    // With 16-bit stereo, 40000 frames are read as 16384, 16384 and 7232. A failed read can leave
    // earlier pieces already converted in out.
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(piece, count - done);
        if (!readAt(layout.DataOffset + (first + done) * layout.BlockAlign, bytes,
                    n * layout.BlockAlign)) {
            return false;
        }
        ConvertFrames(layout, bytes, n, out + done * kept);
        done += n;
    }
    return true;
}

// Called by both the whole-file path and WavStream::Open, so they refuse an empty file with the
// same message. Data shorter than one block counts as empty.
bool CheckHasSamples(const WavLayout& layout, std::string& error) {
    if (FrameCount(layout) == 0) {
        error = "the WAV file holds no samples";
        return false;
    }
    return true;
}

// The caller's audio is left alone until the length checks pass; a failure after that leaves it
// empty, not partly filled.
bool ReadSamples(const ReadAt& readAt, const WavLayout& layout, Audio& audio, std::string& error) {
    if (!CheckHasSamples(layout, error)) {
        return false;
    }
    const uint64_t frames = FrameCount(layout);
    const int kept = KeptChannels(layout);
    // Dividing the limit avoids multiplying a frame count that has not been checked yet. For
    // stereo the limit is 268435456 frames.
    if (frames > MaxAudioSamples / kept) {
        error = "the audio is too long to hold (more than " +
                MaxAudioMinutes(static_cast<int>(layout.Rate), kept) + " minutes)";
        return false;
    }
    audio = Audio{};
    audio.SampleRate = static_cast<int>(layout.Rate);
    audio.Channels = kept;
    try {
        // The length comes from the file and may exceed the memory available, so a failed
        // allocation is reported as an ordinary error.
        audio.Samples.resize(static_cast<size_t>(frames) * kept);
    } catch (const std::bad_alloc&) {
        audio = Audio{};
        error = "not enough memory to hold its " +
                std::to_string(frames * kept * sizeof(int16_t) >> 20) + " MiB of samples";
        return false;
    }
    std::vector<uint8_t> bytes(FramesPerPiece(layout) * layout.BlockAlign);
    if (!ReadFrames(readAt, layout, 0, static_cast<size_t>(frames), bytes.data(),
                    audio.Samples.data())) {
        audio = Audio{};
        error = "cannot be read";
        return false;
    }
    return true;
}

// Errors from here carry no path; ReadWavFile puts it in front, while ParseWav has none to give.
bool ReadWav(const ReadAt& readAt, uint64_t size, Audio& audio, std::string& error,
             std::string* warning) {
    WavLayout layout;
    return ParseLayout(readAt, size, layout, error, warning) &&
           ReadSamples(readAt, layout, audio, error);
}

// A file with 64-bit offsets on every platform.
class WavFile {
  public:
    explicit WavFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
    ~WavFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    bool Open() const { return file_ != nullptr; }
    // Open() must have returned true before this or ReadAt is called, since both hand file_ to the
    // C library. The position is left at the end of the file, which does not matter because ReadAt
    // seeks from the start each time.
    bool Size(uint64_t& size) {
        if (!Seek(0, SEEK_END)) {
            return false;
        }
#ifdef _WIN32
        const int64_t end = _ftelli64(file_);
#else
        const int64_t end = ftello(file_);
#endif
        size = static_cast<uint64_t>(end);
        return end >= 0;
    }
    bool ReadAt(uint64_t offset, uint8_t* out, size_t count) {
        return Seek(static_cast<int64_t>(offset), SEEK_SET) &&
               std::fread(out, 1, count, file_) == count;
    }

  private:
    bool Seek(int64_t offset, int whence) {
#ifdef _WIN32
        return _fseeki64(file_, offset, whence) == 0;
#else
        return fseeko(file_, offset, whence) == 0;
#endif
    }

    FILE* file_;
};

} // namespace

// Reader captures this, so a State must stay at one address; copying is deleted and WavStream
// holds it by pointer. Reads share the file position and Bytes, so two reads on one stream must
// not overlap in time.
struct WavStream::State {
    explicit State(const std::string& path)
        : File(path), Reader([this](uint64_t offset, uint8_t* out, size_t count) {
              return File.ReadAt(offset, out, count);
          }) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    WavFile File;
    ReadAt Reader;
    WavLayout Layout;
    std::vector<uint8_t> Bytes; // one piece of the file's bytes
};

WavStream::WavStream() = default;
WavStream::~WavStream() = default;

bool WavStream::Open(const std::string& path, std::string& error, std::string* warning) {
    // The previous file is closed first, and state_ is set only after every check has passed. A
    // failed Open therefore leaves a stream that reports 0 for its rate, channels and frames and
    // refuses reads.
    state_.reset();
    auto state = std::make_unique<State>(path);
    if (!state->File.Open()) {
        error = path + ": cannot be opened (" + std::strerror(errno) + ")";
        return false;
    }
    uint64_t size = 0;
    if (!state->File.Size(size)) {
        error = path + ": cannot be read";
        return false;
    }
    if (!ParseLayout(state->Reader, size, state->Layout, error, warning) ||
        !CheckHasSamples(state->Layout, error)) {
        error = path + ": " + error;
        return false;
    }
    state->Bytes.resize(FramesPerPiece(state->Layout) * state->Layout.BlockAlign);
    state_ = std::move(state);
    return true;
}

int WavStream::SampleRate() const {
    return state_ ? static_cast<int>(state_->Layout.Rate) : 0;
}

int WavStream::Channels() const {
    return state_ ? KeptChannels(state_->Layout) : 0;
}

uint64_t WavStream::FrameCount() const {
    // The :: is needed because the member function hides the helper of the same name.
    return state_ ? ::FrameCount(state_->Layout) : 0;
}

bool WavStream::Read(uint64_t first, size_t count, int16_t* out) {
    // Comparing count with the frames left, rather than adding it to first, keeps a huge count
    // from wrapping past the check.
    if (!state_ || first > FrameCount() || count > FrameCount() - first) {
        return false;
    }
    return ReadFrames(state_->Reader, state_->Layout, first, count, state_->Bytes.data(), out);
}

bool ParseWav(const uint8_t* data, size_t size, Audio& audio, std::string& error,
              std::string* warning) {
    const ReadAt readAt = [data, size](uint64_t offset, uint8_t* out, size_t count) {
        if (offset > size || count > size - offset) {
            return false;
        }
        std::memcpy(out, data + offset, count);
        return true;
    };
    return ReadWav(readAt, size, audio, error, warning);
}

// Looks at chunk headers only and needs no format chunk. If the data chunk's header lies beyond
// headSize the answer is false, as nothing is known about it.
bool WavDataCutShort(const uint8_t* head, size_t headSize, uint64_t fileSize) {
    if (headSize < 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        return false;
    }
    uint64_t offset = 12;
    while (offset + 8 <= headSize) {
        const uint32_t length = Read32(head + offset + 4);
        if (std::memcmp(head + offset, "data", 4) == 0) {
            // The sum is 64-bit, so a length near 4 GiB does not wrap. A data header at 36
            // claiming 1000 bytes needs 1044 bytes of file.
            return offset + 8 + length > fileSize;
        }
        offset += 8 + uint64_t{length} + (length & 1);
    }
    return false;
}

bool ReadWavFile(const std::string& path, Audio& audio, std::string& error, std::string* warning) {
    WavFile file(path);
    if (!file.Open()) {
        error = path + ": cannot be opened (" + std::strerror(errno) + ")";
        return false;
    }
    uint64_t size = 0;
    if (!file.Size(size)) {
        error = path + ": cannot be read";
        return false;
    }
    const ReadAt readAt = [&file](uint64_t offset, uint8_t* out, size_t count) {
        return file.ReadAt(offset, out, count);
    };
    if (!ReadWav(readAt, size, audio, error, warning)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
