#pragma once

// TPlugDialog, the fountain window, and the rules of its size from the system's font.

#include "drawing/win32/DXDraw.h"
#include "drawing/win32/DXImageList.h"
#include "fountain/FountainCanvas.h"

#include <windows.h>

#include <memory>

// The fountain window: an unowned tool window whose client area is the drawing control.
class TPlugDialog {
  public:
    static TPlugDialog* Create(); // hidden; nullptr if the window cannot be made
    void Show();                  // the first show creates the drawing objects
    void Close();                 // hides the window
    ~TPlugDialog();               // destroys the window and every drawing object
    FountainCanvas& Canvas();     // the drawing surface: draw, present, clear

    HWND Handle() const { return window_; }
    TDXDraw& DrawControl() { return *DXDraw1; }
    TDXImageList& ImageList() { return *DXImageList1; }

  private:
    class DrawingCanvas : public FountainCanvas {
      public:
        explicit DrawingCanvas(TPlugDialog& dialog) : dialog_(dialog) {}
        void DrawPasses(std::span<const AdditivePass> passes) override;
        void DrawParticles(std::span<const ParticlePasses> particles) override;
        void Present() override;
        void Clear() override;

      private:
        TPlugDialog& dialog_;
    };

    TPlugDialog() = default;
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM w, LPARAM l);
    void InitializeDrawing();

    HWND window_ = nullptr;
    std::unique_ptr<TDXDraw> DXDraw1;
    std::unique_ptr<TDXImageList> DXImageList1;
    bool shown_ = false;
    DrawingCanvas canvas_{*this};
};

void UnregisterPlugDialogClass();

// The height of "0" in the window's font ("MS Sans Serif", height -11 at 96 pixels per inch) as
// the system draws it now.
int SystemTextHeight();

// The text height that scales the window, from the measured height of "0", the face the system
// actually selected and the screen's pixels per inch: the measured height where the face is the
// window's font, the font's own 13 at 96 pixels per inch, in proportion, where another face stands
// in for it.
int WindowFontTextHeight(int measuredHeight, const wchar_t* face, int pixelsPerInch);

// The client size for the system's text height of the window's font: 400 by 300 at the design's
// 13, in proportion otherwise.
SIZE PlugDialogClientSize(int textHeight);

// The error box's text: a full stop is added when the last character sorts after '.'.
std::wstring ErrorBoxText(const std::string& text);
