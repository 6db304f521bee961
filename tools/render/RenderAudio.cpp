/*
 * Supplies a run's music, either synthesized or read from a file through libsndfile or the WAV
 * reader, as the build decides, and looks up the level for a moment of playback. A failed load
 * returns false with its reason in the error text.
 */
#include "tools/render/RenderAudio.h"

#ifdef GLOWMOTE_RENDER_SNDFILE
#include <sndfile.h>

#include <vector>
#endif

namespace {

#ifdef GLOWMOTE_RENDER_SNDFILE
bool ReadSoundFile(const std::string& path, Audio& audio, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = "cannot read audio " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        error = "cannot read audio " + path + ": no channels or no sample rate";
        return false;
    }
    audio = Audio{};
    audio.SampleRate = info.samplerate;
    audio.Channels = 1;
    constexpr sf_count_t ChunkFrames = 4096;
    std::vector<short> chunk(static_cast<size_t>(ChunkFrames) * info.channels);
    sf_count_t got = 0;
    // The count is in frames, with one sample per channel interleaved. In stereo, channel 0 of
    // frame 3 is at index 6.
    while ((got = sf_readf_short(file, chunk.data(), ChunkFrames)) > 0) {
        for (sf_count_t i = 0; i < got; ++i) {
            audio.Samples.push_back(chunk[static_cast<size_t>(i * info.channels)]);
        }
    }
    // The status must be taken before closing, which frees the handle. The loop ends alike at the
    // end of the file and on a read error, and only this tells them apart.
    const int status = sf_error(file);
    sf_close(file);
    if (status != SF_ERR_NO_ERROR) {
        error = "cannot read audio " + path + ": " + sf_error_number(status);
        return false;
    }
    return true;
}
#endif

} // namespace

bool LoadRenderAudio(const std::string& path, Audio& audio, std::string& error) {
    if (path.empty()) {
        audio = SynthesizeTune();
        return true;
    }
#ifdef GLOWMOTE_RENDER_SNDFILE
    return ReadSoundFile(path, audio, error);
#else
    if (!ReadWavFile(path, audio, error)) {
        error = "cannot read audio: " + error;
        return false;
    }
    return true;
#endif
}

uint8_t LevelSampleAtTick(const Audio& audio, int64_t tick) {
    // Multiplying before dividing keeps the fraction until the end: tick 17 at 44100 Hz gives
    // 749700 / 1000, sample 749.
    return LevelSampleAt(audio, tick * audio.SampleRate / 1000, false);
}
