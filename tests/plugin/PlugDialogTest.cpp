// TPlugDialog on DirectDraw under Wine: the window, its drawing and its failures.

#include "plugin/HostName.h"
#include "plugin/PlugForm.h"
#include "tests/plugin/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The tests drive a real TPlugDialog through its life: Create makes the hidden window, the first
// Show makes the drawing objects, drawing and presenting go through its Canvas, and deletion
// releases everything. Results are judged in three ways: DirectDrawSpy counts DirectDraw calls or
// makes chosen ones fail, MessageBoxCatcher records error boxes, and ScreenPixels reads back what
// reached the screen. A spy counts from its own construction, so where it is made relative to Show
// decides which calls are in the numbers. Several tests end on LiveDirectDrawObjects being 0,
// which needs every dialog made before to be gone. The last tests check the text and size rules,
// mostly without a window.
constexpr int ClientWidth = 400;
constexpr int ClientHeight = 300;

struct DialogDeleter {
    void operator()(TPlugDialog* dialog) const { delete dialog; }
};
using Dialog = std::unique_ptr<TPlugDialog, DialogDeleter>;

// The messages are pumped before returning, so that work the first show leaves in the queue is
// done and does not blur what the caller then counts or reads. A failed Create comes back as null,
// which is why callers assert on the result first.
Dialog ShownDialog() {
    Dialog dialog(TPlugDialog::Create());
    if (dialog != nullptr) {
        dialog->Show();
        PumpMessages();
    }
    return dialog;
}

// The drawing control has a window of its own, apart from the dialog's. Pixel positions in these
// tests are in this control's client area.
HWND ControlOf(TPlugDialog& dialog) {
    return dialog.DrawControl().Handle();
}

// Wine hands what was drawn into a window on to the X screen while the thread looks at its
// messages, at most every few dozen milliseconds on an idle machine. For a check that nothing
// shows, where there is nothing to wait for.
void PresentAndSettle(FountainCanvas& canvas) {
    canvas.Present();
    // Six rounds of 20 ms make at least 120 ms, several times the few dozen milliseconds a
    // hand-over can take.
    for (int i = 0; i < 6; ++i) {
        Sleep(20);
        PumpMessages();
    }
}

void Repaint(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    // UpdateWindow sends WM_PAINT straight to the window procedure, so the paint has run when it
    // returns. The loop after it only gives the picture time to reach the screen.
    UpdateWindow(window);
    for (int i = 0; i < 6; ++i) {
        Sleep(20);
        PumpMessages();
    }
}

TEST(PlugDialog, IsAnUnownedToolWindowWithACloseBoxOnly) {
    Dialog dialog(TPlugDialog::Create());
    ASSERT_NE(dialog, nullptr);
    const HWND window = dialog->Handle();
    EXPECT_FALSE(IsWindowVisible(window)) << "created hidden";

    wchar_t caption[128] = {};
    GetWindowTextW(window, caption, 128);
    EXPECT_STREQ(caption, L"zIb's gLoWmoTE aka the Particle Fountain");

    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Comparing with the whole mask requires
    // both; a plain truth test would pass with a border alone.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    // Fails if even one of the four bits is set.
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD));
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(exStyle & WS_EX_APPWINDOW) << "no taskbar button";
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
    EXPECT_EQ(GetParent(window), nullptr);

    RECT client = {};
    GetClientRect(window, &client);
    // A client rectangle starts at 0, 0, so right and bottom are the width and height. 400 by 300
    // is the size for a text height of 13; ClientAreaFollowsTheMeasuredTextHeight covers whatever
    // height the machine gives.
    EXPECT_EQ(client.right, ClientWidth);
    EXPECT_EQ(client.bottom, ClientHeight);
    RECT control = {};
    GetClientRect(ControlOf(*dialog), &control);
    EXPECT_EQ(control.right, ClientWidth);
    EXPECT_EQ(control.bottom, ClientHeight);
}

TEST(PlugDialog, FirstShowCentresTheWholeWindowAndMakesTheDrawingObjects) {
    Dialog dialog = ShownDialog();
    ASSERT_NE(dialog, nullptr);
    const HWND window = dialog->Handle();
    EXPECT_TRUE(IsWindowVisible(window));

    RECT frame = {};
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // The whole frame is centred, not the client area. On a screen 1024 wide, a frame of 406
    // starts at (1024 - 406) / 2 = 309. A frame wider than the screen would give a negative start,
    // so it is held at 0 and the caption's left end stays reachable.
    EXPECT_EQ(frame.left, std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2));
    EXPECT_EQ(frame.top, std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2));

    EXPECT_TRUE(dialog->DrawControl().DrawingObjectsExist());
    EXPECT_EQ(dialog->ImageList().Item(0).PatternCount(), 9);
}

// The drawing surface takes the desktop's pixel format.
TEST(PlugDialog, DrawingSurfaceHasTheDesktopFormat) {
    Dialog dialog = ShownDialog();
    ASSERT_NE(dialog, nullptr);
    HDC screen = GetDC(nullptr);
    const int desktopBits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);

    // The lock is held while the surface is inspected. Being declared after the dialog, it is
    // destroyed first, so it is released while the control still exists.
    DrawingControlCore::Hold hold(dialog->DrawControl().Lock());
    TDirectDrawSurface* surface = dialog->DrawControl().Surface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Width(), ClientWidth);
    EXPECT_EQ(surface->Height(), ClientHeight);
    const DDPIXELFORMAT& format = surface->PixelFormat();
    switch (desktopBits) {
    // An 8-bit surface holds palette indexes, so it has no colour masks to compare.
    case 8:
        EXPECT_TRUE(surface->PaletteIndexed());
        break;
    case 16:
        EXPECT_EQ(format.dwRGBBitCount, 16u);
        // Five bits of red, six of green and five of blue, 16 in all.
        EXPECT_EQ(format.dwRBitMask, 0xF800u);
        EXPECT_EQ(format.dwGBitMask, 0x07E0u);
        EXPECT_EQ(format.dwBBitMask, 0x001Fu);
        break;
    // Any depth other than 8 and 16 is held to 32-bit pixels with eight bits a colour.
    default:
        EXPECT_EQ(format.dwRGBBitCount, 32u);
        EXPECT_EQ(format.dwRBitMask, 0xFF0000u);
        EXPECT_EQ(format.dwGBitMask, 0x00FF00u);
        EXPECT_EQ(format.dwBBitMask, 0x0000FFu);
    }
}

// A sprite drawn into the surface reaches the screen at the control's place, follows the window
// when it moves, and the clear takes it away again.
TEST(PlugDialog, PresentShowsTheDrawingSurfaceInTheControl) {
    Dialog dialog = ShownDialog();
    ASSERT_NE(dialog, nullptr);
    const HWND control = ControlOf(*dialog);
    FountainCanvas& canvas = dialog->Canvas();

    // The green glow's white-hot centre is at (10, 9) of its cell.
    canvas.DrawAdditive(TRect{100, 100, 120, 120}, 4, 255);
    canvas.Present();
    // The sprite's cell starts at (100, 100), so its centre (10, 9) lands on (110, 109). The
    // second byte is green. The lowest byte is another colour, high only where the green glow has
    // turned white, so testing both tells the centre from plain green.
    const auto whiteHot = [](const ScreenPixels& pixels) {
        return (pixels.At(110, 109) >> 8 & 0xFF) >= 0xF0 && (pixels.At(110, 109) & 0xFF) >= 0xF0;
    };
    const ScreenPixels shown = ClientOnceShown(control, whiteHot);
    EXPECT_GE(shown.At(110, 109) >> 8 & 0xFF, 0xF0u) << std::hex << shown.At(110, 109);
    EXPECT_GE(shown.At(110, 109) & 0xFF, 0xF0u);
    EXPECT_EQ(shown.At(110, 100), 0u) << "the glow's top row is black";
    // Well outside the sprite's rectangle, which starts at 100, 100: the rest of the surface must
    // stay black.
    EXPECT_EQ(shown.At(50, 50), 0u);

    RECT frame = {};
    GetWindowRect(dialog->Handle(), &frame);
    // The flags keep size and stacking order, so the null window and the two zeros are ignored.
    SetWindowPos(dialog->Handle(), nullptr, frame.left + 37, frame.top + 21, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    PumpMessages();
    // Nothing is drawn again after the move. The sprite is still in the drawing surface, so the
    // present alone has to find the control's new place.
    canvas.Present();
    EXPECT_EQ(ClientOnceShown(control, whiteHot).At(110, 109), shown.At(110, 109));

    canvas.Clear();
    // Clear changes only the drawing surface; the screen keeps the old picture until this present.
    canvas.Present();
    const auto black = [](const ScreenPixels& pixels) { return pixels.CountBrighterThan(1) == 0; };
    EXPECT_EQ(ClientOnceShown(control, black).CountBrighterThan(1), 0);
}

TEST(PlugDialog, RepaintsPresentWithoutWaitingAndFramesWait) {
    Dialog dialog = ShownDialog();
    ASSERT_NE(dialog, nullptr);
    // Made after the first show, so the presents of that show are not counted.
    DirectDrawSpy spy;

    Repaint(ControlOf(*dialog));
    EXPECT_EQ(spy.Count(DirectDrawCall::Blt, SurfaceRole::Screen), 1);
    EXPECT_EQ(spy.Count(DirectDrawCall::WaitForVerticalBlank), 0);

    dialog->Canvas().Present();
    // The counts add up: one blit from the repaint and one from this present, but only the latter
    // waited.
    EXPECT_EQ(spy.Count(DirectDrawCall::Blt, SurfaceRole::Screen), 2);
    EXPECT_EQ(spy.Count(DirectDrawCall::WaitForVerticalBlank), 1);
}

// A lost surface is restored before the present, the screen and the drawing surface are filled
// with 0 and the patterns are built anew on fresh surfaces.
TEST(PlugDialog, LostSurfaceIsRestoredAndPatternsRebuilt) {
    Dialog dialog = ShownDialog();
    ASSERT_NE(dialog, nullptr);
    // Whichever of the two surfaces reports the loss, both must be restored. The spy is new in
    // each round, so the counts start from 0 again.
    for (SurfaceRole lost : {SurfaceRole::Screen, SurfaceRole::Drawing}) {
        DirectDrawSpy spy;
        spy.Fail(DirectDrawCall::IsLost, lost, DDERR_SURFACELOST, 1);
        dialog->Canvas().Present();
        EXPECT_EQ(spy.Count(DirectDrawCall::Restore, SurfaceRole::Screen), 1);
        EXPECT_EQ(spy.Count(DirectDrawCall::Restore, SurfaceRole::Drawing), 1);
        EXPECT_EQ(spy.Count(DirectDrawCall::ColorFill, SurfaceRole::Screen), 1);
        // One surface carries the whole sheet, so a rebuild creates one surface for all nine
        // patterns.
        EXPECT_EQ(spy.Count(DirectDrawCall::CreateSurface, SurfaceRole::Pattern), 1);
        EXPECT_EQ(spy.Count(DirectDrawCall::Blt, SurfaceRole::Screen), 1) << "then presented";
        EXPECT_EQ(dialog->ImageList().Item(0).PatternCount(), 9);
    }
    // The rebuilt sheet draws.
    dialog->Canvas().DrawAdditive(TRect{0, 0, 20, 20}, 4, 255);
    dialog->Canvas().Present();
    const ScreenPixels shown = ClientOnceShown(ControlOf(*dialog), [](const ScreenPixels& pixels) {
        return pixels.At(10, 9) > 0xF0F0F0u;
    });
    EXPECT_GT(shown.At(10, 9), 0xF0F0F0u);
}

// While the surfaces cannot be restored every present is skipped; drawing goes on silently.
TEST(PlugDialog, PresentIsSkippedWhileRestoringFails) {
    Dialog dialog = ShownDialog();
    ASSERT_NE(dialog, nullptr);
    DirectDrawSpy spy;
    // Given without a count, both faults last until ClearFaults, unlike the single loss in the
    // test above.
    spy.Fail(DirectDrawCall::IsLost, SurfaceRole::Drawing, DDERR_SURFACELOST);
    spy.Fail(DirectDrawCall::Restore, SurfaceRole::Drawing, DDERR_WRONGMODE);
    for (int frame = 0; frame < 3; ++frame) {
        dialog->Canvas().DrawAdditive(TRect{0, 0, 20, 20}, 4, 255);
        dialog->Canvas().Present();
        dialog->Canvas().Clear();
    }
    EXPECT_EQ(spy.Count(DirectDrawCall::Restore, SurfaceRole::Drawing), 3) << "tried each time";
    EXPECT_EQ(spy.Count(DirectDrawCall::Blt, SurfaceRole::Screen), 0);
    // A skipped present must not wait for the blank either, and the patterns are not rebuilt until
    // a restore succeeds.
    EXPECT_EQ(spy.Count(DirectDrawCall::WaitForVerticalBlank), 0);
    EXPECT_EQ(spy.Count(DirectDrawCall::CreateSurface, SurfaceRole::Pattern), 0);

    // No surface was really lost, so with the faults gone the very next present goes through and
    // brings the blit count from 0 to 1.
    spy.ClearFaults();
    dialog->Canvas().Present();
    EXPECT_EQ(spy.Count(DirectDrawCall::Blt, SurfaceRole::Screen), 1);
}

// Closing hides the window and nothing else: frames go on, and deleting it releases every
// drawing object.
TEST(PlugDialog, CloseHidesAndDestroyReleasesEverything) {
    const struct {
        const char* Name;
        UINT Message;
        WPARAM W;
    } closings[] = {{"close box", WM_CLOSE, 0}, {"Alt+F4", WM_SYSCOMMAND, SC_CLOSE}};
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.Name);
        Dialog dialog = ShownDialog();
        ASSERT_NE(dialog, nullptr);
        const HWND window = dialog->Handle();
        EXPECT_GT(LiveDirectDrawObjects(), 0);

        SendMessageW(window, closing.Message, closing.W, 0);
        PumpMessages();
        // Hidden but still a window: the host goes on rendering after the user closes it, so
        // neither the handle nor the drawing objects may go.
        EXPECT_TRUE(IsWindow(window));
        EXPECT_FALSE(IsWindowVisible(window));
        {
            DirectDrawSpy spy;
            dialog->Canvas().DrawAdditive(TRect{0, 0, 20, 20}, 0, 200);
            dialog->Canvas().Present();
            dialog->Canvas().Clear();
            EXPECT_EQ(spy.Count(DirectDrawCall::Blt, SurfaceRole::Screen), 1);
            EXPECT_EQ(spy.Count(DirectDrawCall::ColorFill, SurfaceRole::Drawing), 1);
        }
        // Closing a window that is already hidden must change nothing.
        dialog->Close();
        EXPECT_FALSE(IsWindowVisible(window));
        dialog.reset();
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(LiveDirectDrawObjects(), 0);
    }
}

TEST(PlugDialog, SeveralCyclesAndAClassRegisteredAgain) {
    for (int cycle = 0; cycle < 3; ++cycle) {
        Dialog dialog = ShownDialog();
        ASSERT_NE(dialog, nullptr) << "cycle " << cycle;
        EXPECT_EQ(dialog->ImageList().Item(0).PatternCount(), 9);
        dialog->Close();
        // The window has to be gone before the class is unregistered, because Windows refuses to
        // unregister a class that still has windows. The next round's Create then has to register
        // it again.
        dialog.reset();
        EXPECT_EQ(LiveDirectDrawObjects(), 0);
        // As at the unloading of the library between two runs.
        UnregisterPlugDialogClass();
    }
}

TEST(PlugDialog, DrawingBeforeTheFirstShowAndAfterDestructionDoesNothing) {
    Dialog dialog(TPlugDialog::Create());
    ASSERT_NE(dialog, nullptr);
    DirectDrawSpy spy;
    dialog->Canvas().DrawAdditive(TRect{0, 0, 20, 20}, 4, 255);
    dialog->Canvas().Present();
    dialog->Canvas().Clear();
    // Only the window is destroyed here. The TPlugDialog object lives on until the end of the
    // test, so its Canvas must still accept calls, and deleting it later must cope with the
    // missing window.
    DestroyWindow(dialog->Handle());
    dialog->Canvas().Present();
    dialog->Canvas().Clear();
    EXPECT_EQ(spy.Count(DirectDrawCall::Lock, SurfaceRole::Drawing), 0);
    EXPECT_EQ(spy.Count(DirectDrawCall::Blt, SurfaceRole::Screen), 0);
}

// One step of making the drawing objects that is refused. Call and Role together pick the step,
// since surfaces for different roles are made by the same call. Name becomes part of the test's
// name, so it may hold only letters, digits and underscores.
struct InitFailure {
    const char* Name;
    DirectDrawCall Call;
    SurfaceRole Role;
    const wchar_t* Text;
};

class PlugDialogInitFailure : public testing::TestWithParam<InitFailure> {};

// Each refused step: the error box with the failure's text, then an empty control in the button
// face colour, nothing left behind, and no second attempt.
TEST_P(PlugDialogInitFailure, ShowsTheErrorBoxAndLeavesTheControlEmpty) {
    const InitFailure& failure = GetParam();
    DirectDrawSpy spy;
    // The fault stays on until ClearFaults, so a retry inside the same show is refused as well.
    spy.Fail(failure.Call, failure.Role, DDERR_GENERIC);
    Dialog dialog(TPlugDialog::Create());
    ASSERT_NE(dialog, nullptr);
    {
        // In place before Show, because a message box is modal and Show would otherwise wait for
        // someone to press OK.
        MessageBoxCatcher catcher;
        dialog->Show();
        PumpMessages();
        Sleep(100);
        const auto& boxes = catcher.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, failure.Text);
        EXPECT_EQ(boxes[0].Title, HostProgramName());
        EXPECT_TRUE(boxes[0].HasIcon);
        EXPECT_TRUE(boxes[0].HasOnlyOk);
    }
    EXPECT_FALSE(dialog->DrawControl().DrawingObjectsExist());
    EXPECT_EQ(LiveDirectDrawObjects(), 0);
    // A refused drawing surface is asked for a second time before the failure is reported, hence
    // two calls and still a single box.
    if (failure.Call == DirectDrawCall::CreateSurface && failure.Role == SurfaceRole::Drawing) {
        EXPECT_EQ(spy.Count(failure.Call, failure.Role), 2) << "asked twice";
    }

    // From here every step would succeed, so objects still missing after the second Show prove
    // that none was tried again.
    spy.ClearFaults();
    dialog->Canvas().DrawAdditive(TRect{0, 0, 20, 20}, 4, 255);
    dialog->Canvas().Present();
    dialog->Canvas().Clear();
    dialog->Close();
    dialog->Show();
    PumpMessages();
    EXPECT_FALSE(dialog->DrawControl().DrawingObjectsExist()) << "no second attempt";
    HDC screen = GetDC(nullptr);
    // With 24 bits or more the button face colour reaches the screen exactly, so every pixel can
    // be compared with it.
    const bool exactColours = GetDeviceCaps(screen, BITSPIXEL) >= 24;
    ReleaseDC(nullptr, screen);
    Repaint(ControlOf(*dialog));
    const ScreenPixels shown = ClientOnceShown(ControlOf(*dialog), [&](const ScreenPixels& pixels) {
        return exactColours ? pixels.CountEqual(SystemColorRgb(COLOR_BTNFACE)) ==
                                  pixels.Width() * pixels.Height()
                            : pixels.CountEqual(0) == 0;
    });
    if (exactColours) {
        EXPECT_EQ(shown.CountEqual(SystemColorRgb(COLOR_BTNFACE)), shown.Width() * shown.Height());
    } else {
        // Fewer bits round or dither the button face; still, nothing of it is black.
        EXPECT_EQ(shown.CountEqual(0), 0);
    }
}

// Every row fails with the same DDERR_GENERIC, so the expected text can come only from the step
// that was refused, not from the error code. The two CreateSurface rows differ by role alone.
INSTANTIATE_TEST_SUITE_P(
    Steps, PlugDialogInitFailure,
    testing::Values(InitFailure{"NoLibrary", DirectDrawCall::LoadLibrary, SurfaceRole::None,
                                L"DDraw.dll not loaded."},
                    InitFailure{"NoDirectDraw", DirectDrawCall::CreateDirectDraw, SurfaceRole::None,
                                L"DirectDraw cannot be initialized."},
                    InitFailure{"NoEarlierInterface", DirectDrawCall::QueryEarlierInterfaces,
                                SurfaceRole::None, L"Necessary since DirectX 7."},
                    InitFailure{"NoPrimary", DirectDrawCall::CreateSurface, SurfaceRole::Screen,
                                L"Primary Surface cannot be made."},
                    InitFailure{"NoClipper", DirectDrawCall::CreateClipper, SurfaceRole::None,
                                L"Clipper cannot be made."},
                    InitFailure{"NoSurface", DirectDrawCall::CreateSurface, SurfaceRole::Drawing,
                                L"Surface cannot be made."}),
    [](const testing::TestParamInfo<InitFailure>& info) { return info.param.Name; });

// A refused pattern surface is reported too, but the drawing objects stay: frames are presented,
// only the sprites are missing.
TEST(PlugDialog, RefusedPatternSurfaceLeavesAnEmptySheet) {
    DirectDrawSpy spy;
    spy.Fail(DirectDrawCall::CreateSurface, SurfaceRole::Pattern, DDERR_OUTOFMEMORY);
    Dialog dialog(TPlugDialog::Create());
    ASSERT_NE(dialog, nullptr);
    {
        MessageBoxCatcher catcher;
        dialog->Show();
        PumpMessages();
        Sleep(100);
        ASSERT_EQ(catcher.Boxes().size(), 1u);
        EXPECT_EQ(catcher.Boxes()[0].Text, L"Surface cannot be made.");
    }
    EXPECT_TRUE(dialog->DrawControl().DrawingObjectsExist());
    EXPECT_EQ(dialog->ImageList().Item(0).PatternCount(), 0);
    // Pattern 4 does not exist in the empty sheet, so this draw must leave the surface untouched.
    dialog->Canvas().DrawAdditive(TRect{0, 0, 20, 20}, 4, 255);
    // Waiting for a black picture would succeed at once, before a wrongly drawn sprite had time to
    // appear, so the test lets a fixed time pass instead.
    PresentAndSettle(dialog->Canvas());
    EXPECT_EQ(ScreenPixels::OfClient(ControlOf(*dialog)).CountBrighterThan(1), 0);
}

TEST(PlugDialogText, FullStopIsAddedAfterALastCharacterAboveTheFullStop) {
    // The comparison is by character code. The full stop is 46: letters and the digit 7 (55) lie
    // above it and get one added, while '.' itself and '-' (45) do not. An empty text has no last
    // character and stays empty.
    const struct {
        const char* In;
        const wchar_t* Out;
    } cases[] = {{"Clipper cannot be made", L"Clipper cannot be made."},
                 {"Necessary since DirectX 7", L"Necessary since DirectX 7."},
                 {"ends.", L"ends."},
                 {"ends-", L"ends-"},
                 {"", L""}};
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorBoxText(c.In), c.Out) << c.In;
    }
}

// The window's size follows the system's text height for its font.
TEST(PlugDialogText, ClientSizeScalesWithTheTextHeight) {
    // 400 by 300 belongs to a text height of 13, and other heights scale it, rounded to the
    // nearest pixel. Height 16 gives 400 * 16 / 13 = 492.3, so 492. Height 11 gives 300 * 11 / 13
    // = 253.8, so 254, which cutting off would miss.
    const struct {
        int TextHeight;
        LONG Width;
        LONG Height;
    } cases[] = {{13, 400, 300}, {16, 492, 369}, {26, 800, 600}, {11, 338, 254}};
    for (const auto& c : cases) {
        const SIZE size = PlugDialogClientSize(c.TextHeight);
        EXPECT_EQ(size.cx, c.Width) << c.TextHeight;
        EXPECT_EQ(size.cy, c.Height) << c.TextHeight;
    }
}

// The face the system selects for "MS Sans Serif" decides whether its height counts: a face that
// stands in for the font is taken at the font's own height, and only the resolution scales it.
TEST(PlugDialogText, TextHeightOfAStandInFaceIsTheFontsOwn) {
    // With the right face, compared without regard to case, the measured height is taken as it is,
    // at 120 pixels per inch too. Another face counts as 13 at 96 pixels per inch: 13 * 120 / 96 =
    // 16.25 gives 16, and 13 * 144 / 96 = 19.5 gives 20, whatever was measured. Without a face
    // name the measurement stands, and a measured 0 falls back to 13.
    const struct {
        int Measured;
        const wchar_t* Face;
        int PixelsPerInch;
        int Height;
    } cases[] = {{13, L"MS Sans Serif", 96, 13},   {12, L"MS Sans Serif", 96, 12},
                 {16, L"MS Sans Serif", 120, 16},  {12, L"ms sans serif", 96, 12},
                 {12, L"Liberation Sans", 96, 13}, {15, L"Liberation Sans", 120, 16},
                 {19, L"DejaVu Sans", 144, 20},    {12, nullptr, 96, 12},
                 {0, L"MS Sans Serif", 96, 13}};
    for (const auto& c : cases) {
        EXPECT_EQ(WindowFontTextHeight(c.Measured, c.Face, c.PixelsPerInch), c.Height)
            << c.Measured << " " << (c.Face ? c.Face : L"(no face)") << " " << c.PixelsPerInch;
    }
}

// Whatever fonts the machine has, the window is as large as the rule makes it for the text height
// measured here.
TEST(PlugDialog, ClientAreaFollowsTheMeasuredTextHeight) {
    Dialog dialog(TPlugDialog::Create());
    ASSERT_NE(dialog, nullptr);
    // Ties the window to the two functions, whose own results the tables above check. The dialog
    // is never shown, so the size must already be set by Create.
    const SIZE expected = PlugDialogClientSize(SystemTextHeight());
    RECT client = {};
    GetClientRect(dialog->Handle(), &client);
    EXPECT_EQ(client.right, expected.cx) << "text height " << SystemTextHeight();
    EXPECT_EQ(client.bottom, expected.cy) << "text height " << SystemTextHeight();
}

} // namespace
