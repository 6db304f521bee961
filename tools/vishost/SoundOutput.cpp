// SoundOutput: the music played through waveOut, and the position heard.

#include "tools/vishost/SoundOutput.h"

// The order matters: the reset stops playback and hands back the queued buffers, since a header
// cannot be unprepared, nor the device closed, while buffers are still queued.
SoundOutput::~SoundOutput() {
    if (device_ == nullptr) {
        return;
    }
    waveOutReset(device_);
    for (WAVEHDR& header : headers_) {
        if (header.dwFlags & WHDR_PREPARED) {
            waveOutUnprepareHeader(device_, &header, sizeof header);
        }
    }
    waveOutClose(device_);
}

bool SoundOutput::Open(const Audio& audio, std::string& error) {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(audio.Channels);
    format.nSamplesPerSec = static_cast<DWORD>(audio.SampleRate);
    format.wBitsPerSample = 16;
    // One sample frame is 2 bytes per channel: 4 for stereo, which at 44100 Hz makes 176400 bytes
    // a second.
    format.nBlockAlign = static_cast<WORD>(2 * audio.Channels);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    const MMRESULT result = waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        // A null device marks the output as closed; Feed, Position and the destructor then do
        // nothing with it.
        device_ = nullptr;
        error = "no audio device (waveOutOpen error " + std::to_string(result) + ")";
        return false;
    }
    // Only the address is kept, and Queue reads the samples through it later, so the audio must
    // outlive the playback.
    audio_ = &audio;
    framesPerBuffer_ = static_cast<size_t>(audio.SampleRate) * BufferMilliseconds / 1000;
    for (size_t i = 0; i < BufferCount; ++i) {
        buffers_[i].resize(framesPerBuffer_ * audio.Channels);
        Queue(i);
    }
    return true;
}

// Fills one buffer with the next stretch of music and hands it to the device. The buffer must not
// be in the device's queue at that time.
void SoundOutput::Queue(size_t index) {
    WAVEHDR& header = headers_[index];
    if (header.dwFlags & WHDR_PREPARED) {
        waveOutUnprepareHeader(device_, &header, sizeof header);
    }
    std::vector<int16_t>& buffer = buffers_[index];
    const Audio& audio = *audio_;
    const size_t frames = audio.FrameCount();
    for (size_t i = 0; i < framesPerBuffer_; ++i) {
        // The music loops: with 1000 frames and nextFrame_ at 990, i = 15 reads frame 5.
        // nextFrame_ itself counts on without wrapping.
        const size_t frame = static_cast<size_t>((nextFrame_ + static_cast<int64_t>(i)) %
                                                 static_cast<int64_t>(frames));
        for (int channel = 0; channel < audio.Channels; ++channel) {
            buffer[i * audio.Channels + channel] = audio.Samples[frame * audio.Channels + channel];
        }
    }
    nextFrame_ += static_cast<int64_t>(framesPerBuffer_);
    // This also clears WHDR_DONE, so that Feed leaves the buffer alone until the device has played
    // it.
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(buffer.data());
    header.dwBufferLength = static_cast<DWORD>(buffer.size() * sizeof(int16_t));
    // A device that stops taking buffers just falls silent; the pictures go on.
    if (waveOutPrepareHeader(device_, &header, sizeof header) == MMSYSERR_NOERROR) {
        waveOutWrite(device_, &header, sizeof header);
    }
}

// Has to be called again before the queued buffers run out, or the sound breaks off. Buffers may
// be refilled in any index order, as each gets its music only when it is queued.
void SoundOutput::Feed() {
    if (device_ == nullptr) {
        return;
    }
    for (size_t i = 0; i < BufferCount; ++i) {
        if (headers_[i].dwFlags & WHDR_DONE) {
            Queue(i);
        }
    }
}

int64_t SoundOutput::Position() const {
    if (device_ == nullptr) {
        return -1;
    }
    MMTIME time = {};
    time.wType = TIME_SAMPLES;
    // A driver may answer in another unit than the one asked for and says so in wType.
    if (waveOutGetPosition(device_, &time, sizeof time) != MMSYSERR_NOERROR ||
        time.wType != TIME_SAMPLES) {
        return -1;
    }
    // Counts the frames played since the device was opened, and goes on counting when the music
    // starts over.
    return time.u.sample;
}
