#pragma once

// TextDrawing: lines of text in any script drawn onto a picture, shaped by HarfBuzz over
// FreeType, with the fonts found by fontconfig.

#include "offscreen/VideoFrame.h"
#include "offscreen/VideoLayout.h"

#include <memory>
#include <string>

// The font the video's text is drawn in when no other is asked for (fonts-dejavu-core).
inline constexpr const char* DefaultFontFamily = "DejaVu Sans";

class TextDrawing {
  public:
    TextDrawing();
    ~TextDrawing();
    TextDrawing(const TextDrawing&) = delete;
    TextDrawing& operator=(const TextDrawing&) = delete;

    // The first font: the file `fontPath`, or with an empty path the default family. Characters
    // it lacks come from the fonts fontconfig offers for them. False with a one-line reason.
    bool Open(const std::string& fontPath, std::string& error);

    // Draws the UTF-8 `text` in `line`'s box of `frame`, in `colour` (0xRRGGBB) over what is
    // there: shrunk (to seven tenths at most) where it is too wide, then cut with an ellipsis;
    // never outside the box. Right-to-left text starts at the box's right. Characters no font has
    // are left out and added to `missing` (once each).
    void Draw(const std::string& text, const TextLine& line, uint32_t colour, RgbImage& frame,
              std::u32string& missing);

  private:
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
};
