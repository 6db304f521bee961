#pragma once

// VideoLayout: where the fountain, the cover picture and each line of text go in a video frame of
// any shape. One rule, used by glowmote-render and by the page, so that both place things alike.

#include <cstdint>
#include <string_view>

// How the fountain's 400 by 300 picture is scaled into the frame; never stretched.
enum class VideoFit {
    Whole, // the largest whole scale that fits, sharp pixels
    Fill,  // the largest uniform scale that fits: the next whole scale up, then area-averaged down
};

struct LayoutRect {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    bool operator==(const LayoutRect&) const = default;
};

enum class TextRole { Title, Artist, Album };
// Each role's colour (0xRRGGBB), by TextRole: the title brightest.
inline constexpr uint32_t TextLineColours[] = {0xF2F2F2, 0xC8C8C8, 0xA0A0A0};
enum class TextAlign { Start, Centre };

// One line of text: its box (text never leaves it), the font's size in pixels (the em), and the
// baseline's row inside the frame.
struct TextLine {
    TextRole Role = TextRole::Title;
    LayoutRect Box;
    int32_t FontPixels = 0;
    int32_t Baseline = 0;
    TextAlign Align = TextAlign::Start;
};

// What the frame is asked to hold besides the fountain.
struct VideoLayoutRequest {
    int32_t Width = 400, Height = 300;
    VideoFit Fit = VideoFit::Whole;
    bool Title = false; // a title (and the artist's line below it)
    bool Artist = false;
    bool Album = false; // only where there is room for a third line
    bool Cover = false;
};

struct VideoLayout {
    int32_t Width = 0, Height = 0;
    // The fountain's picture in the frame; for Whole, 400 × WholeScale by 300 × WholeScale. For
    // Fill, it is drawn at WholeScale (the next whole scale up) and area-averaged down to this.
    LayoutRect Fountain;
    int32_t WholeScale = 1;
    // Where the panel beside or below the fountain holds the cover and the text; empty (and no
    // cover, no lines) when the frame has no room for it or nothing is asked for.
    LayoutRect Panel;
    LayoutRect Cover; // empty: no cover
    TextLine Lines[3];
    int32_t LineCount = 0;

    // Whether the frame is the fountain alone at a whole scale, filling it (as the default sizes
    // are): such a frame needs no composing.
    bool FountainOnly() const {
        return Fountain.X == 0 && Fountain.Y == 0 && Fountain.Width == Width &&
               Fountain.Height == Height && Fountain.Width == 400 * WholeScale;
    }
};

// The largest frame side a video may have, and the frame sizes known by name.
constexpr int32_t MaxVideoSide = 3840;
struct NamedVideoSize {
    std::string_view Name;
    int32_t Width, Height;
};
inline constexpr NamedVideoSize NamedVideoSizes[] = {
    {"1080p", 1920, 1080},    {"720p", 1280, 720},    {"4k", 3840, 2160},
    {"vertical", 1080, 1920}, {"square", 1080, 1080},
};

// The layout of a frame. The fountain is as large as the fit allows in the whole frame; when that
// leaves a strip beside it (in a frame wider than 4:3) or below it (in one as tall or taller) at
// least a seventh of the frame's shorter side thick, and a cover or text is asked for, the
// fountain moves aside and the strip becomes the panel. A panel taller than wide holds the cover
// above centred lines; a wider one the cover at its left and the lines beside it.
VideoLayout LayOutVideoFrame(const VideoLayoutRequest& request);
