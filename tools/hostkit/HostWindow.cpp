// The host's hidden main window, the plug-in's hwndParent.

#include "tools/hostkit/HostWindow.h"

namespace {

// Makes a window whose messages get default handling; without WS_VISIBLE it starts hidden.
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

} // namespace

HWND CreateHostWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"vishost";
    // On a later call the class already exists and this fails, which does not stop the window's
    // creation.
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, L"vishost", L"vishost", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                           nullptr, windowClass.hInstance, nullptr);
}
