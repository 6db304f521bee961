// The renderer's music: the tune or a file, the formats it reads and the level at a tick.

#include "offscreen/RenderAudio.h"

#ifdef GLOWMOTE_RENDER_FFMPEG
#include "tools/render/FfmpegLoader.h"
#endif

// Fills an Audio from the built-in tune or a file, and reads its level by playback time.
// GLOWMOTE_RENDER_FFMPEG decides at build time which file reader is used, and RenderAudioFormats
// must describe that same choice.
bool LoadRenderAudio(const std::string& path, Audio& audio, std::string& error,
                     std::string& warning) {
    if (path.empty()) {
        audio = SynthesizeTune();
        return true;
    }
#ifdef GLOWMOTE_RENDER_FFMPEG
    std::string failure;
    const FfmpegModule* ffmpeg = LoadFfmpegModule(failure);
    if (!ffmpeg) {
        error = "cannot read audio " + path + ": " + failure;
        return false;
    }
    return ffmpeg->DecodeAudioFile(path, audio, error, warning);
#else
    if (!ReadWavFile(path, audio, error, &warning)) {
        error = "cannot read audio " + error;
        return false;
    }
    return true;
#endif
}

const char* RenderAudioFormats() {
#ifdef GLOWMOTE_RENDER_FFMPEG
    return "any audio FFmpeg reads: WAV (any sample format), FLAC, MP3, Ogg Vorbis, Opus, "
           "M4A/AAC, AIFF, WMA, the sound track of a video and more";
#else
    return "WAV only: 8, 16, 24 or 32-bit integer PCM, 32 or 64-bit float (this build has no "
           "FFmpeg)";
#endif
}

uint8_t LevelSampleAtTick(const Audio& audio, int64_t tick) {
    // Multiplying before dividing keeps the part of a sample that whole samples per millisecond
    // would lose: tick 16 at 44100 Hz gives 705600 / 1000, so sample 705.
    return LevelSampleAt(audio, tick * audio.SampleRate / 1000, false);
}
