#pragma once

// The drawing control's life cycle and its lock, apart from DirectDraw itself, so that the same
// rules run over DirectDraw in the plug-in and over a fake device in native tests. No Windows
// header may be included here.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// A failure that the user is shown in an error box; What() is the box's text before the full stop
// rule.
class DrawingFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The one lock over the drawing state. It must be recursive: a message handled on the window's
// thread while that thread holds the lock (a repaint during the initialisation) comes back in.
class DrawingControlLock {
  public:
    virtual ~DrawingControlLock() = default;
    virtual void Acquire() = 0;
    virtual void Release() = 0;
};

// The drawing objects behind the control: the screen surface with its clipper and palette, and
// the drawing surface.
class DrawingDevice {
  public:
    virtual ~DrawingDevice() = default;
    // Makes every drawing object; throws DrawingFailure. What it made before a failure is released
    // by ReleaseObjects, which the core calls then.
    virtual void CreateObjects(int32_t width, int32_t height) = 0;
    virtual void ReleaseObjects() = 0;
    // Whether the screen surface or the drawing surface reports that it is lost.
    virtual bool AnySurfaceLost() = 0;
    // Whether both surfaces report no error at all.
    virtual bool SurfacesSound() = 0;
    // Asks both surfaces to restore themselves; true if both did.
    virtual bool RestoreSurfaces() = 0;
    // After a restore: both surfaces filled with 0, the palette attached again.
    virtual void RefillRestoredSurfaces() = 0;
    virtual void PresentSurface(bool waitForVerticalBlank) = 0;
    virtual void ClearSurface() = 0;
    // Draws may keep direct access to the surfaces from one draw to the next; this gives it up.
    // The core calls it before every step that copies, fills, restores or frees a surface.
    virtual void EndPixelAccess() = 0;
};

// What the control tells its image list.
class DrawingControlEvents {
  public:
    virtual ~DrawingControlEvents() = default;
    virtual void ObjectsCreated() = 0;
    // May throw DrawingFailure when a pattern surface cannot be made.
    virtual void SurfacesRestored() = 0;
    virtual void ObjectsReleasing() = 0;
    virtual void ControlDestroyed() = 0;
};

class DrawingControlCore {
  public:
    DrawingControlCore(DrawingDevice& device, DrawingControlLock& lock);
    ~DrawingControlCore();
    DrawingControlCore(const DrawingControlCore&) = delete;
    DrawingControlCore& operator=(const DrawingControlCore&) = delete;

    void SetEvents(DrawingControlEvents* events);

    // The first call makes the drawing objects; every later one does nothing. Returns the text of
    // a failure for the error box.
    std::optional<std::string> Initialize(int32_t width, int32_t height);
    // Returns the text of a failure of the image list's rebuild, if any.
    std::optional<std::string> Restore();
    void Present(bool waitForVerticalBlank);
    void Clear();
    void Finalize();

    bool InitializeAttempted() const;
    bool ObjectsExist() const;

    // Runs `draw` under the lock while the drawing objects exist and no step is running.
    template <class Draw> void WithDrawingObjects(Draw&& draw) {
        Hold hold(lock_);
        if (exist_ && !busy_) {
            draw();
        }
    }

    // Scoped holding of the lock.
    class Hold {
      public:
        explicit Hold(DrawingControlLock& lock) : lock_(lock) { lock_.Acquire(); }
        ~Hold() { lock_.Release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        DrawingControlLock& lock_;
    };

    DrawingControlLock& Lock() { return lock_; }

  private:
    std::optional<std::string> RestoreLocked();
    void ReleaseLocked();

    DrawingDevice& device_;
    DrawingControlLock& lock_;
    DrawingControlEvents* events_ = nullptr;
    bool attempted_ = false;
    bool exist_ = false;
    bool busy_ = false;
};
