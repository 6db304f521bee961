#pragma once

// Helpers of the window tests: reading the screen back, answering message boxes, and a spy over
// the DirectDraw fault seam.

#include "drawing/win32/DirectDrawFaults.h"
#include "drawing/win32/DirectDrawObjects.h"
#include "tools/hostkit/HostLoop.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What the screen shows in a rectangle, as 0x00RRGGBB values.
class ScreenPixels {
  public:
    ScreenPixels(int left, int top, int width, int height) : width_(width), height_(height) {
        pixels_.resize(static_cast<size_t>(width) * height);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows run top down, so that row 0 comes first as At expects.
        // Rows of 32-bit pixels need no padding, so the bits can be read as one run.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY);
        // GDI may still hold the copy in its batch; the bits are read directly, so it must be
        // finished first.
        GdiFlush();
        const auto* source = static_cast<const uint32_t*>(bits);
        for (size_t i = 0; i < pixels_.size(); ++i) {
            // The top byte carries no colour and may hold anything; without the mask CountEqual
            // and == could differ on it.
            pixels_[i] = source[i] & 0xFFFFFF;
        }
        // A bitmap cannot be deleted while it is selected into a device context.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }

    // The client area of `window`.
    static ScreenPixels OfClient(HWND window) {
        POINT origin = {0, 0};
        ClientToScreen(window, &origin);
        RECT client = {};
        GetClientRect(window, &client);
        return ScreenPixels(origin.x, origin.y, client.right, client.bottom);
    }

    uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Pixels whose brightest channel is at least `level`.
    int CountBrighterThan(int level) const {
        int count = 0;
        for (uint32_t p : pixels_) {
            // 0x204060 has the channels 32, 64 and 96, so it counts at level 96 but not at 97.
            const int high = std::max({int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)});
            count += high >= level ? 1 : 0;
        }
        return count;
    }
    int CountEqual(uint32_t rgb) const {
        int count = 0;
        for (uint32_t p : pixels_) {
            count += p == rgb ? 1 : 0;
        }
        return count;
    }
    bool operator==(const ScreenPixels& other) const { return pixels_ == other.pixels_; }

  private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
};

// The client area of `window` as the screen shows it, once `shows` holds for it: Wine hands what
// was drawn on to the X screen while the thread looks at its messages, later on a busy machine.
// After ten seconds the last reading is given, for the caller's assertions to report.
template <typename Shows> ScreenPixels ClientOnceShown(HWND window, Shows shows) {
    const DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        ScreenPixels pixels = ScreenPixels::OfClient(window);
        if (shows(pixels) || GetTickCount() - start > 10000) {
            return pixels;
        }
        Sleep(20);
    }
}

inline uint32_t SystemColorRgb(int index) {
    const COLORREF color = GetSysColor(index);
    // A COLORREF keeps red in its lowest byte: 0x332211 becomes 0x112233 here, the order
    // ScreenPixels uses.
    return (uint32_t{GetRValue(color)} << 16) | (uint32_t{GetGValue(color)} << 8) |
           GetBValue(color);
}

// Watches this process for message boxes from a thread of its own, notes the first one and
// presses its OK button.
class MessageBoxCatcher {
  public:
    struct Box {
        std::wstring Title;
        std::wstring Text;
        bool HasIcon = false;
        bool HasOnlyOk = false;
    };

    MessageBoxCatcher() {
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // Started last, since Run waits on the event from its first step.
        thread_ = CreateThread(nullptr, 0, &MessageBoxCatcher::Run, this, 0, nullptr);
    }
    ~MessageBoxCatcher() {
        SetEvent(stop_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        CloseHandle(stop_);
    }
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    // Call only after the code that showed the box has returned.
    const std::vector<Box>& Boxes() const { return boxes_; }

  private:
    static BOOL CALLBACK Find(HWND window, LPARAM context) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (process == GetCurrentProcessId() && std::wstring(className) == L"#32770" &&
            IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(context) = window;
            // Stops the enumeration at the first match; Run handles one box per pass.
            return FALSE;
        }
        return TRUE;
    }

    static std::wstring TextOf(HWND window) {
        wchar_t text[512] = {};
        GetWindowTextW(window, text, 512);
        return text;
    }

    static bool Visible(HWND box, int id) {
        HWND item = GetDlgItem(box, id);
        return item != nullptr && IsWindowVisible(item);
    }

    static DWORD WINAPI Run(void* context) {
        auto* self = static_cast<MessageBoxCatcher*>(context);
        // The wait is also the pause between polls: a timeout after 20 ms means look again, a set
        // event ends the loop.
        while (WaitForSingleObject(self->stop_, 20) == WAIT_TIMEOUT) {
            HWND box = nullptr;
            EnumWindows(&MessageBoxCatcher::Find, reinterpret_cast<LPARAM>(&box));
            if (box == nullptr) {
                continue;
            }
            Box seen;
            seen.Title = TextOf(box);
            seen.Text = TextOf(GetDlgItem(box, 0xFFFF));
            seen.HasIcon = Visible(box, 0x0440);
            seen.HasOnlyOk = Visible(box, IDOK) && !Visible(box, IDCANCEL) &&
                             !Visible(box, IDYES) && !Visible(box, IDNO);
            self->boxes_.push_back(seen);
            // Posted, so this thread does not block while the box handles the click.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            // Wait until it has gone, so that it is not counted twice.
            for (int i = 0; i < 250 && IsWindow(box) && IsWindowVisible(box); ++i) {
                // Gives up after about 5 seconds; a box still there then would be noted again.
                Sleep(20);
            }
        }
        return 0;
    }

    HANDLE stop_;
    HANDLE thread_;
    std::vector<Box> boxes_;
};

// Counts every DirectDraw call of the drawing layer and makes chosen ones fail. Single-threaded
// tests only.
class DirectDrawSpy {
  public:
    struct Fault {
        DirectDrawCall Call;
        SurfaceRole Role;
        HRESULT Result;
        int Times; // -1: every time
    };

    DirectDrawSpy() {
        Counts() = {};
        Faults().clear();
        previous_ = SetDirectDrawFaultHook(&DirectDrawSpy::Hook);
    }
    ~DirectDrawSpy() {
        SetDirectDrawFaultHook(previous_);
        Faults().clear();
    }
    DirectDrawSpy(const DirectDrawSpy&) = delete;
    DirectDrawSpy& operator=(const DirectDrawSpy&) = delete;

    void Fail(DirectDrawCall call, SurfaceRole role, HRESULT result, int times = -1) {
        Faults().push_back({call, role, result, times});
    }
    void ClearFaults() { Faults().clear(); }
    // The default counts the calls made with no role, not the sum over the roles.
    int Count(DirectDrawCall call, SurfaceRole role = SurfaceRole::None) const {
        return Counts()[Index(call, role)];
    }

  private:
    static constexpr size_t RoleCount = 4;
    static size_t Index(DirectDrawCall call, SurfaceRole role) {
        // Call 2 with role 1 lands in slot 9. The 64 slots hold calls 0 to 15 with roles 0 to 3; a
        // further call or role needs larger sizes here.
        return static_cast<size_t>(call) * RoleCount + static_cast<size_t>(role);
    }
    static std::array<int, 64>& Counts() {
        static std::array<int, 64> counts;
        return counts;
    }
    static std::vector<Fault>& Faults() {
        static std::vector<Fault> faults;
        return faults;
    }
    static HRESULT Hook(DirectDrawCall call, SurfaceRole role) {
        // Counted before a fault is looked up, so failed calls are included.
        ++Counts()[Index(call, role)];
        for (Fault& fault : Faults()) {
            // The first entry that matches and is not used up decides. With Times 2 the call fails
            // twice; the entry is then at 0 and is passed over for later entries or DD_OK.
            if (fault.Call == call && fault.Role == role && fault.Times != 0) {
                if (fault.Times > 0) {
                    --fault.Times;
                }
                return fault.Result;
            }
        }
        return DD_OK;
    }

    DirectDrawFaultHook previous_;
};

// Every wrapper of a DirectDraw object that is alive now.
inline int LiveDirectDrawObjects() {
    return TDirectDraw::LiveCount() + TDirectDrawSurface::LiveCount() +
           TDirectDrawClipper::LiveCount() + TDirectDrawPalette::LiveCount();
}
