// Sets up windows and bitmaps the way an application would.
#include "support/gl_window.h"

#include <mutex>
#include <stdexcept>
#include <string>

namespace test {
namespace {

// Creates windows and memory bitmaps for GL to draw on, and reads back what was drawn. Both
// constructors get a DC, set its pixel format and only then create a context, since a context
// takes its format from the DC; the destructors delete the context before what it draws on. Failed
// system calls become exceptions here. Windows that ask for a colour depth share one locked count,
// which decides when the display mode is saved and restored.
void Require(bool succeeded, const char* call) {
    if (!succeeded) throw std::runtime_error(std::string(call) + " failed");
}

// A template because window and bitmap options are unrelated types with the same buffer fields.
// The zeroed pixel type means RGBA, which GlBitmap overrides for colour indices.
template <class Options>
PIXELFORMATDESCRIPTOR WantedFormat(const Options& options, DWORD flags) {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_SUPPORT_OPENGL | flags;
    format.cDepthBits = options.depthBits;
    format.cStencilBits = options.stencilBits;
    format.cAccumBits = options.accumBits;
    format.cAlphaBits = options.alphaBits;
    return format;
}

// BITMAPINFO itself has room for one colour, so this struct puts 256 entries behind the header for
// the masks or the palette.
HBITMAP CreateBitmap(HDC dc, const BitmapOptions& options, uint8_t** bits) {
    struct {
        BITMAPINFOHEADER header;
        DWORD colors[256];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = options.width;
    // A positive height stores the bottom row first, as GL counts rows; a negative one stores the
    // top row first.
    info.header.biHeight = options.topDown ? -options.height : options.height;
    info.header.biPlanes = 1;
    info.header.biBitCount = options.colorBits;
    if (options.colorBits == 16) {
        // With BI_BITFIELDS the first three colour entries are the red, green and blue masks, here
        // 5, 6 and 5 bits.
        info.header.biCompression = BI_BITFIELDS;
        info.colors[0] = 0xF800;
        info.colors[1] = 0x07E0;
        info.colors[2] = 0x001F;
    } else if (options.colorBits == 8) {
        for (unsigned i = 0; i < std::size(info.colors); ++i) info.colors[i] = RGB(i, i, i);
    }
    return CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                            reinterpret_cast<void**>(bits), nullptr, 0);
}

struct ChosenDisplayBits {
    std::mutex mutex;
    unsigned windows = 0;
    machine::DisplayMode before{};
};

ChosenDisplayBits& Chosen() {
    static ChosenDisplayBits chosen;
    return chosen;
}

}  // namespace

DisplayBitsChoice::DisplayBitsChoice(int bits) : chosen_(bits != 0) {
    if (!chosen_) return;
    std::lock_guard lock(Chosen().mutex);
    machine::DisplayMode mode = machine::CurrentDisplayMode();
    // Only the first window saves the mode. If one asks for 16 bits on a 32-bit display and a
    // second joins it, the saved mode is still the 32-bit one.
    if (Chosen().windows++ == 0) Chosen().before = mode;
    mode.bitsPerPixel = bits;
    machine::ChangeDisplayMode(mode);
}

DisplayBitsChoice::~DisplayBitsChoice() {
    if (!chosen_) return;
    std::lock_guard lock(Chosen().mutex);
    // Counts windows rather than tracking which came first, so they may go in any order.
    if (--Chosen().windows == 0) machine::ChangeDisplayMode(Chosen().before);
}

void GlTarget::SetFormat(const PIXELFORMATDESCRIPTOR& wanted) {
    Require(SetPixelFormat(dc_, ChoosePixelFormat(dc_, &wanted), &wanted), "SetPixelFormat");
}

void GlTarget::CreateContext() {
    context_ = wglCreateContext(dc_);
    Require(context_, "wglCreateContext");
    MakeCurrent();
}

void GlTarget::DeleteContext() {
    if (context_) wglDeleteContext(context_);
}

void GlTarget::MakeCurrent() const { Require(wglMakeCurrent(dc_, context_), "wglMakeCurrent"); }

void GlTarget::FinishIfCurrent() const {
    // glFinish acts on whichever context is current, so it is skipped when that one draws to
    // another target.
    if (wglGetCurrentDC() == dc_) glFinish();
}

GlWindow::GlWindow(const WindowOptions& options)
    : GlTarget(options.width, options.height), displayBits_(options.displayBits) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = options.procedure;
    windowClass.lpszClassName = options.className;
    // The result is not checked: a second window with the same class name finds it registered and
    // uses the first one's procedure. A class that is really missing makes CreateWindowExA fail.
    RegisterClassA(&windowClass);
    // A popup without a border has no frame, so the client area is exactly width_ by height_ and
    // ScreenRect covers just the drawing.
    window_ = CreateWindowExA(0, options.className, "", WS_POPUP | WS_VISIBLE, options.x, options.y,
                              width_, height_, nullptr, nullptr, nullptr, nullptr);
    Require(window_, "CreateWindowExA");
    dc_ = GetDC(window_);
    SetFormat(
        WantedFormat(options, PFD_DRAW_TO_WINDOW | (options.doubleBuffer ? PFD_DOUBLEBUFFER : 0)));
    if (options.context) CreateContext();
}

// displayBits_ is destroyed after this body, so the display mode changes back only once the window
// is gone.
GlWindow::~GlWindow() {
    DeleteContext();
    DestroyWindow(window_);
}

RECT GlWindow::ScreenRect() const {
    RECT rect{};
    GetWindowRect(window_, &rect);
    return rect;
}

void GlWindow::Move(int x, int y, int width, int height) {
    Require(MoveWindow(window_, x, y, width, height, TRUE), "MoveWindow");
    // Read and Screen must cover the new area, so the size is stored once the move has succeeded.
    width_ = width;
    height_ = height;
}

void GlWindow::Swap() const { Require(SwapBuffers(dc_), "SwapBuffers"); }

Image GlWindow::Screen() const {
    FinishIfCurrent();
    return Image::FromScreen(ScreenRect());
}

GlBitmap::GlBitmap(const BitmapOptions& options)
    : GlTarget(options.width, options.height), options_(options) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateBitmap(dc_, options, &bits_);
    // Selecting a null bitmap fails, so this also catches a failed CreateDIBSection. The bitmap
    // must be in the DC before the pixel format is set for it.
    Require(SelectObject(dc_, bitmap_), "CreateDIBSection");
    PIXELFORMATDESCRIPTOR wanted = WantedFormat(options, PFD_DRAW_TO_BITMAP);
    wanted.iPixelType =
        options.colorIndex || options.colorBits == 8 ? PFD_TYPE_COLORINDEX : PFD_TYPE_RGBA;
    SetFormat(wanted);
    if (options.context) CreateContext();
}

GlBitmap::~GlBitmap() {
    DeleteContext();
    // A bitmap cannot be deleted while a DC holds it, so the DC goes first.
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

uint32_t GlBitmap::Raw(int x, int y) const {
    const int bytes = options_.colorBits / 8;
    // Bitmap rows are padded to 4 bytes: 5 pixels of 16 bits take 10 bytes, and (10 + 3) / 4 * 4
    // gives 12.
    const int pitch = (width_ * bytes + 3) / 4 * 4;
    uint32_t value = 0;
    memcpy(&value, bits_ + (options_.topDown ? RowOf(y) : y) * pitch + x * bytes, bytes);
    return value;
}

Image GlBitmap::Pixels() const {
    FinishIfCurrent();
    const bool hasAlpha = options_.alphaBits && options_.colorBits == 32;
    Image image(width_, height_);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            // GetPixel counts rows from the top however the bitmap is stored, so y is flipped here
            // every time, unlike in Raw. It returns no alpha, which therefore comes from the top
            // byte of the raw value.
            const COLORREF color = GetPixel(dc_, x, RowOf(y));
            image.At(x, y) = {GetRValue(color), GetGValue(color), GetBValue(color)};
            if (hasAlpha) image.At(x, y).a = Raw(x, y) >> 24;
        }
    }
    return image;
}

void PixelOrtho(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void ClearTo(Rgba color, GLbitfield mask) {
    glClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    glClear(mask);
}

Buffers ReadBuffers(int size) {
    // Rows come bottom first, so the depth at (x, y) is at index y * size + x.
    Buffers read{Image::ReadPixels(0, 0, size, size), std::vector<uint32_t>(size * size)};
    glReadPixels(0, 0, size, size, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, read.depth.data());
    return read;
}

EqualDepthPass::EqualDepthPass() {
    // Saves all attributes first, so that the destructor's pop also restores the clear colour that
    // ClearTo changes.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    ClearTo(WHITE);
    glDepthFunc(GL_EQUAL);
    // Keeps the first pass's depths intact, so overlapping fragments are all compared with the
    // same values.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Zero factors for source and destination give black whatever colour the fragment has.
    glBlendFunc(GL_ZERO, GL_ZERO);
}

}  // namespace test
