// DrawingControlCore: the drawing control's life cycle and lock, apart from DirectDraw.

#include "drawing/DrawingControlCore.h"

#include <exception>

namespace {

// Sets a flag for a scope, also when the scope is left by an exception.
class BusyScope {
  public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    bool& busy_;
};

} // namespace

DrawingControlCore::DrawingControlCore(DrawingDevice& device, DrawingControlLock& lock)
    : device_(device), lock_(lock) {}

DrawingControlCore::~DrawingControlCore() {
    Finalize();
    Hold hold(lock_);
    if (events_ != nullptr) {
        events_->ControlDestroyed();
        events_ = nullptr;
    }
}

void DrawingControlCore::SetEvents(DrawingControlEvents* events) {
    Hold hold(lock_);
    events_ = events;
}

std::optional<std::string> DrawingControlCore::Initialize(int32_t width, int32_t height) {
    Hold hold(lock_);
    if (attempted_) {
        return std::nullopt;
    }
    attempted_ = true;
    try {
        BusyScope busy(busy_);
        device_.CreateObjects(width, height);
    } catch (const DrawingFailure& failure) {
        ReleaseLocked();
        return std::string(failure.what());
    } catch (...) {
        // Out of memory inside the device: the control stays empty like after any failure.
        ReleaseLocked();
        return std::nullopt;
    }
    exist_ = true;
    if (events_ != nullptr) {
        events_->ObjectsCreated();
    }
    return RestoreLocked();
}

std::optional<std::string> DrawingControlCore::Restore() {
    Hold hold(lock_);
    return RestoreLocked();
}

std::optional<std::string> DrawingControlCore::RestoreLocked() {
    if (!exist_ || busy_) {
        return std::nullopt;
    }
    BusyScope busy(busy_);
    device_.EndPixelAccess();
    if (!device_.RestoreSurfaces()) {
        return std::nullopt;
    }
    device_.RefillRestoredSurfaces();
    if (events_ != nullptr) {
        try {
            events_->SurfacesRestored();
        } catch (const DrawingFailure& failure) {
            return std::string(failure.what());
        } catch (...) {
            // The image list is left without patterns; draws through it do nothing.
        }
    }
    return std::nullopt;
}

void DrawingControlCore::Present(bool waitForVerticalBlank) {
    Hold hold(lock_);
    if (!exist_ || busy_) {
        return;
    }
    device_.EndPixelAccess();
    if (device_.AnySurfaceLost()) {
        // A failed rebuild of the patterns cannot be shown from here; the frame goes on without
        // them.
        RestoreLocked();
        if (!device_.SurfacesSound()) {
            return;
        }
    }
    device_.PresentSurface(waitForVerticalBlank);
}

void DrawingControlCore::Clear() {
    Hold hold(lock_);
    if (exist_) {
        device_.EndPixelAccess();
        device_.ClearSurface();
    }
}

void DrawingControlCore::Finalize() {
    Hold hold(lock_);
    if (!exist_) {
        return;
    }
    BusyScope busy(busy_);
    ReleaseLocked();
}

void DrawingControlCore::ReleaseLocked() {
    device_.EndPixelAccess();
    if (events_ != nullptr) {
        events_->ObjectsReleasing();
    }
    exist_ = false;
    device_.ReleaseObjects();
}

bool DrawingControlCore::InitializeAttempted() const {
    Hold hold(lock_);
    return attempted_;
}

bool DrawingControlCore::ObjectsExist() const {
    Hold hold(lock_);
    return exist_;
}
