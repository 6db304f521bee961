// VideoLayout: the one rule for the places in a video frame.

#include "offscreen/VideoLayout.h"

#include "offscreen/SoftwareCanvas.h"

#include <algorithm>

namespace {

// The fountain's size in a frame of `width` by `height`: the largest whole scale, or (for Fill, or
// where not even scale 1 fits) the largest uniform one, its sides rounded down.
void FitFountain(int32_t width, int32_t height, VideoFit fit, VideoLayout& layout) {
    const int32_t whole = std::min(width / CanvasWidth, height / CanvasHeight);
    if (fit == VideoFit::Whole && whole >= 1) {
        layout.Fountain.Width = CanvasWidth * whole;
        layout.Fountain.Height = CanvasHeight * whole;
        layout.WholeScale = whole;
        return;
    }
    // Limited by the height when the frame is at least 4:3, else by the width.
    if (int64_t{width} * CanvasHeight >= int64_t{height} * CanvasWidth) {
        layout.Fountain.Height = height;
        layout.Fountain.Width = static_cast<int32_t>(int64_t{height} * CanvasWidth / CanvasHeight);
    } else {
        layout.Fountain.Width = width;
        layout.Fountain.Height = static_cast<int32_t>(int64_t{width} * CanvasHeight / CanvasWidth);
    }
    layout.WholeScale = std::max(1, (layout.Fountain.Width + CanvasWidth - 1) / CanvasWidth);
}

int32_t LineHeight(int32_t fontPixels) {
    return (fontPixels * 13 + 5) / 10;
}

struct PlannedLine {
    TextRole Role;
    int32_t FontPixels;
};

// The lines asked for, with their font sizes from the panel's unit; the album only while the
// lines still fit in `room` rows.
int32_t PlanLines(const VideoLayoutRequest& request, const int32_t sizes[3], int32_t room,
                  PlannedLine lines[3]) {
    int32_t count = 0, height = 0;
    const auto add = [&](bool wanted, TextRole role, int32_t size) {
        if (wanted && size > 0 && height + LineHeight(size) <= room) {
            lines[count++] = {role, size};
            height += LineHeight(size);
        }
    };
    add(request.Title, TextRole::Title, sizes[0]);
    add(request.Artist, TextRole::Artist, sizes[1]);
    add(request.Album, TextRole::Album, sizes[2]);
    return count;
}

int32_t LinesHeight(const PlannedLine lines[3], int32_t count) {
    int32_t height = 0;
    for (int32_t i = 0; i < count; ++i) {
        height += LineHeight(lines[i].FontPixels);
    }
    return height;
}

void PlaceLines(const PlannedLine lines[3], int32_t count, int32_t x, int32_t y, int32_t width,
                TextAlign align, VideoLayout& layout) {
    for (int32_t i = 0; i < count; ++i) {
        TextLine& line = layout.Lines[i];
        line.Role = lines[i].Role;
        line.FontPixels = lines[i].FontPixels;
        line.Box = {x, y, width, LineHeight(line.FontPixels)};
        line.Baseline = y + (line.Box.Height - line.FontPixels) / 2 + line.FontPixels * 4 / 5;
        line.Align = align;
        y += line.Box.Height;
    }
    layout.LineCount = count;
}

// The cover and the lines inside the panel.
void FillPanel(const VideoLayoutRequest& request, int32_t pad, int32_t shorterSide,
               VideoLayout& layout) {
    const LayoutRect& panel = layout.Panel;
    PlannedLine lines[3];
    const int32_t largest = shorterSide / 12;
    if (panel.Height >= panel.Width) {
        // Stacked: the cover above, the lines centred below it, the whole block centred.
        const int32_t unit = std::min(panel.Width, panel.Height * 3 / 5);
        const int32_t sizes[3] = {std::min(largest, unit * 17 / 200), unit * 13 / 200, unit / 20};
        const int32_t gap = request.Cover ? pad / 2 : 0;
        const int32_t coverSide = request.Cover ? unit : 0;
        const int32_t count = PlanLines(request, sizes, panel.Height - coverSide - gap, lines);
        const int32_t block = coverSide + (count > 0 ? gap + LinesHeight(lines, count) : 0);
        const int32_t top = panel.Y + (panel.Height - block) / 2;
        if (request.Cover) {
            layout.Cover = {panel.X + (panel.Width - unit) / 2, top, unit, unit};
        }
        PlaceLines(lines, count, panel.X, top + coverSide + (count > 0 ? gap : 0), panel.Width,
                   TextAlign::Centre, layout);
        return;
    }
    // In a row: the cover at the left, the lines beside it, centred on the panel's middle.
    const int32_t unit = std::min(panel.Height, panel.Width / 3);
    const int32_t sizes[3] = {std::min(largest, unit * 7 / 25), unit / 5, unit * 4 / 25};
    int32_t textX = panel.X;
    if (request.Cover) {
        layout.Cover = {panel.X, panel.Y + (panel.Height - unit) / 2, unit, unit};
        textX += unit + pad / 2;
    }
    const int32_t count = PlanLines(request, sizes, panel.Height, lines);
    PlaceLines(lines, count, textX, panel.Y + (panel.Height - LinesHeight(lines, count)) / 2,
               panel.X + panel.Width - textX, TextAlign::Start, layout);
}

} // namespace

VideoLayout LayOutVideoFrame(const VideoLayoutRequest& request) {
    VideoLayout layout;
    layout.Width = request.Width;
    layout.Height = request.Height;
    FitFountain(request.Width, request.Height, request.Fit, layout);
    LayoutRect& fountain = layout.Fountain;

    const int32_t shorterSide = std::min(request.Width, request.Height);
    const bool beside =
        int64_t{request.Width} * CanvasHeight > int64_t{request.Height} * CanvasWidth;
    const int32_t strip =
        beside ? request.Width - fountain.Width : request.Height - fountain.Height;
    const bool wanted = request.Title || request.Artist || request.Album || request.Cover;
    if (!wanted || strip < (shorterSide + 6) / 7) {
        fountain.X = (request.Width - fountain.Width) / 2;
        fountain.Y = (request.Height - fountain.Height) / 2;
        return layout;
    }
    // The fountain keeps its size and moves to the left (or the top), as far from that edge as
    // from the two edges across; the panel takes the rest, inside a margin.
    const int32_t pad = std::max(1, shorterSide / 27);
    if (beside) {
        fountain.X = fountain.Y = (request.Height - fountain.Height) / 2;
        const int32_t left = fountain.X + fountain.Width + pad;
        layout.Panel = {left, pad, request.Width - pad - left, request.Height - 2 * pad};
    } else {
        fountain.X = fountain.Y = (request.Width - fountain.Width) / 2;
        const int32_t top = fountain.Y + fountain.Height + pad;
        layout.Panel = {pad, top, request.Width - 2 * pad, request.Height - pad - top};
    }
    if (layout.Panel.Empty()) {
        layout.Panel = {};
        fountain.X = (request.Width - fountain.Width) / 2;
        fountain.Y = (request.Height - fountain.Height) / 2;
        return layout;
    }
    FillPanel(request, pad, shorterSide, layout);
    return layout;
}
