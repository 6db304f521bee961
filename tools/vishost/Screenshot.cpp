// SaveWindowScreenshot: a window's picture as a PNG file.

#include "tools/vishost/Screenshot.h"

#include "tools/common/Png.h"

#include <cstdio>
#include <vector>

// Copies the pixels from the screen and not from the window itself, so whatever covers the window
// appears in the picture. The GDI objects are released before the capture's result is checked, so
// that success and failure share one clean-up.
bool SaveWindowScreenshot(HWND window, const std::wstring& path, std::string& error) {
    RECT rect;
    if (!GetWindowRect(window, &rect)) {
        error = "the plug-in's window is gone";
        return false;
    }
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) {
        error = "the plug-in's window has no area";
        return false;
    }
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    // With 4 bytes per pixel the rows need no padding, so the loop below can index the picture as
    // one run of pixels.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The bitmap owns the memory at bits, which must be read before DeleteObject.
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = bitmap != nullptr;
    if (ok) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != 0;
        // GDI may batch its drawing; the flush makes sure the copy is done before the pixels are
        // read directly.
        GdiFlush();
        // A bitmap cannot be deleted while it is selected into a device context.
        SelectObject(memory, old);
    }
    std::vector<unsigned char> rgb;
    if (ok) {
        const auto* pixels = static_cast<const unsigned char*>(bits);
        rgb.resize(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            // The bitmap stores blue, green, red and an unused byte; the PNG takes red first.
            rgb[3 * i] = pixels[4 * i + 2];
            rgb[3 * i + 1] = pixels[4 * i + 1];
            rgb[3 * i + 2] = pixels[4 * i];
        }
    }
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!ok) {
        error = "cannot capture the screen";
        return false;
    }
    const std::vector<uint8_t> png = EncodePng(width, height, rgb.data());
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) {
        error = "cannot write the screenshot file";
        return false;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Closing writes out what is still buffered and so can fail too. It comes first in the
    // condition so that the file is closed even after a short write.
    ok = std::fclose(file) == 0 && written;
    if (!ok) {
        error = "cannot write the screenshot file";
    }
    return ok;
}
