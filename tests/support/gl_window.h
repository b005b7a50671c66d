// Something to draw on, with a context that is current on the creating thread: a window, or a
// bitmap in a memory DC (where everything is drawn in software). A step that fails throws, failing
// the test.
//
//     test::GlWindow window({.depthBits = 16});
//     test::PixelOrtho(window);
//     glRecti(0, 0, 8, 8);
//     EXPECT_EQ(window.Read().Count(test::WHITE), 64);
#pragma once

#include <GL/gl.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "machine.h"
#include "support/extensions.h"
#include "support/image.h"

namespace test {

class GlTarget {
public:
    GlTarget(const GlTarget&) = delete;
    GlTarget& operator=(const GlTarget&) = delete;

    HDC Dc() const { return dc_; }
    HGLRC Context() const { return context_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    void MakeCurrent() const;
    // By glReadPixels; the context must be current. Without an alpha buffer, alpha is 255.
    Image Read() const { return Image::ReadPixels(0, 0, width_, height_); }
    Rgba ReadPixel(int x, int y) const { return Image::ReadPixels(x, y, 1, 1).At(0, 0); }

protected:
    GlTarget(int width, int height) : width_(width), height_(height) {}
    ~GlTarget() = default;

    void SetFormat(const PIXELFORMATDESCRIPTOR& wanted);
    void CreateContext();
    void DeleteContext();
    void FinishIfCurrent() const;

    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
    int width_;
    int height_;
};

struct WindowOptions {
    int width = 64;
    int height = 64;
    int x = 37;  // by default not at the corner of a tile
    int y = 21;
    bool doubleBuffer = false;
    int depthBits = 0;    // 0, 16 or 24
    int stencilBits = 0;  // 0 or 8
    int accumBits = 0;    // 0 or 64
    int alphaBits = 0;    // 0, or 8 on a 32-bit display
    int displayBits = 0;  // 16 or 32 changes the display mode while the window lives; 0 keeps it
    bool context = true;  // false stops after setting the pixel format
    const char* className = "Test";
    WNDPROC procedure = DefWindowProcA;  // of the class, when this window registers it
};

// Gives the display `bits` per pixel (unless 0) while any window that asked for a depth lives;
// when the last of them goes, the mode from before the first comes back.
class DisplayBitsChoice {
public:
    explicit DisplayBitsChoice(int bits);
    ~DisplayBitsChoice();
    DisplayBitsChoice(const DisplayBitsChoice&) = delete;
    DisplayBitsChoice& operator=(const DisplayBitsChoice&) = delete;

private:
    bool chosen_;
};

// The newest window lies on top and has the focus: give windows that live together places apart.
class GlWindow : public GlTarget {
public:
    explicit GlWindow(const WindowOptions& options = {});
    ~GlWindow();

    HWND Handle() const { return window_; }
    RECT ScreenRect() const;
    void Move(int x, int y) { Move(x, y, width_, height_); }
    void Move(int x, int y, int width, int height);
    void Swap() const;
    // What the screen shows at the window's place, after glFinish if the context is current.
    Image Screen() const;

private:
    DisplayBitsChoice displayBits_;
    HWND window_;
};

struct BitmapOptions {
    int width = 64;
    int height = 64;
    int colorBits = 32;       // 32, 16 (5:6:5) or 8 (colour index, with a grey ramp)
    bool colorIndex = false;  // with 16 or 32 bits too
    bool topDown = false;
    int depthBits = 0;
    int stencilBits = 0;
    int accumBits = 0;
    int alphaBits = 0;
    bool context = true;
};

class GlBitmap : public GlTarget {
public:
    explicit GlBitmap(const BitmapOptions& options = {});
    ~GlBitmap();

    // The stored value (or colour index) at GL's x and y, straight from the bitmap.
    uint32_t Raw(int x, int y) const;
    // The bitmap's own pixels, after glFinish if the context is current.
    Image Pixels() const;
    uint8_t* Bits() const { return bits_; }

private:
    int RowOf(int y) const { return height_ - 1 - y; }

    BitmapOptions options_;
    HBITMAP bitmap_;
    uint8_t* bits_;
};

// Another program's window over a rectangle of the screen, while it lives.
class CoverWindow {
public:
    explicit CoverWindow(const RECT& screenRect, COLORREF color = machine::COVER_COLOR)
        : handle_(machine::Cover(screenRect, color)) {}
    ~CoverWindow() { DestroyWindow(handle_); }
    CoverWindow(const CoverWindow&) = delete;
    CoverWindow& operator=(const CoverWindow&) = delete;

    HWND Handle() const { return handle_; }

private:
    HWND handle_;
};

// Sets the viewport and both matrices so that vertices are given in pixels. Eye z runs from 1
// (depth 0) to -1 (depth 1). Leaves the matrix mode at GL_MODELVIEW.
void PixelOrtho(int width, int height);
inline void PixelOrtho(const GlTarget& target) { PixelOrtho(target.Width(), target.Height()); }

inline void SetColor(Rgba color) { glColor4ub(color.r, color.g, color.b, color.a); }
void ClearTo(Rgba color, GLbitfield mask = GL_COLOR_BUFFER_BIT);

// The depth that a cleared 32-bit read of the depth buffer gives: nothing was drawn there.
inline constexpr uint32_t CLEARED_DEPTH = 0xFFFFFFFF;

// The colour and depth of the lower left size x size pixels, depths as GL_UNSIGNED_INT.
struct Buffers {
    Image color;
    std::vector<uint32_t> depth;
};
Buffers ReadBuffers(int size);

// The second pass of a check that two roads give the same fragments: clears the colour buffer to
// white, and while it lasts only a fragment at exactly the depth stored passes, turning its pixel
// black. A pixel that the first pass drew and that stays white was missed.
class EqualDepthPass {
public:
    EqualDepthPass();
    ~EqualDepthPass() { glPopAttrib(); }
    EqualDepthPass(const EqualDepthPass&) = delete;
    EqualDepthPass& operator=(const EqualDepthPass&) = delete;
};

}  // namespace test
