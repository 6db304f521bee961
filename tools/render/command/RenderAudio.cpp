// The renderer's music: the tune or a file, through FFmpeg's module where the build has it.

#include "tools/render/command/RenderAudio.h"

#include "audio/Tune.h"
#include "audio/Wav.h"

#ifdef GLOWMOTE_RENDER_FFMPEG
#include "tools/render/ffmpeg/FfmpegLoader.h"
#endif

// Fills `audio` from the synthesized tune when the path is empty, and otherwise from the file,
// through FFmpeg's module or the WAV reader as the build decides.
bool LoadRenderAudio(const std::string& path, Audio& audio, std::string& error,
                     std::string& warning) {
    if (path.empty()) {
        audio = SynthesizeTune();
        return true;
    }
#ifdef GLOWMOTE_RENDER_FFMPEG
    std::string failure;
    // Loaded only once a file is named, so the tune works without the module.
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
