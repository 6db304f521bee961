// The drawing control's life cycle over a fake device: the order of its steps, the lost-surface
// rule, and, under ThreadSanitizer, that frames on one thread and repaints, restores and the
// finalisation on another only meet under the lock.

#include "drawing/DrawingControlCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The mutex is recursive, so the thread holding the lock may acquire it again, and each Acquire
// needs its own Release.
class MutexLock : public DrawingControlLock {
  public:
    void Acquire() override { mutex_.lock(); }
    void Release() override { mutex_.unlock(); }

  private:
    std::recursive_mutex mutex_;
};

// Records its calls in plain, unsynchronised members: any call that is not under the lock is a
// data race that ThreadSanitizer reports.
class FakeDevice : public DrawingDevice {
  public:
    std::string FailCreation; // the failure text, if any
    bool Lost = false;
    bool RestoreWorks = true;
    std::vector<std::string> Calls;
    int Presents = 0;
    int Waits = 0;
    int Clears = 0;
    int Pixels = 0; // stands for the drawing surface's memory
    bool Made = false;
    bool AccessHeld = false; // a draw's direct access that outlasts the draw

    // Made is set before the failure is thrown, so a failed creation leaves objects behind that
    // the core must still release.
    void CreateObjects(int32_t width, int32_t height) override {
        Calls.push_back("create " + std::to_string(width) + "x" + std::to_string(height));
        Made = true;
        if (!FailCreation.empty()) {
            throw DrawingFailure(FailCreation);
        }
    }
    // A draw leaves AccessHeld set, so this expectation holds only if the core calls
    // EndPixelAccess before it releases anything. Restoring, presenting and clearing check the
    // same rule.
    void ReleaseObjects() override {
        EXPECT_FALSE(AccessHeld);
        Calls.push_back("release");
        Made = false;
    }
    bool AnySurfaceLost() override { return Lost; }
    bool SurfacesSound() override { return !Lost; }
    // Success clears Lost; a failed restore leaves it set, so the surfaces go on counting as lost.
    bool RestoreSurfaces() override {
        EXPECT_FALSE(AccessHeld);
        Calls.push_back("restore");
        if (RestoreWorks) {
            Lost = false;
        }
        return RestoreWorks;
    }
    void RefillRestoredSurfaces() override {
        Calls.push_back("refill");
        Pixels = 0;
    }
    void PresentSurface(bool waitForVerticalBlank) override {
        EXPECT_TRUE(Made);
        EXPECT_FALSE(AccessHeld) << "a surface in use cannot be copied";
        ++Presents;
        Waits += waitForVerticalBlank ? 1 : 0;
        Pixels += 0; // reads the surface
    }
    void ClearSurface() override {
        EXPECT_TRUE(Made);
        EXPECT_FALSE(AccessHeld);
        ++Clears;
        Pixels = 0;
    }
    // This is not entered in Calls, so the expected call lists stay free of it; its effect is
    // checked through AccessHeld instead.
    void EndPixelAccess() override { AccessHeld = false; }
    // What a draw does to the device.
    void Draw() {
        // A draw outside the life of the objects fails here, which is how the threaded test
        // notices a callback that runs after the finalisation.
        EXPECT_TRUE(Made);
        AccessHeld = true;
        ++Pixels;
    }
};

// The list of calls is held by reference. Given the device's own list, the events and the device
// calls fall into one sequence whose order can be compared. Patterns is 9 from a successful
// rebuild until the release and 0 outside that time.
class FakeImageList : public DrawingControlEvents {
  public:
    std::vector<std::string>& Calls;
    const bool& AccessHeld;
    bool FailRebuild = false;
    int Patterns = 0;

    FakeImageList(std::vector<std::string>& calls, const bool& accessHeld)
        : Calls(calls), AccessHeld(accessHeld) {}
    void ObjectsCreated() override { Calls.push_back("created"); }
    void SurfacesRestored() override {
        EXPECT_FALSE(AccessHeld) << "pattern surfaces in use are about to go";
        Calls.push_back("rebuild");
        // The throw comes before Patterns is set, so a failed rebuild does not count as finished.
        if (FailRebuild) {
            throw DrawingFailure("Surface cannot be made");
        }
        Patterns = 9;
    }
    void ObjectsReleasing() override {
        EXPECT_FALSE(AccessHeld);
        Calls.push_back("releasing");
        Patterns = 0;
    }
    void ControlDestroyed() override { Calls.push_back("destroyed"); }
};

// The order of the members matters. The images take references into the device, so the device must
// come first; the core comes last, so it is destroyed first, while the lock, device and images its
// destructor uses still exist.
struct Control {
    MutexLock lock;
    FakeDevice device;
    FakeImageList images{device.Calls, device.AccessHeld};
    DrawingControlCore core{device, lock};
    Control() { core.SetEvents(&images); }
};

using Calls = std::vector<std::string>;

TEST(DrawingControl, InitialisationMakesTheObjectsThenRestoresOnce) {
    Control control;
    EXPECT_EQ(control.core.Initialize(400, 300), std::nullopt);
    EXPECT_TRUE(control.core.ObjectsExist());
    // The image list hears of the new objects before the first restore, and its patterns are
    // rebuilt only after the device has refilled its surfaces.
    EXPECT_EQ(control.device.Calls,
              (Calls{"create 400x300", "created", "restore", "refill", "rebuild"}));

    control.core.Finalize();
    EXPECT_FALSE(control.core.ObjectsExist());
    // The second call reports no failure yet makes nothing, so an empty result does not prove that
    // objects exist; ObjectsExist tells that.
    EXPECT_EQ(control.core.Initialize(400, 300), std::nullopt);
    EXPECT_FALSE(control.core.ObjectsExist()) << "the same control is never initialised twice";
    EXPECT_EQ(control.device.Calls.back(), "release");
}

// The failure text comes back as the result instead of an exception. The image list is told of the
// release although it was never told of a creation, so its handler must cope with having nothing
// to release.
TEST(DrawingControl, FailedInitialisationReleasesAndIsNotRepeated) {
    Control control;
    control.device.FailCreation = "Clipper cannot be made";
    EXPECT_EQ(control.core.Initialize(400, 300), "Clipper cannot be made");
    EXPECT_FALSE(control.core.ObjectsExist());
    EXPECT_EQ(control.device.Calls, (Calls{"create 400x300", "releasing", "release"}));

    // Even with the cause gone, the control stays unusable: every later call returns quietly, and
    // the log keeps its three entries.
    control.device.FailCreation.clear();
    EXPECT_EQ(control.core.Initialize(400, 300), std::nullopt);
    control.core.Present(true);
    control.core.Clear();
    EXPECT_EQ(control.core.Restore(), std::nullopt);
    control.core.Finalize();
    EXPECT_EQ(control.device.Calls.size(), 3u);
    EXPECT_EQ(control.device.Presents + control.device.Clears, 0);
}

// A failed rebuild of the patterns is reported but keeps the drawing objects.
TEST(DrawingControl, FailedRebuildAtInitialisationKeepsTheObjects) {
    Control control;
    control.images.FailRebuild = true;
    // The text comes from the image list's exception, not the device's, and must not lead to a
    // release: the present below still reaches the device.
    EXPECT_EQ(control.core.Initialize(400, 300), "Surface cannot be made");
    EXPECT_TRUE(control.core.ObjectsExist());
    control.core.Present(true);
    EXPECT_EQ(control.device.Presents, 1);
}

// A present on sound surfaces adds no calls. On lost ones it restores, refills and rebuilds first,
// and if the restore fails it stops there, without refilling, rebuilding or presenting.
TEST(DrawingControl, LostSurfacesAreRestoredBeforeThePresent) {
    const struct {
        const char* Name;
        bool Lost;
        bool RestoreWorks;
        int Presents;
        Calls After;
    } cases[] = {
        {"sound", false, true, 1, {}},
        {"lost, restored", true, true, 1, {"restore", "refill", "rebuild"}},
        {"lost for good", true, false, 0, {"restore"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Control control;
        control.core.Initialize(400, 300);
        // The entries from the initialisation are dropped so that After lists only what the
        // present itself caused.
        control.device.Calls.clear();
        control.device.Lost = c.Lost;
        control.device.RestoreWorks = c.RestoreWorks;
        control.core.Present(true);
        EXPECT_EQ(control.device.Presents, c.Presents);
        EXPECT_EQ(control.device.Calls, c.After);
    }
}

TEST(DrawingControl, NothingRunsBeforeInitialisationOrAfterFinalisation) {
    Control control;
    int draws = 0;
    control.core.Present(true);
    control.core.Clear();
    control.core.WithDrawingObjects([&] {
        control.device.Draw();
        ++draws;
    });
    // Finalising too early calls nothing and does not use up the single initialisation, since the
    // draw after Initialize below still runs.
    control.core.Finalize();
    EXPECT_TRUE(control.device.Calls.empty());

    control.core.Initialize(400, 300);
    control.core.WithDrawingObjects([&] {
        control.device.Draw();
        ++draws;
    });
    control.core.Finalize();
    control.core.WithDrawingObjects([&] {
        control.device.Draw();
        ++draws;
    });
    control.core.Present(false);
    // Of the three callbacks only the one between Initialize and Finalize ran.
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(control.device.Presents, 0);
    EXPECT_EQ(control.device.Calls.back(), "release");
}

// The finalisation tells the image list first; the control's end drops the link.
TEST(DrawingControl, FinalisationAndDestructionTellTheImageList) {
    // This list is declared outside both scopes because the last event arrives while the core is
    // being destroyed and is read after the image list is gone.
    Calls calls;
    {
        MutexLock lock;
        FakeDevice device;
        FakeImageList images{calls, device.AccessHeld};
        {
            // No Finalize is called here: leaving the scope must release the objects and then
            // announce the end of the control.
            DrawingControlCore core{device, lock};
            core.SetEvents(&images);
            core.Initialize(400, 300);
            calls.clear();
        }
        EXPECT_EQ(images.Patterns, 0);
        EXPECT_EQ(device.Calls.back(), "release");
    }
    EXPECT_EQ(calls, (Calls{"releasing", "destroyed"}));
}

// Frames on one thread; repaints, palette restores and at last the finalisation on another.
TEST(DrawingControl, FramesAndWindowMessagesOnTwoThreadsMeetOnlyUnderTheLock) {
    Control control;
    control.core.Initialize(400, 300);
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};

    std::thread render([&] {
        while (!stop) {
            for (int i = 0; i < 30; ++i) {
                control.core.WithDrawingObjects([&] {
                    control.device.Draw();
                    // A rebuild on the other thread, or a release, must not overlap this callback,
                    // so the count seen here is always the finished 9.
                    EXPECT_EQ(control.images.Patterns, 9) << "never mid-rebuild";
                });
            }
            control.core.Present(true);
            control.core.Clear();
            ++frames;
        }
    });
    // The loop runs for at least 2000 rounds and also until 100 frames are done, so a render
    // thread that starts late still overlaps with the messages.
    for (int round = 0; round < 2000 || frames < 100; ++round) {
        control.core.Present(false);
        if (round % 10 == 0) {
            control.core.Restore();
        }
        if (round % 97 == 0) {
            // Lost is a plain member that the render thread reads through the core, so the test
            // has to take the same lock to change it. The next present on either thread then finds
            // the surfaces lost and restores them.
            DrawingControlCore::Hold hold(control.core.Lock());
            control.device.Lost = true;
        }
    }
    // The render thread is still running, so its later draws, presents and clears meet a finalised
    // control and must do nothing.
    control.core.Finalize();
    const int framesAtFinalisation = frames;
    stop = true;
    // After the join no other thread touches the device, so its plain members can be read below
    // without the lock.
    render.join();

    EXPECT_GE(framesAtFinalisation, 100);
    EXPECT_FALSE(control.core.ObjectsExist());
    EXPECT_EQ(control.device.Calls.back(), "release");
}

} // namespace
