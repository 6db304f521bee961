// The image list TDXImageList: the sprite sheet's items on the drawing control's surfaces.

#include "drawing/win32/DXImageList.h"
#include "drawing/win32/DirectDrawObjects.h"

// Keeps picture items in step with a drawing control and draws them by index on its surface. The
// control's events make, rebuild and release the items' pattern surfaces, while draws run through
// WithSurface. List and control may be destroyed in either order, as each end breaks the link.
TDXImageList::TDXImageList(TDXDraw& dxDraw) : dxDraw_(&dxDraw) {
    dxDraw.SetEvents(this);
}

TDXImageList::~TDXImageList() {
    if (dxDraw_ != nullptr) {
        dxDraw_->SetEvents(nullptr);
    }
}

// Items are held by pointer, so the returned reference survives later additions. Add itself makes
// no pattern surfaces.
TPictureCollectionItem& TDXImageList::Add(std::unique_ptr<TPictureCollectionItem> item) {
    items_.push_back(std::move(item));
    return *items_.back();
}

void TDXImageList::DrawPasses(int32_t index, std::span<const AdditivePass> passes) {
    if (dxDraw_ == nullptr || index < 0 || index >= Count()) {
        return;
    }
    TPictureCollectionItem& item = *items_[index];
    dxDraw_->WithSurface([&](TDirectDrawSurface& surface) { item.DrawPasses(surface, passes); });
}

void TDXImageList::DrawParticles(int32_t index, std::span<const ParticlePasses> particles) {
    if (dxDraw_ == nullptr || index < 0 || index >= Count()) {
        return;
    }
    TPictureCollectionItem& item = *items_[index];
    dxDraw_->WithSurface(
        [&](TDirectDrawSurface& surface) { item.DrawParticles(surface, particles); });
}

void TDXImageList::ObjectsCreated() {
    for (auto& item : items_) {
        item->DrawingObjectsCreated(dxDraw_->PatternHost());
    }
}

// A surface error leaves as DrawingFailure with its text kept; the items after the failing one are
// not rebuilt.
void TDXImageList::SurfacesRestored() {
    try {
        for (auto& item : items_) {
            item->DrawingSurfacesRestored(dxDraw_->PatternHost());
        }
    } catch (const EDirectDrawSurfaceError& error) {
        throw DrawingFailure(error.what());
    }
}

void TDXImageList::ObjectsReleasing() {
    for (auto& item : items_) {
        item->DrawingObjectsReleasing();
    }
}

// From here on, draws do nothing and the destructor leaves the control alone.
void TDXImageList::ControlDestroyed() {
    dxDraw_ = nullptr;
}
