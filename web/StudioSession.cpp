// glowmote-studio's session: the live fountain, the music, still runs and the explainer.

#include "web/StudioSession.h"

#include "audio/Tune.h"
#include "audio/Wav.h"
#include "audio/Waveform.h"
#include "drawing/SpriteSheet.h"
#include "fountain/FrameStep.h"
#include "fountain/SettingsReader.h"
#include "fountain/SettingsTable.h"
#include "offscreen/Explain.h"
#include "tools/render/command/RenderOptions.h"
#include "offscreen/TraceLine.h"
#include "offscreen/VideoClip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

// Rows are written top to bottom with no padding between them, whatever the surface's own row
// spacing, since PixelAddress finds each row. Alpha is always 255. The buffer is resized, not
// replaced, so its address holds while the size stays the same.
void SurfaceToRgba(const SoftwareSurface& surface, RgbaPicture& rgba) {
    const SurfaceView& view = surface.View();
    rgba.resize(static_cast<size_t>(view.Width) * view.Height * 4);
    uint8_t* out = rgba.data();
    const bool xrgb8888 = surface.Format() == PixelFormat::Xrgb8888;
    for (int32_t y = 0; y < view.Height; ++y) {
        const uint8_t* row = PixelAddress(view, 0, y);
        for (int32_t x = 0; x < view.Width; ++x) {
            uint32_t color;
            if (xrgb8888) {
                // The live picture's format, every frame: 0x00RRGGBB, low byte first.
                color = uint32_t{row[4 * x]} | uint32_t{row[4 * x + 1]} << 8 |
                        uint32_t{row[4 * x + 2]} << 16;
            } else {
                // Other formats go through the view's own conversion, which has to give the same
                // 0x00RRGGBB layout for the shifts below.
                color = PixelToRgb(view, ReadPixel(view, x, y));
            }
            // The colour 0x00123456 leaves as the bytes 0x12, 0x34, 0x56, 255.
            out[0] = static_cast<uint8_t>(color >> 16);
            out[1] = static_cast<uint8_t>(color >> 8);
            out[2] = static_cast<uint8_t>(color);
            out[3] = 255;
            out += 4;
        }
    }
}

// The present listener keeps this object's address, so the fountain must stay where it was built
// for as long as its canvas can present.
LiveFountain::LiveFountain()
    : state_(std::make_unique<FountainState>()), canvas_(PixelFormat::Xrgb8888) {
    canvas_.SetPresentListener(
        [this](const SoftwareSurface& surface) { SurfaceToRgba(surface, picture_); });
    // The untouched canvas is converted once, so that picture_ has its full size before anything
    // is presented.
    SurfaceToRgba(canvas_.Surface(), picture_);
}

// start_ holds the values last handed over, settings_ those the fountain runs with. Say Drift was
// handed over as 5 and has run on to 7: a new list with 5 keeps 7, while one with 6 goes on from
// 6.
void LiveFountain::SetSettings(const Settings& settings) {
    // Drift and DriftRate run on from where the fountain took them, unless their start values
    // changed: then they start again from the new ones.
    const Settings running = settings_;
    settings_ = settings;
    if (settings.Drift == start_.Drift) {
        settings_.Drift = running.Drift;
    }
    if (settings.DriftRate == start_.DriftRate) {
        settings_.DriftRate = running.DriftRate;
    }
    // This comes last, because the two comparisons above need the previous start values.
    start_ = settings;
}

// A new run forgets how far Drift and DriftRate had run on and begins with the values last given
// to SetSettings, so settings may be handed over before the start.
void LiveFountain::Start(uint32_t seed, uint32_t tick) {
    settings_ = start_;
    *state_ = FountainState{};
    StartFountain(*state_, random_, seed, tick);
}

// The step works on settings_ itself, not on start_, and draws to canvas_, whose present listener
// refreshes picture_.
void LiveFountain::Frame(uint32_t tick, uint8_t levelSample) {
    FrameStep(*state_, settings_, random_, tick, levelSample, canvas_);
}

// The tune is synthesized once, at construction, and kept beside any file audio, so switching
// between the two needs no new synthesis.
StudioMusic::StudioMusic() : tune_(SynthesizeTune()) {}

// Gives the caller a silent mono buffer to fill. The pointer holds until the next PrepareFile,
// which replaces the samples.
int16_t* StudioMusic::PrepareFile(int32_t rate, int32_t frames) {
    // Level samples come from the tune while the buffer is being filled; UseFile has to be called
    // afterwards to switch to the file.
    useFile_ = false;
    file_ = Audio{};
    file_.SampleRate = rate;
    file_.Channels = 1;
    // A negative count becomes an empty buffer; cast to size_t as it stands, it would ask for a
    // huge one.
    file_.Samples.assign(static_cast<size_t>(frames > 0 ? frames : 0), 0);
    return file_.Samples.data();
}

// The position counts sample frames of whichever audio is in use, so it has to be measured at that
// audio's rate.
uint8_t StudioMusic::LevelSample(int64_t position) const {
    return LevelSampleAt(useFile_ ? file_ : tune_, position, true);
}

// The still is the last frame of a run that long: frame "90" sets up a run of 90 frames. The texts
// go through the renderer's option parser, and the first one it refuses supplies the error.
bool StillRun::Begin(const Audio& tune, const std::string& seed, const std::string& fps,
                     const std::string& frame, const Settings& settings, std::string& error) {
    // The old run is dropped before anything can fail, so after a refused Begin, Advance returns
    // false instead of continuing the earlier still.
    renderer_.reset();
    RenderOptions options;
    if (!SetRenderOption("--seed", seed, options, error) ||
        !SetRenderOption("--fps", fps, options, error) ||
        !SetRenderOption("--frames", frame, options, error)) {
        return false;
    }
    // With 0, Advance would report the run as done at once, without having taken a picture.
    if (*options.Frames < 1) {
        error = "the frame must be 1 or later";
        return false;
    }
    frames_ = *options.Frames;
    renderer_ = std::make_unique<Renderer>(tune, settings, options.Seed, options.Fps,
                                           PixelFormat::Xrgb8888);
    return true;
}

// The work can be spread over several calls. For frame 100 and a count of 30, three calls return
// false and the fourth renders the last 10 frames and returns true. False also means that no run
// has begun.
bool StillRun::Advance(int64_t count) {
    if (!renderer_) {
        return false;
    }
    // Frames are numbered from 1 here, so the wanted one is number frames_.
    const Renderer::PresentListener keepLast = [this](int64_t frame,
                                                      const SoftwareSurface& surface) {
        if (frame == frames_) {
            SurfaceToRgba(surface, picture_);
        }
    };
    for (int64_t k = 0; k < count && renderer_->FramesDone() < frames_; ++k) {
        // Earlier frames are rendered too, but with an empty listener, which saves converting
        // pictures that would be overwritten.
        renderer_->RenderFrame(
            renderer_->FramesDone() + 1 == frames_ ? keepLast : Renderer::PresentListener{});
    }
    return renderer_->FramesDone() >= frames_;
}

// The same bytes are fed twice: the reader gives the values and the details of each line, while
// raw keeps the lines as written. ExplainSettingsLines then joins the two, after the reader has
// finished.
ExplainedSettings ExplainSettingsFile(const uint8_t* bytes, size_t count) {
    ExplainedSettings result;
    SettingsLineDetails details;
    SettingsRawLines raw;
    SettingsReader reader(result.Values, &details);
    reader.Feed(bytes, count);
    raw.Feed(bytes, count);
    reader.Finish();
    result.Lines = ExplainSettingsLines(details, raw);
    result.Explanation = ExplanationText(result.Lines);
    return result;
}

std::string FormatSettingsFile(const Settings& settings) {
    std::string text;
    // Lines follow the table's order. The kind decides which member pointer of the entry is
    // followed, the integer or the real one.
    for (const SettingDescription& setting : SettingsTable) {
        // Every value the parser gives is finite, and FormatDouble writes a finite double in the
        // shortest form that reads back to it, which is one the parser takes as well-formed.
        text += setting.Kind == SettingKind::Integer ? std::to_string(settings.*setting.Integer)
                                                     : FormatDouble(settings.*setting.Real);
        text += ' ';
        text += setting.Remark; // the shipped file's remarks
        text += "\r\n";
    }
    return text;
}

namespace {

std::string JsonText(std::string_view text) {
    std::string json = "\"";
    for (const char character : text) {
        if (character == '"' || character == '\\') {
            json += '\\';
            json += character;
        } else if (static_cast<unsigned char>(character) < 32) {
            // The test above casts to unsigned because a signed char of 128 or more would be
            // negative and be taken for a control character. The escape needs six characters and a
            // NUL, which fit in eight.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", character);
            json += escape;
        } else {
            json += character;
        }
    }
    return json + "\"";
}

// The form's name as the explainer's text writes it: what stands between the line's known
// beginning and its closing parenthesis.
std::string FormWords(const ExplainedLine& line) {
    // The beginning rebuilt below must match ExplanationText character for character, as only its
    // length is used. A change to that wording has to be made here too, or the form is cut in the
    // wrong place.
    const std::string text = ExplanationText({line});
    const size_t from = ("line " + std::to_string(line.Number) + " (" + line.Setting +
                         "): " + line.Quoted + " gives " + line.Value + " (")
                            .size();
    // The closing parenthesis stands just before the line break. With a beginning of 30 characters
    // and the break at index 45, the form is the 14 characters from 30 to 43.
    return text.substr(from, text.find('\n') - 1 - from);
}

} // namespace

std::string ExplanationJson(const ExplainedSettings& explained) {
    std::string json = "{\"explanation\":" + JsonText(explained.Explanation) + ",\"lines\":[";
    for (const ExplainedLine& line : explained.Lines) {
        // The comma depends on the line's number and not on its place in the list, so the lines
        // must be numbered from 1 in order.
        json += line.Number > 1 ? ",{" : "{";
        json += "\"number\":" + std::to_string(line.Number);
        json += ",\"setting\":" + JsonText(line.Setting);
        json += ",\"quoted\":" + JsonText(line.Quoted);
        json += ",\"value\":" + JsonText(line.Value);
        json += ",\"form\":" + JsonText(FormWords(line));
        json += ",\"rawLine\":" + JsonText(line.RawLine);
        json += ",\"warnings\":[";
        for (size_t k = 0; k < line.Warnings.size(); ++k) {
            json += (k > 0 ? "," : "") + JsonText(line.Warnings[k]);
        }
        json += "]}";
    }
    return json + "]}";
}

// End clears the pictures as well as the old music, so the music has to be set before the
// background and cover. A file that parses but has no samples returns false with no error text,
// and the caller words that case itself. The parser's warning is dropped.
bool VideoRun::ReadWav(const uint8_t* bytes, size_t count, std::string& error) {
    End();
    std::string warning;
    return ParseWav(bytes, count, music_, error, &warning) && music_.FrameCount() > 0;
}

void VideoRun::UseMusic(const Audio& music) {
    // End empties music_ first, so the argument must not refer to this run's own music.
    End();
    music_ = music;
}

// The caller fills the returned mono buffer before Begin. The pointer is lost once the music is
// replaced or End is called.
int16_t* VideoRun::PrepareMusic(int32_t rate, int32_t frames) {
    End();
    music_.SampleRate = rate;
    music_.Channels = 1;
    music_.Samples.assign(static_cast<size_t>(frames > 0 ? frames : 0), 0);
    return music_.Samples.data();
}

namespace {

// The largest picture side the page hands over, as the renderer reads pictures.
constexpr int32_t MaxPictureSide = 16384;

bool TakePicture(const uint8_t* rgba, int32_t width, int32_t height, const char* what,
                 RgbImage& picture, std::string& error) {
    // No pixels or an empty size clears the stored picture and counts as success, which is how a
    // picture is taken away again.
    if (rgba == nullptr || width <= 0 || height <= 0) {
        picture = RgbImage();
        return true;
    }
    // The size is checked before anything is allocated, and a refused picture leaves the earlier
    // one in place.
    if (width > MaxPictureSide || height > MaxPictureSide) {
        error = std::string(what) + ": " + std::to_string(width) + " by " + std::to_string(height) +
                " pixels is larger than " + std::to_string(MaxPictureSide) + " a side";
        return false;
    }
    picture = RgbImage(width, height);
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) {
        // Alpha is dropped, not blended: pixel 2 is read from bytes 8 to 10 and written to bytes 6
        // to 8.
        std::copy_n(rgba + 4 * i, 3, picture.Pixels.data() + 3 * i);
    }
    return true;
}

// VideoPlanJson strips the outer braces from this text to merge a box into a larger object, so
// they must stay its first and last characters.
std::string RectJson(const LayoutRect& rect) {
    return "{\"x\":" + std::to_string(rect.X) + ",\"y\":" + std::to_string(rect.Y) +
           ",\"width\":" + std::to_string(rect.Width) +
           ",\"height\":" + std::to_string(rect.Height) + "}";
}

// The fountain's RGB bytes of a 32-bit surface.
void SurfaceToRgb(const SoftwareSurface& surface, std::vector<uint8_t>& rgb) {
    RgbaPicture rgba;
    SurfaceToRgba(surface, rgba);
    // Four bytes per pixel become three: a 400 by 300 surface goes from 480000 bytes to 360000.
    rgb.resize(rgba.size() / 4 * 3);
    for (size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3) {
        std::copy_n(rgba.data() + i, 3, rgb.data() + o);
    }
}

// The rows `top` to `bottom` and columns `left` to `right` of an RGB picture into an RGBA one of
// its size.
void RgbToRgba(const RgbImage& rgb, const LayoutRect& area, RgbaPicture& rgba) {
    // The target must already have the full size. Pixels outside the area keep what they held,
    // which VideoRun::Next relies on between frames.
    for (int32_t y = area.Y; y < area.Y + area.Height; ++y) {
        const uint8_t* in = rgb.Row(y) + static_cast<size_t>(area.X) * 3;
        // In a picture 640 wide, an area starting at column 10 of row 2 begins at pixel 1290,
        // which is byte 5160.
        uint8_t* out = rgba.data() + (static_cast<size_t>(y) * rgb.Width + area.X) * 4;
        for (int32_t x = 0; x < area.Width; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
    }
}

} // namespace

// Works out a video without rendering it, both to show a plan and to begin a run. The plan is
// cleared first, and after a failure it may be partly filled, so it counts only when true is
// returned.
bool PlanVideo(const std::vector<std::string>& args, int32_t parts, int64_t musicFrames,
               int32_t rate, VideoPlan& plan, std::string& error) {
    plan = VideoPlan();
    if (!ParseRenderOptions(args, plan.Options, error)) {
        return false;
    }
    const RenderOptions& options = plan.Options;
    if (musicFrames <= 0 || rate <= 0) {
        error = "the music holds no samples";
        return false;
    }
    // First counts from 1, so First - 1 frames lie before the clip.
    plan.First = ClipStartFrame(options);
    plan.Frames = RunFrameCount(options, musicFrames, rate);
    // The skipped frames count too, because the renderer steps through them: a clip of 600 frames
    // with First at 301 needs 900.
    if (plan.First - 1 + plan.Frames > MaxRunFrames(options.Fps)) {
        error = "the music is too long for the 32-bit millisecond counter";
        return false;
    }
    if (plan.Frames < 1) {
        error = options.Start && !options.Duration ? "--start is past the end of the music"
                                                   : "the music is shorter than one frame";
        return false;
    }
    plan.FadeFrames = ClipFadeFrames(options, plan.Frames);
    VideoLayoutRequest request = VideoFrameRequest(options);
    // As the renderer: the default shape holds the fountain alone.
    const bool panel = options.VideoWidth != 0;
    // A part is laid out only if the shape has a panel, no option turns it off and its bit is set
    // in parts.
    request.Title = panel && !options.NoText && (parts & PanelTitle) != 0;
    request.Artist = panel && !options.NoText && (parts & PanelArtist) != 0;
    request.Album = panel && !options.NoText && (parts & PanelAlbum) != 0;
    request.Cover = panel && !options.NoCover && (parts & PanelCover) != 0;
    plan.Layout = LayOutVideoFrame(request);
    return true;
}

// The rate turns frame counts into sample frames for the sound entry, so it must be that of the
// music the plan was made for.
std::string VideoPlanJson(const VideoPlan& plan, int32_t rate) {
    const VideoLayout& layout = plan.Layout;
    const FrameRate fps = plan.Options.Fps;
    std::string json =
        "{\"width\":" + std::to_string(layout.Width) +
        ",\"height\":" + std::to_string(layout.Height) +
        ",\"frames\":" + std::to_string(plan.Frames) + ",\"first\":" + std::to_string(plan.First) +
        ",\"fadeFrames\":" + std::to_string(plan.FadeFrames) +
        ",\"wholeScale\":" + std::to_string(layout.WholeScale) +
        ",\"fountain\":" + RectJson(layout.Fountain) + ",\"panel\":" + RectJson(layout.Panel) +
        ",\"cover\":" + RectJson(layout.Cover) + ",\"lines\":[";
    // Indexed by the line's role, so the order here must follow the enum's, as that of
    // TextLineColours must.
    static constexpr const char* Roles[] = {"title", "artist", "album"};
    for (int32_t i = 0; i < layout.LineCount; ++i) {
        const TextLine& line = layout.Lines[i];
        // Room for the # sign, six hex digits and the closing NUL: 0x00ff8000 gives #ff8000.
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%06x",
                      static_cast<unsigned>(TextLineColours[static_cast<int>(line.Role)]));
        json += (i > 0 ? ",{" : "{");
        json += "\"role\":\"" + std::string(Roles[static_cast<int>(line.Role)]) + "\"";
        const std::string box = RectJson(line.Box);
        // Without its braces, the box's x, y, width and height become members of the line's own
        // object.
        json += "," + box.substr(1, box.size() - 2);
        json += ",\"fontPixels\":" + std::to_string(line.FontPixels) +
                ",\"baseline\":" + std::to_string(line.Baseline) + ",\"align\":\"" +
                (line.Align == TextAlign::Centre ? "centre" : "start") + "\",\"colour\":\"" +
                colour + "\"}";
    }
    // All three are in sample frames. With First at 301, the sound begins after the length of 300
    // video frames.
    json += "],\"sound\":{\"begin\":" + std::to_string(SoundFramesOf(plan.First - 1, fps, rate)) +
            ",\"length\":" + std::to_string(SoundFramesOf(plan.Frames, fps, rate)) +
            ",\"fade\":" + std::to_string(SoundFramesOf(plan.FadeFrames, fps, rate)) + "}}";
    return json;
}

// The picture is used at the next Begin; a run already begun keeps the base it made.
bool VideoRun::SetBackground(const uint8_t* rgba, int32_t width, int32_t height,
                             std::string& error) {
    return TakePicture(rgba, width, height, "the background picture", background_, error);
}

bool VideoRun::SetCover(const uint8_t* rgba, int32_t width, int32_t height, std::string& error) {
    return TakePicture(rgba, width, height, "the cover picture", cover_, error);
}

// Needs the music and pictures to be set already. The base is built here without text; the caller
// may then fetch it with BaseRgba, draw on it and return it with SetBaseRgba before the first
// Next.
bool VideoRun::Begin(const std::vector<std::string>& args, int32_t parts, const Settings& settings,
                     std::string& error) {
    // Dropped before any check, so that after a failed Begin, Next and SkipToStart return false.
    renderer_.reset();
    composer_.reset();
    // Without a cover picture its bit is cleared, so the layout keeps no room for one.
    if (cover_.Pixels.empty()) {
        parts &= ~PanelCover;
    }
    if (!PlanVideo(args, parts, static_cast<int64_t>(music_.FrameCount()), music_.SampleRate, plan_,
                   error)) {
        return false;
    }
    const RenderOptions& options = plan_.Options;
    const VideoLayout& layout = plan_.Layout;
    // The base as MakeVideoFrame makes it, but for the text: the background, then the cover.
    if (!options.Background.empty() && !options.BackgroundColour) {
        // The option only says that a picture is wanted; its pixels come from SetBackground. A
        // background colour, when given, takes precedence over the picture.
        if (background_.Pixels.empty()) {
            error = "--background: no picture was given";
            return false;
        }
        base_ = CoverFrame(background_, layout.Width, layout.Height, BackgroundBrightness);
    } else {
        base_ = RgbImage(layout.Width, layout.Height);
        // With neither a picture nor a colour the base is black.
        const uint32_t colour = options.BackgroundColour.value_or(0);
        for (size_t i = 0; i < base_.Pixels.size(); i += 3) {
            base_.Pixels[i] = static_cast<uint8_t>(colour >> 16);
            base_.Pixels[i + 1] = static_cast<uint8_t>(colour >> 8);
            base_.Pixels[i + 2] = static_cast<uint8_t>(colour);
        }
    }
    // The cover is pasted after the background is complete, as it overwrites those pixels.
    if (!layout.Cover.Empty()) {
        Paste(ScaleTo(cover_, layout.Cover.Width, layout.Cover.Height), layout.Cover.X,
              layout.Cover.Y, base_);
    }
    baseRgba_ = RgbaPicture();
    renderer_ = std::make_unique<Renderer>(music_, settings, options.Seed, options.Fps,
                                           PixelFormat::Xrgb8888);
    made_ = 0;
    // Nothing of this run is in frame_ yet, so its first frame has to be written whole.
    wholeFrameOwed_ = true;
    return true;
}

// Converted anew from base_ on each call, so it shows any base set since. The returned picture is
// overwritten by the next call.
const RgbaPicture& VideoRun::BaseRgba() {
    baseRgba_.resize(base_.Pixels.size() / 3 * 4);
    RgbToRgba(base_, {0, 0, base_.Width, base_.Height}, baseRgba_);
    return baseRgba_;
}

// The caller has to supply four bytes for each pixel of the base's width and height. Alpha is
// ignored.
void VideoRun::SetBaseRgba(const uint8_t* rgba) {
    const size_t count = static_cast<size_t>(base_.Width) * base_.Height;
    for (size_t i = 0; i < count; ++i) {
        std::copy_n(rgba + 4 * i, 3, base_.Pixels.data() + 3 * i);
    }
    // The composer was built from the old base. Without it, Next builds a new one and writes the
    // whole frame again.
    composer_.reset();
}

// Can be called in small portions. With First at 301 it is done once 300 frames have passed; a
// clip that starts at frame 1 is done at once.
bool VideoRun::SkipToStart(int64_t count) {
    if (!renderer_) {
        return false;
    }
    for (int64_t k = 0; k < count && renderer_->FramesDone() < plan_.First - 1; ++k) {
        renderer_->SkipFrame();
    }
    return renderer_->FramesDone() >= plan_.First - 1;
}

bool VideoRun::Next() {
    if (!renderer_ || made_ >= plan_.Frames) {
        return false;
    }
    // A clip's fountain is the whole song's at that moment.
    SkipToStart(plan_.First);
    // Built at the first frame and not in Begin, so that a base set in between is the one it
    // composes on.
    if (!composer_) {
        composer_ = std::make_unique<VideoFrameComposer>(plan_.Layout, base_);
        frame_.resize(base_.Pixels.size() / 3 * 4);
        wholeFrameOwed_ = true;
    }
    // The listener fills fountainRgb_ during this call, so it has to come before Compose.
    renderer_->RenderFrame(
        [this](int64_t, const SoftwareSurface& surface) { SurfaceToRgb(surface, fountainRgb_); });
    // made_ is still the index of this frame, counted from 0 within the clip; it is raised only at
    // the end.
    const int32_t brightness = FadeBrightness(made_, plan_.Frames, plan_.FadeFrames);
    const RgbImage& frame = composer_->Compose(fountainRgb_.data(), brightness);
    // Outside the fountain the frame stays the base, unless this frame or the last was faded.
    const bool faded = brightness < 256;
    // An unfaded frame that follows an unfaded one copies the fountain's rectangle alone, since
    // the rest of frame_ is already right.
    RgbToRgba(frame,
              wholeFrameOwed_ || faded ? LayoutRect{0, 0, frame.Width, frame.Height}
                                       : plan_.Layout.Fountain,
              frame_);
    // A faded frame leaves its dimmed surroundings in frame_, so the frame after it is written
    // whole even at the full brightness of 256.
    wholeFrameOwed_ = faded;
    ++made_;
    return true;
}

// Also runs before new music is taken. Assigning fresh vectors gives their memory back, which
// clearing them would not, and pointers handed out earlier are no longer valid.
void VideoRun::End() {
    renderer_.reset();
    composer_.reset();
    plan_ = VideoPlan();
    made_ = 0;
    music_ = Audio{};
    background_ = cover_ = base_ = RgbImage();
    fountainRgb_ = std::vector<uint8_t>();
    baseRgba_ = frame_ = RgbaPicture{};
}

// Integers become doubles without loss, as a double holds every 32-bit value exactly.
SettingsList ToSettingsList(const Settings& settings) {
    SettingsList list{};
    for (size_t line = 0; line < SettingsTable.size(); ++line) {
        list[line] = SettingValue(settings, SettingsTable[line]);
    }
    return list;
}

// The reverse of ToSettingsList. Reals are taken as they are; integers are cut towards zero and
// held to the 32-bit range, so 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
Settings FromSettingsList(std::span<const double, SettingsLineCount> list) {
    Settings settings;
    for (size_t line = 0; line < SettingsTable.size(); ++line) {
        const SettingDescription& setting = SettingsTable[line];
        const double value = list[line];
        if (setting.Kind == SettingKind::Real) {
            settings.*setting.Real = value;
        } else if (std::isnan(value)) {
            // NaN is handled apart because clamping would let it through, and converting it to an
            // integer is undefined.
            settings.*setting.Integer = 0;
        } else {
            using Limits = std::numeric_limits<int32_t>;
            // The clamp must come before the cast, which is undefined for values outside the
            // target's range.
            settings.*setting.Integer = static_cast<int32_t>(
                std::clamp(std::trunc(value), double{Limits::min()}, double{Limits::max()}));
        }
    }
    return settings;
}

std::string SettingsTableJson() {
    std::string json = "[";
    for (const SettingDescription& setting : SettingsTable) {
        // More than the opening bracket means that an entry has already been written.
        if (json.size() > 1) {
            json += ',';
        }
        // The shipped value appears twice, as the table's text and as a number. Numbers go in
        // unquoted, so they must be finite for the JSON to be valid.
        json += "{\"name\":" + JsonText(setting.Name) + ",\"kind\":\"" +
                (setting.Kind == SettingKind::Integer ? "integer" : "real") +
                "\",\"shipped\":" + JsonText(setting.ShippedText) +
                ",\"value\":" + FormatDouble(setting.Shipped) +
                ",\"remark\":" + JsonText(setting.Remark) +
                ",\"min\":" + FormatDouble(setting.Minimum) +
                ",\"max\":" + FormatDouble(setting.Maximum) +
                ",\"step\":" + FormatDouble(setting.Step) +
                ",\"meaning\":" + JsonText(setting.Meaning) + "}";
    }
    return json + "]";
}

// Pixels are appended row by row from the top, each made fully opaque.
RgbaPicture SpriteSheetRgba() {
    const ::Picture& sheet = SpriteSheetPicture();
    RgbaPicture rgba;
    rgba.reserve(static_cast<size_t>(sheet.Width) * sheet.Height * 4);
    for (int32_t y = 0; y < sheet.Height; ++y) {
        for (int32_t x = 0; x < sheet.Width; ++x) {
            const uint32_t color = sheet.Rgb(x, y);
            rgba.push_back(static_cast<uint8_t>(color >> 16));
            rgba.push_back(static_cast<uint8_t>(color >> 8));
            rgba.push_back(static_cast<uint8_t>(color));
            rgba.push_back(255);
        }
    }
    return rgba;
}
