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

// The scratch bytes as glowmote-render's arguments, each ended by a NUL byte (texts that may hold
// any character, the page's own titles among them).
std::vector<std::string> ScratchArguments() {
    std::vector<std::string> args;
    std::string arg;
    for (const uint8_t byte : Scratch()) {
        if (byte == 0) {
            args.push_back(std::move(arg));
            arg.clear();
        } else {
            arg += static_cast<char>(byte);
        }
    }
    return args;
}

ExplainedSettings& Parsed() {
    static ExplainedSettings parsed;
    return parsed;
}

// Where the page writes the settings it hands over, and reads those the parser gave.
SettingsList& ListIn() {
    static SettingsList list{};
    return list;
}

SettingsList& ListOut() {
    static SettingsList list{};
    return list;
}

Settings Listed(const double* list) {
    return FromSettingsList(std::span<const double, SettingsLineCount>(list, SettingsLineCount));
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void studio_start(uint32_t seed, uint32_t tick) {
    Live().Start(seed, tick);
}

// Room for the settings the page hands over: one value per line of glowmote.txt, in the order of
// the settings table. The calls below that take a `list` of settings are given this one.
EMSCRIPTEN_KEEPALIVE double* studio_settings_list() {
    return ListIn().data();
}

EMSCRIPTEN_KEEPALIVE void studio_set_settings(const double* list) {
    Live().SetSettings(Listed(list));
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

// The values the last parsed file gives, one per line in the order of the settings table.
EMSCRIPTEN_KEEPALIVE const double* studio_parsed_values() {
    ListOut() = ToSettingsList(Parsed().Values);
    return ListOut().data();
}

EMSCRIPTEN_KEEPALIVE const char* studio_format_settings(const double* list) {
    return Hand(FormatSettingsFile(Listed(list)));
}

// The settings' names, kinds, shipped values, ranges and meanings, as JSON.
EMSCRIPTEN_KEEPALIVE const char* studio_settings_table_json() {
    static const std::string json = SettingsTableJson();
    return json.c_str();
}

// An empty text when the still run has begun, else glowmote-render's reason.
EMSCRIPTEN_KEEPALIVE const char* studio_still_begin(const char* seed, const char* fps,
                                                    const char* frame, const double* list) {
    std::string error;
    const bool begun = Still().Begin(Music().Tune(), seed, fps, frame, Listed(list), error);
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

// The plan of a video with the scratch's arguments, of music `musicFrames` long at `rate`, with
// the panel's `parts` (VideoPanelPart bits): its JSON, else glowmote-render's reason (a text that
// does not begin with "{").
EMSCRIPTEN_KEEPALIVE const char* studio_video_plan(int32_t parts, double musicFrames,
                                                   int32_t rate) {
    VideoPlan plan;
    std::string error;
    if (!PlanVideo(ScratchArguments(), parts, static_cast<int64_t>(musicFrames), rate, plan,
                   error)) {
        return Hand(error);
    }
    return Hand(VideoPlanJson(plan, rate));
}

// The scratch's `width` by `height` RGBA bytes as the video's background picture (`which` 0) or
// cover (1); an empty text, else the reason.
EMSCRIPTEN_KEEPALIVE const char* studio_video_picture(int32_t which, int32_t width,
                                                      int32_t height) {
    std::string error;
    const uint8_t* rgba =
        Scratch().size() >= static_cast<size_t>(width) * height * 4 ? Scratch().data() : nullptr;
    const bool taken = which == 0 ? Video().SetBackground(rgba, width, height, error)
                                  : Video().SetCover(rgba, width, height, error);
    Scratch() = std::vector<uint8_t>();
    return Hand(taken ? std::string() : error);
}

// The run with the scratch's arguments: an empty text when it has begun, else glowmote-render's
// reason.
EMSCRIPTEN_KEEPALIVE const char* studio_video_begin(int32_t parts, const double* list) {
    std::string error;
    const bool begun = Video().Begin(ScratchArguments(), parts, Listed(list), error);
    return Hand(begun ? std::string() : error);
}

// The begun run's plan as JSON, at the music's rate.
EMSCRIPTEN_KEEPALIVE const char* studio_video_plan_json() {
    return Hand(VideoPlanJson(Video().Plan(), Video().Music().SampleRate));
}

// The frame's base (background and cover) as RGBA bytes, for the text to be drawn on.
EMSCRIPTEN_KEEPALIVE const uint8_t* studio_video_base() {
    return Video().BaseRgba().data();
}

// The scratch's RGBA bytes, of the frame's size, as the base from now on.
EMSCRIPTEN_KEEPALIVE void studio_video_set_base() {
    Video().SetBaseRgba(Scratch().data());
    Scratch() = std::vector<uint8_t>();
}

// Steps up to `count` of the frames before the clip; 1 once at its start.
EMSCRIPTEN_KEEPALIVE int32_t studio_video_skip(double count) {
    return Video().SkipToStart(static_cast<int64_t>(count)) ? 1 : 0;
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
