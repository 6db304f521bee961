#pragma once

// glowmote-studio's session: the live fountain, the music, still runs and the explainer.

#include "fountain/FountainState.h"
#include "fountain/Random.h"
#include "fountain/Settings.h"
#include "offscreen/Explain.h"
#include "offscreen/Renderer.h"
#include "offscreen/SoftwareCanvas.h"
#include "audio/Audio.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// 400 by 300 pixels as the page's canvas takes them: red, green, blue, alpha bytes, rows top down.
using RgbaPicture = std::vector<uint8_t>;

// The fountain as the plug-in runs it, driven by the page: ticks from the page's clock, the level
// sample from the music at its playback position. The picture of each frame is kept at its
// present, before the clear.
class LiveFountain {
  public:
    LiveFountain();

    // A fresh run: a new fountain state, started with the seed at the tick.
    void Start(uint32_t seed, uint32_t tick);
    // One frame step, as the plug-in's Render makes it.
    void Frame(uint32_t tick, uint8_t levelSample);

    // New start values, in force at once.
    void SetSettings(const Settings& settings);
    const FountainState& State() const { return *state_; }
    const RgbaPicture& Picture() const { return picture_; }

  private:
    std::unique_ptr<FountainState> state_;
    Settings start_;
    Settings settings_; // as the frame step leaves them
    RandomGenerator random_;
    SoftwareCanvas canvas_;
    RgbaPicture picture_;
};

// The music whose level the fountain follows: the built-in tune, or channel 0 of the user's file
// as 16-bit samples. It loops, as the page plays it.
class StudioMusic {
  public:
    StudioMusic();

    const Audio& Tune() const { return tune_; }
    // Room for a file's channel 0 at `rate`; the page copies the samples in, then uses it.
    int16_t* PrepareFile(int32_t rate, int32_t frames);
    void UseFile(bool useFile) { useFile_ = useFile && file_.FrameCount() > 0; }
    // The byte the plug-in reads from its host at a playback position in sample frames.
    uint8_t LevelSample(int64_t position) const;

  private:
    Audio tune_;
    Audio file_;
    bool useFile_ = false;
};

// A still picture of glowmote-render's run, made a few frames at a time so that the page stays
// responsive: the built-in tune, the seed, the frame rate, the settings.
class StillRun {
  public:
    // The seed, frame rate and frame as glowmote-render's --seed, --fps and --frames take them;
    // false with its message when it would refuse them.
    bool Begin(const Audio& tune, const std::string& seed, const std::string& fps,
               const std::string& frame, const Settings& settings, std::string& error);
    // Runs up to `count` more frames; true once the picture is made.
    bool Advance(int64_t count);
    int64_t FramesDone() const { return renderer_ ? renderer_->FramesDone() : 0; }
    int64_t Frames() const { return frames_; }
    const RgbaPicture& Picture() const { return picture_; }

  private:
    std::unique_ptr<Renderer> renderer_;
    int64_t frames_ = 0;
    RgbaPicture picture_;
};

// A video's frames as glowmote-render --video makes them: the music's own samples, the seed, the
// frame rate and the settings, from frame 1 at fixed ticks, each picture `scale` times as large
// with sharp pixels. As many frames as the music lasts.
class VideoRun {
  public:
    // The music as a WAV file's bytes, read as glowmote-render reads it; false with its reason.
    bool ReadWav(const uint8_t* bytes, size_t count, std::string& error);
    void UseMusic(const Audio& music);
    // Room for channel 0 of music another decoder gave, at `rate`; the page copies the samples in.
    int16_t* PrepareMusic(int32_t rate, int32_t frames);
    const Audio& Music() const { return music_; }

    // glowmote-render's checks of the seed and the frame rate; false with its message.
    bool Begin(const std::string& seed, const std::string& fps, int32_t scale,
               const Settings& settings, std::string& error);
    int64_t Frames() const { return frames_; }
    // Makes the next frame's picture; false once every frame is made.
    bool Next();
    int64_t FramesDone() const { return renderer_ ? renderer_->FramesDone() : 0; }
    const RgbaPicture& Picture() const { return scaled_; }
    // Lets the music and the run go.
    void End();

  private:
    Audio music_;
    std::unique_ptr<Renderer> renderer_;
    int64_t frames_ = 0;
    int32_t scale_ = 1;
    RgbaPicture picture_;
    RgbaPicture scaled_;
};

// The canvas's bytes of a 32-bit surface.
void SurfaceToRgba(const SoftwareSurface& surface, RgbaPicture& rgba);

// The explainer's account of a settings file, the values it gives and the file's lines as the
// plug-in reads them.
struct ExplainedSettings {
    Settings Values;
    std::vector<ExplainedLine> Lines;
    std::string Explanation;
};
ExplainedSettings ExplainSettingsFile(const uint8_t* bytes, size_t count);

// The explainer's account as JSON: {"explanation": the whole text, "lines": [{"number",
// "setting", "quoted", "value", "form", "rawLine", "warnings": [...]}, ...]}.
std::string ExplanationJson(const ExplainedSettings& explained);

// glowmote.txt in the plug-in's format: a line per setting, each ending in CR LF, each value
// written so that the plug-in's parser reads back exactly that number, then a space and a remark.
std::string FormatSettingsFile(const Settings& settings);

// The settings as they cross between the page and the module: one value per line of glowmote.txt,
// in the order of SettingsTable, the integer line's as its number.
using SettingsList = std::array<double, SettingsLineCount>;
SettingsList ToSettingsList(const Settings& settings);
// The integer line takes the whole part of its value, clamped to its range (0 for a value that is
// no number), as the page only hands over what the parser gave.
Settings FromSettingsList(std::span<const double, SettingsLineCount> list);

// The settings as the page lays out its controls: a JSON array of objects with each one's
// name, kind ("real" or "integer"), shipped value text and value, remark, range and step of its
// control, and line of meaning, in the order of the file's lines.
std::string SettingsTableJson();

// The sprite sheet's picture as 60 by 60 RGBA bytes.
RgbaPicture SpriteSheetRgba();
