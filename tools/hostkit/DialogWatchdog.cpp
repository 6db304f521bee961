// The dialog watchdog: a thread that prints and presses every message box this process opens.

#include "tools/hostkit/DialogWatchdog.h"
#include "tools/hostkit/Utf8.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>

namespace {

// A background thread looks through the top-level windows, pausing 20 ms between passes, and
// answers the visible dialogs of this process. VisitWindow gathers text and icon through
// ReadChild, prints them, notes the handle in Answered and posts the OK click. Running is atomic
// because the starting and stopping code shares it with the thread; Answered is used by the watch
// thread alone.
std::atomic<bool> Running{false};
HANDLE Thread = nullptr;
std::set<HWND> Answered;

std::wstring WindowText(HWND window) {
    wchar_t buffer[4096];
    const int length = GetWindowTextW(window, buffer, 4096);
    return std::wstring(buffer, length > 0 ? length : 0);
}

struct BoxContents {
    std::wstring Text;
    bool Icon = false;
};

BOOL CALLBACK ReadChild(HWND child, LPARAM param) {
    auto* contents = reinterpret_cast<BoxContents*>(param);
    wchar_t className[64];
    GetClassNameW(child, className, 64);
    if (lstrcmpiW(className, L"Static") != 0) {
        return TRUE;
    }
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    // Icons are static controls too, told apart by their style type.
    if ((style & SS_TYPEMASK) == SS_ICON) {
        if ((style & WS_VISIBLE) && SendMessageW(child, STM_GETICON, 0, 0) != 0) {
            contents->Icon = true;
        }
    } else if (contents->Text.empty()) {
        // The first static control with text wins.
        contents->Text = WindowText(child);
    }
    return TRUE;
}

std::string Escape(const std::wstring& text) {
    std::string out;
    // Going byte by byte is fine in UTF-8: bytes of multi-byte characters are 0x80 or above and
    // cannot match these ASCII cases.
    for (char c : Utf8(text)) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

BOOL CALLBACK VisitWindow(HWND window, LPARAM) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window)) {
        return TRUE;
    }
    wchar_t className[64];
    GetClassNameW(window, className, 64);
    // #32770 is the system's window class for dialogs, message boxes included.
    if (lstrcmpW(className, L"#32770") != 0 || Answered.count(window) != 0) {
        return TRUE;
    }
    BoxContents contents;
    EnumChildWindows(window, ReadChild, reinterpret_cast<LPARAM>(&contents));
    std::printf("dialog: title=\"%s\" text=\"%s\" icon=%s\n", Escape(WindowText(window)).c_str(),
                Escape(contents.Text).c_str(), contents.Icon ? "yes" : "no");
    std::fflush(stdout);
    // The click is only queued, so the box may still be open on the next pass; this entry stops a
    // second line and click.
    Answered.insert(window);
    HWND ok = GetDlgItem(window, IDOK);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
    return TRUE;
}

DWORD WINAPI Watch(LPVOID) {
    while (Running.load()) {
        // Forget boxes that are gone, so a new box that reuses a handle is answered too.
        for (auto it = Answered.begin(); it != Answered.end();) {
            it = IsWindow(*it) ? std::next(it) : Answered.erase(it);
        }
        EnumWindows(VisitWindow, 0);
        Sleep(20);
    }
    return 0;
}

} // namespace

void StartDialogWatchdog() {
    Running = true;
    Thread = CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr);
}

void StopDialogWatchdog() {
    if (Thread != nullptr) {
        // Cleared before the wait, or the thread would never end.
        Running = false;
        WaitForSingleObject(Thread, INFINITE);
        CloseHandle(Thread);
        Thread = nullptr;
    }
}
