// The functions the page calls. Plain C names and numbers, so that the page needs no binding
// layer: texts and pictures are handed over as pointers into the module's memory.
#include "web/StudioSession.h"

#include "audio/Waveform.h"
#include "fountain/SettingsTable.h"

#include <emscripten/emscripten.h>

#include <string>

namespace {

LiveFountain& Live() {
    static LiveFountain live;
    return live;
}

StudioMusic& Music() {
    static StudioMusic music;
    return music;
}

VideoRun& Video() {
    static VideoRun video;
    return video;
}

StillRun& Still() {
    static StillRun still;
    return still;
}

// The last text handed to the page; valid until the next call that returns one.
std::string& TextOut() {
    static std::string text;
    return text;
}

const char* Hand(std::string text) {
    TextOut() = std::move(text);
    return TextOut().c_str();
}

std::vector<uint8_t>& Scratch() {
    static std::vector<uint8_t> bytes;
    return bytes;
}

ExplainedSettings& Parsed() {
    static ExplainedSettings parsed;
    return parsed;
}

Settings SettingsOf(double gravity, double sizeDecay, double bounceDivisor, double colorSpeed,
                    double drift, double driftRate, int32_t spriteStyle) {
    return Settings{gravity, sizeDecay, bounceDivisor, colorSpeed, drift, driftRate, spriteStyle};
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void studio_start(uint32_t seed, uint32_t tick) {
    Live().Start(seed, tick);
}

EMSCRIPTEN_KEEPALIVE void studio_set_settings(double gravity, double sizeDecay,
                                              double bounceDivisor, double colorSpeed, double drift,
                                              double driftRate, int32_t spriteStyle) {
    Live().SetSettings(
        SettingsOf(gravity, sizeDecay, bounceDivisor, colorSpeed, drift, driftRate, spriteStyle));
}

// One frame at the tick, with the music's level sample at the playback position (in sample
// frames, a whole number). Returns the live particles.
EMSCRIPTEN_KEEPALIVE int32_t studio_frame(uint32_t tick, double position) {
    Live().Frame(tick, Music().LevelSample(static_cast<int64_t>(position)));
    return CountLiveParticles(Live().State());
}

// The level sample of the music at a playback position (sample frames), and of a sound input's
// 16-bit sample, for frames that several fountains follow alike.
EMSCRIPTEN_KEEPALIVE int32_t studio_level_sample(double position) {
    return Music().LevelSample(static_cast<int64_t>(position));
}

EMSCRIPTEN_KEEPALIVE int32_t studio_input_level_sample(int32_t sample) {
    return WaveformByte(static_cast<int16_t>(sample));
}

// One frame at the tick with the given level sample. Returns the live particles.
EMSCRIPTEN_KEEPALIVE int32_t studio_frame_at_level(uint32_t tick, int32_t levelSample) {
    Live().Frame(tick, static_cast<uint8_t>(levelSample));
    return CountLiveParticles(Live().State());
}

EMSCRIPTEN_KEEPALIVE const uint8_t* studio_picture() {
    return Live().Picture().data();
}

EMSCRIPTEN_KEEPALIVE const int16_t* studio_tune_samples() {
    return Music().Tune().Samples.data();
}

EMSCRIPTEN_KEEPALIVE int32_t studio_tune_frames() {
    return static_cast<int32_t>(Music().Tune().FrameCount());
}

EMSCRIPTEN_KEEPALIVE int32_t studio_tune_rate() {
    return Music().Tune().SampleRate;
}

EMSCRIPTEN_KEEPALIVE int16_t* studio_prepare_file_audio(int32_t rate, int32_t frames) {
    return Music().PrepareFile(rate, frames);
}

EMSCRIPTEN_KEEPALIVE void studio_use_file_audio(int32_t useFile) {
    Music().UseFile(useFile != 0);
}

EMSCRIPTEN_KEEPALIVE uint8_t* studio_scratch(uint32_t count) {
    Scratch().assign(count, 0);
    return Scratch().data();
}

// Reads the scratch bytes as glowmote.txt; returns the explainer's account as JSON.
EMSCRIPTEN_KEEPALIVE const char* studio_parse_settings() {
    Parsed() = ExplainSettingsFile(Scratch().data(), Scratch().size());
    return Hand(ExplanationJson(Parsed()));
}

EMSCRIPTEN_KEEPALIVE double studio_parsed_value(int32_t line) {
    // A line out of range answers the last line's value.
    const size_t index =
        line >= 0 && line < SettingsLineCount ? static_cast<size_t>(line) : SettingsLineCount - 1;
    return SettingValue(Parsed().Values, SettingsTable[index]);
}

EMSCRIPTEN_KEEPALIVE const char* studio_format_settings(double gravity, double sizeDecay,
                                                        double bounceDivisor, double colorSpeed,
                                                        double drift, double driftRate,
                                                        int32_t spriteStyle) {
    return Hand(FormatSettingsFile(
        SettingsOf(gravity, sizeDecay, bounceDivisor, colorSpeed, drift, driftRate, spriteStyle)));
}

// The seven settings' names, kinds, shipped values, ranges and meanings, as JSON.
EMSCRIPTEN_KEEPALIVE const char* studio_settings_table_json() {
    static const std::string json = SettingsTableJson();
    return json.c_str();
}

// Returns an empty text when the still run has begun, else glowmote-render's reason.
EMSCRIPTEN_KEEPALIVE const char* studio_still_begin(const char* seed, const char* fps,
                                                    const char* frame, double gravity,
                                                    double sizeDecay, double bounceDivisor,
                                                    double colorSpeed, double drift,
                                                    double driftRate, int32_t spriteStyle) {
    std::string error;
    const bool begun = Still().Begin(
        Music().Tune(), seed, fps, frame,
        SettingsOf(gravity, sizeDecay, bounceDivisor, colorSpeed, drift, driftRate, spriteStyle),
        error);
    return Hand(begun ? std::string() : error);
}

EMSCRIPTEN_KEEPALIVE int32_t studio_still_advance(int32_t count) {
    return Still().Advance(count) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE double studio_still_frames_done() {
    return static_cast<double>(Still().FramesDone());
}

EMSCRIPTEN_KEEPALIVE const uint8_t* studio_still_picture() {
    return Still().Picture().data();
}

// Reads the scratch bytes as the video's music, a WAV file; returns an empty text, else the
// reason.
EMSCRIPTEN_KEEPALIVE const char* studio_video_read_wav() {
    std::string error;
    const bool read = Video().ReadWav(Scratch().data(), Scratch().size(), error);
    Scratch() = std::vector<uint8_t>();
    return Hand(read ? std::string() : error.empty() ? "the file holds no samples" : error);
}

EMSCRIPTEN_KEEPALIVE void studio_video_use_tune() {
    Video().UseMusic(Music().Tune());
}

EMSCRIPTEN_KEEPALIVE int16_t* studio_video_prepare_music(int32_t rate, int32_t frames) {
    return Video().PrepareMusic(rate, frames);
}

EMSCRIPTEN_KEEPALIVE const int16_t* studio_video_music_samples() {
    return Video().Music().Samples.data();
}

EMSCRIPTEN_KEEPALIVE int32_t studio_video_music_rate() {
    return Video().Music().SampleRate;
}

EMSCRIPTEN_KEEPALIVE int32_t studio_video_music_channels() {
    return Video().Music().Channels;
}

EMSCRIPTEN_KEEPALIVE double studio_video_music_frames() {
    return static_cast<double>(Video().Music().FrameCount());
}

// Returns an empty text when the run has begun, else glowmote-render's reason.
EMSCRIPTEN_KEEPALIVE const char* studio_video_begin(const char* seed, const char* fps,
                                                    int32_t scale, double gravity, double sizeDecay,
                                                    double bounceDivisor, double colorSpeed,
                                                    double drift, double driftRate,
                                                    int32_t spriteStyle) {
    std::string error;
    const bool begun = Video().Begin(
        seed, fps, scale,
        SettingsOf(gravity, sizeDecay, bounceDivisor, colorSpeed, drift, driftRate, spriteStyle),
        error);
    return Hand(begun ? std::string() : error);
}

EMSCRIPTEN_KEEPALIVE double studio_video_frames() {
    return static_cast<double>(Video().Frames());
}

// The next frame's picture, or null once every frame is made.
EMSCRIPTEN_KEEPALIVE const uint8_t* studio_video_next() {
    return Video().Next() ? Video().Picture().data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE void studio_video_end() {
    Video().End();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* studio_sprite_sheet() {
    static const RgbaPicture sheet = SpriteSheetRgba();
    return sheet.data();
}

} // extern "C"
