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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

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
                color = PixelToRgb(view, ReadPixel(view, x, y));
            }
            out[0] = static_cast<uint8_t>(color >> 16);
            out[1] = static_cast<uint8_t>(color >> 8);
            out[2] = static_cast<uint8_t>(color);
            out[3] = 255;
            out += 4;
        }
    }
}

LiveFountain::LiveFountain()
    : state_(std::make_unique<FountainState>()), canvas_(PixelFormat::Xrgb8888) {
    canvas_.SetPresentListener(
        [this](const SoftwareSurface& surface) { SurfaceToRgba(surface, picture_); });
    SurfaceToRgba(canvas_.Surface(), picture_);
}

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
    start_ = settings;
}

void LiveFountain::Start(uint32_t seed, uint32_t tick) {
    settings_ = start_;
    *state_ = FountainState{};
    StartFountain(*state_, random_, seed, tick);
}

void LiveFountain::Frame(uint32_t tick, uint8_t levelSample) {
    FrameStep(*state_, settings_, random_, tick, levelSample, canvas_);
}

StudioMusic::StudioMusic() : tune_(SynthesizeTune()) {}

int16_t* StudioMusic::PrepareFile(int32_t rate, int32_t frames) {
    useFile_ = false;
    file_ = Audio{};
    file_.SampleRate = rate;
    file_.Channels = 1;
    file_.Samples.assign(static_cast<size_t>(frames > 0 ? frames : 0), 0);
    return file_.Samples.data();
}

uint8_t StudioMusic::LevelSample(int64_t position) const {
    return LevelSampleAt(useFile_ ? file_ : tune_, position, true);
}

bool StillRun::Begin(const Audio& tune, const std::string& seed, const std::string& fps,
                     const std::string& frame, const Settings& settings, std::string& error) {
    renderer_.reset();
    RenderOptions options;
    if (!SetRenderOption("--seed", seed, options, error) ||
        !SetRenderOption("--fps", fps, options, error) ||
        !SetRenderOption("--frames", frame, options, error)) {
        return false;
    }
    if (*options.Frames < 1) {
        error = "the frame must be 1 or later";
        return false;
    }
    frames_ = *options.Frames;
    renderer_ = std::make_unique<Renderer>(tune, settings, options.Seed, options.Fps,
                                           PixelFormat::Xrgb8888);
    return true;
}

bool StillRun::Advance(int64_t count) {
    if (!renderer_) {
        return false;
    }
    const Renderer::PresentListener keepLast = [this](int64_t frame,
                                                      const SoftwareSurface& surface) {
        if (frame == frames_) {
            SurfaceToRgba(surface, picture_);
        }
    };
    for (int64_t k = 0; k < count && renderer_->FramesDone() < frames_; ++k) {
        renderer_->RenderFrame(
            renderer_->FramesDone() + 1 == frames_ ? keepLast : Renderer::PresentListener{});
    }
    return renderer_->FramesDone() >= frames_;
}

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
    const std::string text = ExplanationText({line});
    const size_t from = ("line " + std::to_string(line.Number) + " (" + line.Setting +
                         "): " + line.Quoted + " gives " + line.Value + " (")
                            .size();
    return text.substr(from, text.find('\n') - 1 - from);
}

} // namespace

std::string ExplanationJson(const ExplainedSettings& explained) {
    std::string json = "{\"explanation\":" + JsonText(explained.Explanation) + ",\"lines\":[";
    for (const ExplainedLine& line : explained.Lines) {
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

bool VideoRun::ReadWav(const uint8_t* bytes, size_t count, std::string& error) {
    End();
    std::string warning;
    return ParseWav(bytes, count, music_, error, &warning) && music_.FrameCount() > 0;
}

void VideoRun::UseMusic(const Audio& music) {
    End();
    music_ = music;
}

int16_t* VideoRun::PrepareMusic(int32_t rate, int32_t frames) {
    End();
    music_.SampleRate = rate;
    music_.Channels = 1;
    music_.Samples.assign(static_cast<size_t>(frames > 0 ? frames : 0), 0);
    return music_.Samples.data();
}

bool VideoRun::Begin(const std::string& seed, const std::string& fps, int32_t scale,
                     const Settings& settings, std::string& error) {
    renderer_.reset();
    RenderOptions options;
    if (!SetRenderOption("--seed", seed, options, error) ||
        !SetRenderOption("--fps", fps, options, error) ||
        !SetRenderOption("--video-scale", std::to_string(scale), options, error)) {
        return false;
    }
    if (music_.FrameCount() == 0) {
        error = "the music holds no samples";
        return false;
    }
    frames_ = RunFrameCount(options, static_cast<int64_t>(music_.FrameCount()), music_.SampleRate);
    if (frames_ < 1) {
        error = "the music is shorter than one frame";
        return false;
    }
    scale_ = options.VideoScale;
    renderer_ = std::make_unique<Renderer>(music_, settings, options.Seed, options.Fps,
                                           PixelFormat::Xrgb8888);
    return true;
}

bool VideoRun::Next() {
    if (!renderer_ || renderer_->FramesDone() >= frames_) {
        return false;
    }
    renderer_->RenderFrame(
        [this](int64_t, const SoftwareSurface& surface) { SurfaceToRgba(surface, picture_); });
    if (scale_ == 1) {
        scaled_ = picture_;
        return true;
    }
    // Each pixel `scale_` times along its row, then the row itself `scale_` times.
    const int32_t width = CanvasWidth * scale_;
    scaled_.resize(static_cast<size_t>(width) * CanvasHeight * scale_ * 4);
    const auto* in = reinterpret_cast<const uint32_t*>(picture_.data());
    auto* out = reinterpret_cast<uint32_t*>(scaled_.data());
    for (int32_t y = 0; y < CanvasHeight; ++y) {
        uint32_t* const row = out;
        for (int32_t x = 0; x < CanvasWidth; ++x) {
            for (int32_t k = 0; k < scale_; ++k) {
                *out++ = in[x];
            }
        }
        for (int32_t k = 1; k < scale_; ++k) {
            out = std::copy(row, row + width, out);
        }
        in += CanvasWidth;
    }
    return true;
}

void VideoRun::End() {
    renderer_.reset();
    frames_ = 0;
    music_ = Audio{};
    picture_ = RgbaPicture{};
    scaled_ = RgbaPicture{};
}

SettingsList ToSettingsList(const Settings& settings) {
    SettingsList list{};
    for (size_t line = 0; line < SettingsTable.size(); ++line) {
        list[line] = SettingValue(settings, SettingsTable[line]);
    }
    return list;
}

Settings FromSettingsList(std::span<const double, SettingsLineCount> list) {
    Settings settings;
    for (size_t line = 0; line < SettingsTable.size(); ++line) {
        const SettingDescription& setting = SettingsTable[line];
        const double value = list[line];
        if (setting.Kind == SettingKind::Real) {
            settings.*setting.Real = value;
        } else if (std::isnan(value)) {
            settings.*setting.Integer = 0;
        } else {
            using Limits = std::numeric_limits<int32_t>;
            settings.*setting.Integer = static_cast<int32_t>(
                std::clamp(std::trunc(value), double{Limits::min()}, double{Limits::max()}));
        }
    }
    return settings;
}

std::string SettingsTableJson() {
    std::string json = "[";
    for (const SettingDescription& setting : SettingsTable) {
        if (json.size() > 1) {
            json += ',';
        }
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
