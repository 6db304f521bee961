// SoundOutput: the music played through waveOut, and the position heard.

#include "tools/vishost/SoundOutput.h"

SoundOutput::~SoundOutput() {
    if (device_ == nullptr) {
        return;
    }
    // The reset makes the device give back the buffers it still holds. Without it they could not
    // be unprepared, and waveOutClose would refuse while they play.
    waveOutReset(device_);
    for (WAVEHDR& header : headers_) {
        if (header.dwFlags & WHDR_PREPARED) {
            waveOutUnprepareHeader(device_, &header, sizeof header);
        }
    }
    waveOutClose(device_);
}

bool SoundOutput::Open(SampleSource& source, int64_t first, std::string& error) {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(source.Channels());
    format.nSamplesPerSec = static_cast<DWORD>(source.SampleRate());
    format.wBitsPerSample = 16;
    // Two bytes for each channel's sample: stereo gives 4 bytes a frame, and at 44100 Hz 176400
    // bytes a second.
    format.nBlockAlign = static_cast<WORD>(2 * source.Channels());
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // No callback is asked for; Feed polls the headers' flags instead, which keeps the work on the
    // caller's thread.
    const MMRESULT result = waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        // A null device_ is how Feed, Position and the destructor know that nothing is open.
        device_ = nullptr;
        error = "no audio device (waveOutOpen error " + std::to_string(result) + ")";
        return false;
    }
    source_ = &source;
    firstFrame_ = nextFrame_ = first;
    // At 44100 Hz this is 3528 frames, so the four buffers hold 320 ms. A frame loop that stalls
    // for longer lets the sound run dry.
    framesPerBuffer_ = static_cast<size_t>(source.SampleRate()) * BufferMilliseconds / 1000;
    for (size_t i = 0; i < BufferCount; ++i) {
        buffers_[i].resize(framesPerBuffer_ * source.Channels());
        Queue(i);
    }
    return true;
}

void SoundOutput::Queue(size_t index) {
    WAVEHDR& header = headers_[index];
    if (header.dwFlags & WHDR_PREPARED) {
        waveOutUnprepareHeader(device_, &header, sizeof header);
    }
    std::vector<int16_t>& buffer = buffers_[index];
    // Music that cannot be read any more plays as silence; the frame loop reports it.
    ReadLooped(*source_, nextFrame_, framesPerBuffer_, buffer.data());
    // Moves on even when the read failed, so that the queue keeps its place in the music.
    nextFrame_ += static_cast<int64_t>(framesPerBuffer_);
    // Also clears WHDR_DONE, without which Feed would take the buffer for finished again.
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(buffer.data());
    header.dwBufferLength = static_cast<DWORD>(buffer.size() * sizeof(int16_t));
    // A device that stops taking buffers just falls silent; the pictures go on.
    if (waveOutPrepareHeader(device_, &header, sizeof header) == MMSYSERR_NOERROR) {
        waveOutWrite(device_, &header, sizeof header);
    }
}

void SoundOutput::Feed() {
    if (device_ == nullptr) {
        return;
    }
    for (size_t i = 0; i < BufferCount; ++i) {
        // Going by index is fine even if buffer 3 finished before buffer 0: the music is read at
        // queueing time, so whichever is queued first gets the earlier part.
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
    // A device that cannot count in samples answers in another unit and changes wType, so the type
    // is checked as well as the result.
    if (waveOutGetPosition(device_, &time, sizeof time) != MMSYSERR_NOERROR ||
        time.wType != TIME_SAMPLES) {
        return -1;
    }
    return firstFrame_ + static_cast<int64_t>(time.u.sample);
}
