// MakeVideoFrame: the layout of the video's frame and its base.

#include "tools/render/command/VideoFrameSetup.h"

#include "offscreen/SoftwareCanvas.h"
#include "tools/common/PictureFile.h"

#include <cstdio>
#include <filesystem>

namespace {

// Prepares the video's frame in a fixed order, since each step needs the one before.
// MakeVideoFrame first gathers the panel's words and cover, then has the layout made from which of
// them exist, then lays the background into the base, and last puts the cover and the text on top.
// A picture or font the user named fails the call, while a bad cover inside the music file or a
// character without a glyph only warns. The small helpers spell out such characters and fill the
// base with one colour.
std::string CharacterName(char32_t code) {
    char name[16];
    // At least four digits, more where needed: 0xE9 gives "U+00E9" and 0x1F600 gives "U+1F600".
    // Even eight digits take only 11 of the 16 bytes.
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    return name;
}

// The first byte tells the length and each later one carries six bits: U+00E9 becomes 0xC3 (0xC0 |
// 3) and 0xA9 (0x80 | 0x29).
std::string Utf8(char32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Pixels are three bytes each in the order red, green, blue; 0x336699 is stored as 0x33, 0x66,
// 0x99, the casts dropping the higher bits.
void Fill(RgbImage& image, uint32_t colour) {
    for (size_t i = 0; i < image.Pixels.size(); i += 3) {
        image.Pixels[i] = static_cast<uint8_t>(colour >> 16);
        image.Pixels[i + 1] = static_cast<uint8_t>(colour >> 8);
        image.Pixels[i + 2] = static_cast<uint8_t>(colour);
    }
}

} // namespace

bool MakeVideoFrame(const RenderOptions& options, const RgbImage* background,
                    const FfmpegModule& ffmpeg, VideoFrameSetup& frame,
                    const std::function<void(const std::string&)>& warn, std::string& error) {
    VideoLayoutRequest request = VideoFrameRequest(options);

    // What the panel would hold: the options' words and picture, else the music file's.
    PanelText text;
    RgbImage cover;
    // Width 0 is the default shape, which has no panel: the tags are not read, and words and cover
    // stay empty.
    if (options.VideoWidth != 0 && (!options.NoText || !options.NoCover)) {
        MusicTags tags;
        std::string ignored; // a file that cannot be opened fails as the run's audio, later
        if (!options.AudioPath.empty()) {
            ffmpeg.ReadMusicTags(options.AudioPath, tags, ignored);
            // A file without a title is shown by its name, "music/song.flac" as "song".
            if (tags.Title.empty()) {
                tags.Title = std::filesystem::path(options.AudioPath).stem().string();
            }
        }
        // An option that was given wins even when it is empty, so an empty title removes the line
        // instead of falling back to the tag.
        text.Title = options.Title.value_or(tags.Title);
        text.Artist = options.Artist.value_or(tags.Artist);
        text.Album = tags.Album;
        if (options.NoText) {
            text = {};
        }
        // A cover named by option replaces the music's own, which is then not even tried; if it
        // cannot be read the call fails.
        if (!options.NoCover && !options.CoverPath.empty()) {
            if (!ReadPictureFile(options.CoverPath, cover, error)) {
                error = "--cover: " + error;
                return false;
            }
        } else if (!options.NoCover && !tags.Cover.empty() &&
                   !ReadPictureBytes(tags.Cover, options.AudioPath + "'s cover", cover, error)) {
            warn(error + ": the video has no cover");
            // Emptied so that whatever a failed read left behind does not count as a cover in the
            // layout request below.
            cover = {};
        }
    }
    // The layout learns only which parts exist, so these must be set after all the fallbacks
    // above.
    request.Title = !text.Title.empty();
    request.Artist = !text.Artist.empty();
    request.Album = !text.Album.empty();
    request.Cover = !cover.Pixels.empty();
    frame.Layout = LayOutVideoFrame(request);

    // A background picture takes precedence over a colour. Black is treated like no colour, and
    // the base is not filled for it.
    if (background != nullptr) {
        frame.Base = CoverFrame(*background, request.Width, request.Height, BackgroundBrightness);
    } else if (options.BackgroundColour && *options.BackgroundColour != 0) {
        frame.Base = RgbImage(request.Width, request.Height);
        Fill(frame.Base, *options.BackgroundColour);
    }
    std::u32string missing;
    if (frame.Layout.Panel.Empty()) {
        // No room: nothing is added, and the font is not needed, but a wrong one is still wrong.
        if (!options.FontPath.empty() &&
            !ffmpeg.DrawPanelText(options.FontPath, frame.Layout, {}, frame.Base, missing, error)) {
            error = "--font: " + error;
            return false;
        }
        return true;
    }
    // Without a background there are no pixels yet, and the cover and text need a full frame to be
    // drawn on.
    if (frame.Base.Pixels.empty()) {
        frame.Base = RgbImage(request.Width, request.Height);
    }
    if (!frame.Layout.Cover.Empty()) {
        Paste(ScaleTo(cover, frame.Layout.Cover.Width, frame.Layout.Cover.Height),
              frame.Layout.Cover.X, frame.Layout.Cover.Y, frame.Base);
    }
    if (!ffmpeg.DrawPanelText(options.FontPath, frame.Layout, text, frame.Base, missing, error)) {
        error = "--font: " + error;
        return false;
    }
    for (const char32_t code : missing) {
        warn("no installed font has the character " + CharacterName(code) + " '" + Utf8(code) +
             "': the rest of the text is drawn without it");
    }
    return true;
}
