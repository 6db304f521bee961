// TPictureCollectionItem: a picture cut into patterns on surfaces of the drawing surface's format.

#include "drawing/PictureItem.h"

#include "drawing/DrawAdditive.h"
#include "drawing/SpriteSheet.h"

#include <climits>

namespace {

// Finds the entry with the smallest squared distance over red, green and blue. The largest
// possible sum, 3 * 255 * 255 = 195075, fits easily in an int32_t. Without a palette the answer is
// index 0.
uint32_t NearestPaletteIndex(const uint32_t* palette, uint32_t rgb) {
    if (palette == nullptr) {
        return 0;
    }
    uint32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (uint32_t i = 0; i < 256; ++i) {
        const int32_t dr = static_cast<int32_t>((palette[i] >> 16) & 0xFF) -
                           static_cast<int32_t>((rgb >> 16) & 0xFF);
        const int32_t dg = static_cast<int32_t>((palette[i] >> 8) & 0xFF) -
                           static_cast<int32_t>((rgb >> 8) & 0xFF);
        const int32_t db =
            static_cast<int32_t>(palette[i] & 0xFF) - static_cast<int32_t>(rgb & 0xFF);
        const int32_t distance = dr * dr + dg * dg + db * db;
        // The strict comparison gives a tie to the lowest index, so equal colours map to the same
        // entry each time.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

// Serves both the picture's pixels and the colour key, so a pixel of the transparent colour
// converts to exactly the key. On a palette surface, other colours with the same nearest entry
// become the key as well.
uint32_t ColorToPixel(const SurfaceView& view, const uint32_t* palette, uint32_t rgb) {
    if (view.Kind == SurfaceKind::Palette) {
        return NearestPaletteIndex(palette, rgb);
    }
    return RgbToPixel(view, rgb);
}

// The rectangle is in picture coordinates and its top left corner lands on the view's (0, 0): with
// Left 16, picture column 20 goes to view column 4. The view must be locked.
void ConvertPicture(const Picture& picture, const TRect& rect, const SurfaceView& view,
                    const uint32_t* palette) {
    for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
        for (int32_t x = rect.Left; x < rect.Right; ++x) {
            const int32_t tx = x - rect.Left;
            const int32_t ty = y - rect.Top;
            // Pixels outside the picture or the view are passed over, leaving the surface's old
            // content there.
            if (x < 0 || y < 0 || x >= picture.Width || y >= picture.Height || tx >= view.Width ||
                ty >= view.Height) {
                continue;
            }
            WritePixel(view, tx, ty, ColorToPixel(view, palette, picture.Rgb(x, y)));
        }
    }
}

TPictureCollectionItem::~TPictureCollectionItem() {
    Finalize();
}

// Patterns hold plain pointers into surfaces_, so they go before the surfaces do. The initialized_
// flag is left alone, which Restore relies on when it calls this before rebuilding.
void TPictureCollectionItem::Finalize() {
    scaled_.Clear();
    patterns_.clear();
    patternRects_.clear();
    surfaces_.clear();
}

// Makes no patterns itself: it drops the old ones and notes whether the host has its objects.
// Restore does the building.
void TPictureCollectionItem::DrawingObjectsCreated(PatternSurfaceHost& host) {
    Finalize();
    initialized_ = host.DrawingObjectsExist();
}

// With the flag down, draws return at once until Restore finds the host's objects again. A
// repeated call does nothing.
void TPictureCollectionItem::DrawingObjectsReleasing() {
    if (initialized_) {
        initialized_ = false;
        Finalize();
    }
}

// The returned pointer is owned by surfaces_ and stays valid while that vector grows, since the
// vector holds unique_ptrs; Finalize ends its life.
LockableSurface* TPictureCollectionItem::MakePatternSurface(PatternSurfaceHost& host,
                                                            const TRect& rect) {
    const int32_t width = rect.Right - rect.Left;
    const int32_t height = rect.Bottom - rect.Top;
    std::unique_ptr<LockableSurface> surface =
        host.CreatePatternSurface(width, height, SystemMemory);
    // A second attempt in system memory makes sense only if the first one was not already made
    // there.
    if (!surface && !SystemMemory) {
        surface = host.CreatePatternSurface(width, height, true);
    }
    if (!surface) {
        throw EDirectDrawSurfaceError("Surface cannot be made");
    }
    // A surface that cannot be reached keeps whatever it holds; draws from it still work.
    SurfaceView view;
    // Stays 0 when the lock is refused, and is then set as the key all the same.
    uint32_t key = 0;
    if (surface->Lock(view)) {
        ConvertPicture(Bitmap, rect, view, surface->Palette());
        key = ColorToPixel(view, surface->Palette(), TransparentColor);
        surface->Unlock();
    }
    surface->SetColorKey(key);
    surfaces_.push_back(std::move(surface));
    return surfaces_.back().get();
}

// Rebuilds everything from Bitmap. An empty Bitmap returns before anything is dropped, so earlier
// patterns stay. If making the surface throws, the item is left without patterns and its draws do
// nothing.
void TPictureCollectionItem::Restore(PatternSurfaceHost& host) {
    if (Bitmap.Empty()) {
        return;
    }
    // Catches up when the host's objects came into being without this item being told.
    if (!initialized_ && host.DrawingObjectsExist()) {
        DrawingObjectsCreated(host);
    }
    if (!initialized_) {
        return;
    }
    Finalize();

    // A size of 0 or less means the whole picture in that direction.
    const int32_t patternWidth = PatternWidth > 0 ? PatternWidth : Bitmap.Width;
    const int32_t patternHeight = PatternHeight > 0 ? PatternHeight : Bitmap.Height;
    const TRect whole{0, 0, Bitmap.Width, Bitmap.Height};
    if (patternWidth == Bitmap.Width && patternHeight == Bitmap.Height) {
        AddPattern(whole, MakePatternSurface(host, whole));
        return;
    }
    // One surface for the whole picture: the system-memory layout, which the sheet uses.
    LockableSurface* surface = MakePatternSurface(host, whole);
    const int32_t stepWidth = patternWidth + SkipWidth;
    const int32_t stepHeight = patternHeight + SkipHeight;
    // Negative skips can bring a step to 0 or below, which would divide by zero or run backwards.
    // The surface then exists with no patterns, and draws stop at their patterns_ check.
    if (stepWidth <= 0 || stepHeight <= 0) {
        return;
    }
    // The last cell needs no gap after it, hence the added skip: a width of 70 with patterns of 16
    // and gaps of 2 gives 72 / 18 = 4 columns, where 70 / 18 would give 3. A partial cell at the
    // edge is dropped.
    const int32_t columns = (Bitmap.Width + SkipWidth) / stepWidth;
    const int32_t rows = (Bitmap.Height + SkipHeight) / stepHeight;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            const int32_t left = column * stepWidth;
            const int32_t top = row * stepHeight;
            // Patterns are numbered row by row, so the cell at (row, column) has index row *
            // columns + column.
            AddPattern({left, top, left + patternWidth, top + patternHeight}, surface);
        }
    }
}

// The two lists must stay in step: patternRects_ repeats the rectangles in one contiguous array,
// the form the drawing functions take.
void TPictureCollectionItem::AddPattern(const TRect& rect, LockableSurface* surface) {
    patterns_.push_back({rect, surface});
    patternRects_.push_back(rect);
}

void TPictureCollectionItem::DrawPasses(LockableSurface& dest,
                                        std::span<const AdditivePass> passes) {
    // The patterns_ check also guards surfaces_.front() below, as a pattern is added only after
    // its surface.
    if (!initialized_ || passes.empty() || patterns_.empty()) {
        return;
    }
    // Every pattern lies on the one surface Restore makes.
    LockableSurface& source = *surfaces_.front();
    if (dest.Width() == 0 || dest.Height() == 0 || source.Width() == 0 || source.Height() == 0) {
        return;
    }
    // Refused access means a lost surface or the like: nothing is drawn and nothing is said.
    WithBothLocked(dest, source, [&](const SurfaceView& destView, const SurfaceView& sourceView) {
        DrawAdditivePasses(destView, sourceView, patternRects_, scaled_, passes, Transparent,
                           source.ColorKey());
    });
}

void TPictureCollectionItem::DrawParticles(LockableSurface& dest,
                                           std::span<const ParticlePasses> particles) {
    // Same guards as DrawPasses, and the same scaled_ blocks, so squares made by one kind of draw
    // serve the other.
    if (!initialized_ || particles.empty() || patterns_.empty()) {
        return;
    }
    LockableSurface& source = *surfaces_.front();
    if (dest.Width() == 0 || dest.Height() == 0 || source.Width() == 0 || source.Height() == 0) {
        return;
    }
    // Refused access means a lost surface or the like: nothing is drawn and nothing is said.
    WithBothLocked(dest, source, [&](const SurfaceView& destView, const SurfaceView& sourceView) {
        DrawParticlePasses(destView, sourceView, patternRects_, scaled_, particles, Transparent,
                           source.ColorKey());
    });
}

// Prepares for DrawParticleRows, which makes no blocks of its own. On false, `out` is untouched.
// On success it points into patternRects_ and scaled_, so it must not be used once Finalize or
// Restore has emptied them.
bool TPictureCollectionItem::ShareForRows(ParticleRowSource& out) {
    if (!initialized_ || patterns_.empty()) {
        return false;
    }
    LockableSurface& source = *surfaces_.front();
    SurfaceView view;
    if (!source.Lock(view)) {
        return false;
    }
    // Prepare comes first because it fixes the key and transparency for the squares, and
    // MakeSquares needs the lock because it reads the source's pixels.
    scaled_.Prepare(PatternCount(), Transparent, source.ColorKey());
    scaled_.MakeSquares(view, patternRects_.data());
    source.Unlock();
    out = ParticleRowSource{view, patternRects_, &scaled_, Transparent, source.ColorKey()};
    return true;
}

// Fills in the settings only; the patterns appear with the next Restore. The sheet is cut into
// square cells without gaps, and black is the transparent colour, which would add nothing anyway.
void SetUpParticleItem(TPictureCollectionItem& item) {
    item.Name = "Particle";
    item.Bitmap = SpriteSheetPicture();
    item.PatternWidth = SpriteCellSize;
    item.PatternHeight = SpriteCellSize;
    item.SkipWidth = 0;
    item.SkipHeight = 0;
    item.SystemMemory = true;
    item.Transparent = true;
    item.TransparentColor = 0;
}
