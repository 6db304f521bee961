// TPlugDialog, the fountain window (the form PlugForm): its class, its size and its drawing.

#include "plugin/PlugForm.h"

#include "drawing/SpriteSheet.h"
#include "plugin/HostName.h"

#include <algorithm>
#include <string>

namespace {

constexpr const wchar_t* ClassName = L"TPlugDialog";
constexpr const wchar_t* Caption = L"zIb's gLoWmoTE aka the Particle Fountain";
constexpr DWORD Style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD ExStyle = WS_EX_TOOLWINDOW;

// Where the window was designed; never seen, since the first show centres it.
constexpr int DesignLeft = 447;
constexpr int DesignTop = 229;

// The design metrics of the window's font ("MS Sans Serif", height -11).
constexpr int DesignPixelsPerInch = 96;
constexpr int DesignTextHeight = 13;
constexpr int DesignFontHeight = -11;
constexpr const wchar_t* WindowFontFace = L"MS Sans Serif";
constexpr int DesignClientWidth = 400;
constexpr int DesignClientHeight = 300;

bool ClassRegistered = false;

bool RegisterDialogClass(WNDPROC procedure) {
    if (ClassRegistered) {
        return true;
    }
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = CodeModuleInstance();
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_ACTIVEBORDER + 1);
    windowClass.lpszClassName = ClassName;
    ClassRegistered =
        RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return ClassRegistered;
}

} // namespace

int WindowFontTextHeight(int measuredHeight, const wchar_t* face, int pixelsPerInch) {
    // Where the system lacks the font and draws another face in its place (Wine on a desktop
    // with other sans-serif fonts), that face's height says nothing about the design: take what
    // the font itself gives at this resolution, so only a real resolution change scales.
    if (face != nullptr && lstrcmpiW(face, WindowFontFace) != 0 && pixelsPerInch > 0) {
        return MulDiv(DesignTextHeight, pixelsPerInch, DesignPixelsPerInch);
    }
    return measuredHeight > 0 ? measuredHeight : DesignTextHeight;
}

int SystemTextHeight() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return DesignTextHeight;
    }
    const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    HFONT font = CreateFontW(MulDiv(DesignFontHeight, pixelsPerInch, DesignPixelsPerInch), 0, 0, 0,
                             FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             WindowFontFace);
    int height = DesignTextHeight;
    if (font != nullptr) {
        HGDIOBJ previous = SelectObject(screen, font);
        SIZE size = {};
        wchar_t face[LF_FACESIZE] = {};
        const bool named = GetTextFaceW(screen, LF_FACESIZE, face) > 0;
        if (GetTextExtentPoint32W(screen, L"0", 1, &size)) {
            height = WindowFontTextHeight(size.cy, named ? face : nullptr, pixelsPerInch);
        }
        SelectObject(screen, previous);
        DeleteObject(font);
    }
    ReleaseDC(nullptr, screen);
    return height;
}

SIZE PlugDialogClientSize(int textHeight) {
    if (textHeight <= 0 || textHeight == DesignTextHeight) {
        return SIZE{DesignClientWidth, DesignClientHeight};
    }
    return SIZE{MulDiv(DesignClientWidth, textHeight, DesignTextHeight),
                MulDiv(DesignClientHeight, textHeight, DesignTextHeight)};
}

std::wstring ErrorBoxText(const std::string& text) {
    std::wstring wide(text.begin(), text.end());
    if (!wide.empty() && wide.back() > L'.') {
        wide += L'.';
    }
    return wide;
}

TPlugDialog* TPlugDialog::Create() {
    try {
        if (!RegisterDialogClass(WindowProc)) {
            return nullptr;
        }
        std::unique_ptr<TPlugDialog> dialog(new TPlugDialog());
        const SIZE client = PlugDialogClientSize(SystemTextHeight());
        RECT frame = {0, 0, client.cx, client.cy};
        AdjustWindowRectEx(&frame, Style, FALSE, ExStyle);
        // No owner: the window stands on its own beside the host's.
        HWND window = CreateWindowExW(ExStyle, ClassName, Caption, Style, DesignLeft, DesignTop,
                                      frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                      nullptr, CodeModuleInstance(), dialog.get());
        if (window == nullptr) {
            return nullptr;
        }
        const RECT bounds = {0, 0, client.cx, client.cy};
        dialog->DXDraw1 = TDXDraw::Create(window, bounds);
        if (dialog->DXDraw1 == nullptr) {
            return nullptr; // the dialog's destructor destroys the window
        }
        dialog->DXImageList1 = std::make_unique<TDXImageList>(*dialog->DXDraw1);
        auto particle = std::make_unique<TPictureCollectionItem>();
        SetUpParticleItem(*particle);
        dialog->DXImageList1->Add(std::move(particle));
        return dialog.release();
    } catch (...) {
        return nullptr;
    }
}

TPlugDialog::~TPlugDialog() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
    // The drawing objects went with the window's handle; the control tells the list it goes.
    DXDraw1.reset();
    DXImageList1.reset();
}

void TPlugDialog::Show() {
    if (window_ == nullptr) {
        return;
    }
    if (!shown_) {
        shown_ = true;
        RECT frame = {};
        GetWindowRect(window_, &frame);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        const int left = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
        const int top = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
        SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(window_, SW_SHOWNORMAL);
    BringWindowToTop(window_);
    SetForegroundWindow(window_);
}

void TPlugDialog::Close() {
    if (window_ != nullptr) {
        ShowWindow(window_, SW_HIDE);
    }
}

FountainCanvas& TPlugDialog::Canvas() {
    return canvas_;
}

void TPlugDialog::InitializeDrawing() {
    if (DXDraw1 == nullptr || DXDraw1->InitializeAttempted()) {
        return;
    }
    std::optional<std::string> failure = DXDraw1->Initialize();
    if (failure) {
        const std::wstring text = ErrorBoxText(*failure);
        const std::wstring title = HostProgramName();
        MessageBoxW(window_, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
    }
}

LRESULT CALLBACK TPlugDialog::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
        auto* dialog = static_cast<TPlugDialog*>(create->lpCreateParams);
        dialog->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog));
    }
    auto* dialog = reinterpret_cast<TPlugDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (dialog == nullptr) {
        return DefWindowProcW(window, message, w, l);
    }
    try {
        return dialog->HandleMessage(window, message, w, l);
    } catch (...) {
        // Nothing may unwind through the system's window procedure.
        return 0;
    }
}

LRESULT TPlugDialog::HandleMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_WINDOWPOSCHANGED: {
        const LRESULT result = DefWindowProcW(window, message, w, l);
        const auto* position = reinterpret_cast<const WINDOWPOS*>(l);
        if ((position->flags & SWP_SHOWWINDOW) != 0) {
            InitializeDrawing();
        }
        return result;
    }
    case WM_CLOSE:
        // Closing only hides the window; Quit destroys it.
        ShowWindow(window, SW_HIDE);
        return 0;
    case WM_QUERYNEWPALETTE:
        if (DXDraw1 != nullptr) {
            return SendMessageW(DXDraw1->Handle(), WM_QUERYNEWPALETTE, w, l);
        }
        return 0;
    case WM_DESTROY:
        if (DXDraw1 != nullptr) {
            DXDraw1->Finalize();
        }
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window_ = nullptr;
        return DefWindowProcW(window, message, w, l);
    default:
        return DefWindowProcW(window, message, w, l);
    }
}

void TPlugDialog::DrawingCanvas::DrawPasses(std::span<const AdditivePass> passes) {
    if (dialog_.DXImageList1 == nullptr) {
        return;
    }
    try {
        dialog_.DXImageList1->DrawPasses(0, passes);
    } catch (...) {
        // A batch that fails is not drawn (or not all of it); the next frame still is.
    }
}

// On the host's thread, never on threads of its own as glowmote-render draws: a player's vis
// plug-in shares the machine with the player's own decoding and output, and starts no thread.
void TPlugDialog::DrawingCanvas::DrawParticles(std::span<const ParticlePasses> particles) {
    if (dialog_.DXImageList1 == nullptr) {
        return;
    }
    try {
        dialog_.DXImageList1->DrawParticles(0, particles);
    } catch (...) {
        // A batch that fails is not drawn (or not all of it); the next frame still is.
    }
}

void TPlugDialog::DrawingCanvas::Present() {
    try {
        if (dialog_.DXDraw1 != nullptr) {
            dialog_.DXDraw1->Present();
        }
    } catch (...) {
        // A frame that cannot be presented is simply not seen.
    }
}

void TPlugDialog::DrawingCanvas::Clear() {
    try {
        if (dialog_.DXDraw1 != nullptr) {
            dialog_.DXDraw1->Clear();
        }
    } catch (...) {
        // As with the present.
    }
}

void UnregisterPlugDialogClass() {
    if (ClassRegistered) {
        UnregisterClassW(ClassName, CodeModuleInstance());
        ClassRegistered = false;
    }
    UnregisterDXDrawClass();
}
