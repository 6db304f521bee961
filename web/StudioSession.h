#pragma once

// glowmote-studio's session: the live fountain, the music, still runs and the explainer.

#include "fountain/FountainState.h"
#include "fountain/Random.h"
#include "fountain/Settings.h"
#include "offscreen/Explain.h"
#include "offscreen/Renderer.h"
#include "offscreen/SoftwareCanvas.h"
#include "offscreen/VideoFrame.h"
#include "offscreen/VideoLayout.h"
#include "tools/render/command/RenderOptions.h"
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

// What a video's panel holds besides the fountain, as the page hands it over: one bit each.
enum VideoPanelPart : int32_t {
    PanelTitle = 1,
    PanelArtist = 2,
    PanelAlbum = 4,
    PanelCover = 8,
};

// A video's plan: glowmote-render's options checked, its frame laid out, its clip's frames and the
// span of the music its sound takes.
struct VideoPlan {
    RenderOptions Options;
    VideoLayout Layout;
    int64_t Frames = 0;     // pictures in the video
    int64_t First = 1;      // the song's frame that is the video's first
    int64_t FadeFrames = 0; // pictures faded at each end
};

// The plan of a video of music `musicFrames` sample frames long at `rate`: `args` as
// glowmote-render's command line takes them (without --audio), `parts` which of
// VideoPanelPart the panel would hold. False with glowmote-render's message.
bool PlanVideo(const std::vector<std::string>& args, int32_t parts, int64_t musicFrames,
               int32_t rate, VideoPlan& plan, std::string& error);
// The plan as JSON: {"width", "height", "frames", "first", "fadeFrames", "wholeScale",
// "fountain", "panel", "cover" (each {"x", "y", "width", "height"}), "lines": [{"role", "x", "y",
// "width", "height", "fontPixels", "baseline", "align", "colour"}], "sound": {"begin", "length",
// "fade"} in sample frames at `rate`}.
std::string VideoPlanJson(const VideoPlan& plan, int32_t rate);

// A video's frames as glowmote-render --video makes them: the music's own samples, the seed, the
// frame rate, the settings and the frame's shape, fit, background, cover and clip. The page draws
// the text onto the base itself; the fountain is composed onto it here, as the renderer does.
class VideoRun {
  public:
    // The music as a WAV file's bytes, read as glowmote-render reads it; false with its reason.
    bool ReadWav(const uint8_t* bytes, size_t count, std::string& error);
    void UseMusic(const Audio& music);
    // Room for channel 0 of music another decoder gave, at `rate`; the page copies the samples in.
    int16_t* PrepareMusic(int32_t rate, int32_t frames);
    const Audio& Music() const { return music_; }

    // The pictures the base is made of, as RGBA bytes (alpha is not looked at, as the renderer
    // reads pictures): the background (used when --background is not a colour) and the cover.
    // False with the reason for a picture too large; an empty picture takes it away.
    bool SetBackground(const uint8_t* rgba, int32_t width, int32_t height, std::string& error);
    bool SetCover(const uint8_t* rgba, int32_t width, int32_t height, std::string& error);

    // The run, planned as PlanVideo plans it for the music; false with glowmote-render's message.
    // The base (background and cover) is made at once.
    bool Begin(const std::vector<std::string>& args, int32_t parts, const Settings& settings,
               std::string& error);
    const VideoPlan& Plan() const { return plan_; }
    // The base as RGBA bytes, for the page to draw the text on, and the base it hands back.
    const RgbaPicture& BaseRgba();
    void SetBaseRgba(const uint8_t* rgba);
    // Steps up to `count` of the frames before the clip, drawing nothing; true once at its start.
    bool SkipToStart(int64_t count);
    int64_t Frames() const { return plan_.Frames; }
    // Makes the next frame's picture (stepping to the clip's start first); false once every frame
    // is made.
    bool Next();
    int64_t FramesDone() const { return made_; }
    // The frame as RGBA bytes, Plan().Layout's size.
    const RgbaPicture& Picture() const { return frame_; }
    // Lets the music, the pictures and the run go.
    void End();

  private:
    Audio music_;
    RgbImage background_, cover_;
    VideoPlan plan_;
    std::unique_ptr<Renderer> renderer_;
    RgbImage base_;
    std::unique_ptr<VideoFrameComposer> composer_;
    int64_t made_ = 0;
    bool wholeFrameOwed_ = true; // the last frame was faded, or none is made yet
    std::vector<uint8_t> fountainRgb_;
    RgbaPicture baseRgba_, frame_;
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
