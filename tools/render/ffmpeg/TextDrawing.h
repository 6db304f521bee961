#pragma once

// TextDrawing: lines of text in any script drawn onto a picture, shaped by HarfBuzz over
// FreeType, with the fonts found by fontconfig; lines that mix directions are ordered by the
// Unicode Bidirectional Algorithm (GNU FriBidi).

#include "offscreen/VideoFrame.h"
#include "offscreen/VideoLayout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The font the video's text is drawn in when no other is asked for (fonts-dejavu-core).
inline constexpr const char* DefaultFontFamily = "DejaVu Sans";

// One glyph of a laid-out line.
struct PlacedGlyph {
    size_t Font = 0;      // the face it comes from: 0 the first font, then the fallbacks
    uint32_t Glyph = 0;   // its index in that face
    uint32_t Cluster = 0; // the first character of LineLayout::Text it draws
    int64_t X = 0;        // its pen position from the frame's left, in 64ths of a pixel
    int32_t Advance = 0, OffsetX = 0, OffsetY = 0; // 64ths of a pixel
};

// A line as it is drawn: its glyphs from left to right.
struct LineLayout {
    std::u32string Text; // the characters drawn: the text, or its start and an ellipsis
    std::vector<PlacedGlyph> Glyphs;
    int32_t Pixels = 0;       // the font's size, shrunk where the text is too wide
    bool RightToLeft = false; // the paragraph's direction, from the first strong character
    bool Cut = false;         // the ellipsis is Text's last character
};

class TextDrawing {
  public:
    TextDrawing();
    ~TextDrawing();
    TextDrawing(const TextDrawing&) = delete;
    TextDrawing& operator=(const TextDrawing&) = delete;

    // The first font: the file `fontPath`, or with an empty path the default family. Characters
    // it lacks come from the fonts fontconfig offers for them. False with a one-line reason.
    bool Open(const std::string& fontPath, std::string& error);

    // Where the glyphs of the UTF-8 `text` go in `line`'s box: shrunk (to seven tenths at most)
    // where it is too wide, then cut at a cluster's edge with an ellipsis at its logical end. Runs
    // of either direction are shaped each in its direction and script and placed in visual
    // order. Characters no font has are left out and added to `missing` (once each).
    LineLayout Layout(const std::string& text, const TextLine& line, std::u32string& missing);

    // Draws the UTF-8 `text` in `line`'s box of `frame`, in `colour` (0xRRGGBB) over what is
    // there: shrunk (to seven tenths at most) where it is too wide, then cut with an ellipsis;
    // never outside the box, as Layout places it. A right-to-left line starts at the box's right.
    void Draw(const std::string& text, const TextLine& line, uint32_t colour, RgbImage& frame,
              std::u32string& missing);

  private:
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
};
