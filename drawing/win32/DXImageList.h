#pragma once

// The image list linked to the drawing control: its picture items get their pattern surfaces from
// the control's DirectDraw object and are rebuilt whenever the control restores its surfaces.

#include "drawing/AdditivePass.h"
#include "drawing/DrawingControlCore.h"
#include "drawing/PictureItem.h"
#include "drawing/TRect.h"
#include "drawing/win32/DXDraw.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TDXImageList : public DrawingControlEvents {
  public:
    // Links the list to `dxDraw`, which then tells it of its drawing objects.
    explicit TDXImageList(TDXDraw& dxDraw);
    ~TDXImageList() override;
    TDXImageList(const TDXImageList&) = delete;
    TDXImageList& operator=(const TDXImageList&) = delete;

    // Adds an item that the caller has set up; the list owns it.
    TPictureCollectionItem& Add(std::unique_ptr<TPictureCollectionItem> item);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    TPictureCollectionItem& Item(int32_t index) { return *items_[index]; }

    // One pattern of item `index` into the drawing surface, under the control's lock. Nothing for
    // an item that does not exist or while the control has no drawing objects.
    void DrawAdditive(int32_t index, const TRect& destRect, int32_t patternIndex, int32_t alpha) {
        const AdditivePass pass{destRect, patternIndex, alpha};
        DrawPasses(index, std::span<const AdditivePass>(&pass, 1));
    }
    // Passes of item `index` in order, all under one hold of the lock and the surfaces.
    void DrawPasses(int32_t index, std::span<const AdditivePass> passes);
    // Particles of item `index` in order, the same way.
    void DrawParticles(int32_t index, std::span<const ParticlePasses> particles);

    void ObjectsCreated() override;
    void SurfacesRestored() override;
    void ObjectsReleasing() override;
    void ControlDestroyed() override;

  private:
    TDXDraw* dxDraw_;
    std::vector<std::unique_ptr<TPictureCollectionItem>> items_;
};
