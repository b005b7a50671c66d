// The driver's record of a window or a memory DC, shared by every context that draws there.
#pragma once

#include <windows.h>

#include "icd/icd.h"

namespace kestrel {

inline constexpr uint32_t DRAWABLE_FLAGS =
    DEVICE_FULL_SCREEN | DEVICE_SCREEN_SAVER | DEVICE_UNFOCUSED | DEVICE_UNSUPPORTED_MODE;

struct DisplayMode {
    int width, height, bits;

    bool operator==(const DisplayMode&) const = default;
};

struct Drawable {
    Drawable* next;
    HDC dc;
    HWND window;  // null for a memory DC, and once the window is destroyed
    WNDPROC savedWindowProc;
    int pixelFormat;
    int referenceCount;  // contexts bound to it
    uint32_t flags;

    // As last read from the window system; the core's size is that of the buffers.
    int width, height;
    DisplayMode mode;
    // Raised by every change that a context has to follow: place, size, visible region, surfaces.
    uint32_t serial;
    uint32_t clipSerial;  // the serial at which the clip list was stored
    int clipCapacity;
    uint32_t buffersToRecreate;

    Box bounds;
    bool boundsSet;
    void (*release)(DrawableCore&);
    void (*hook)(DrawableCore&);

    Visual visual;
    DrawableCore core;
};

// The list of drawables; all under the driver mutex. A window has one drawable for all its DCs.
Drawable* FindDrawable(HDC dc, HWND window);
Drawable* FindOrCreateDrawable(HDC dc, HWND window, const Visual& visual, int pixelFormat);
void ReleaseDrawable(Drawable& drawable);
void DestroyWindowDrawables(HWND window);

// Nobody tells the driver that a memory DC is gone, or a window that it did not subclass. This
// frees the drawables of those that are, and that of `abandoned` if no context remembers that DC.
void FreeUnusedDrawables(HDC abandoned = nullptr);

// Re-reads the window's place and size, or the memory DC's bitmap.
void RefreshClientRect(Drawable& drawable);

// Has the handle's context, which is current on this thread, follow its drawable.
void ResizeDrawable(ContextHandle& handle);

// Re-reads a window's visible region.
void ReadClipList(DrawableCore& core);

// `rect` in drawable coordinates. It is not cut to the drawable, only kept far from overflow.
Box DrawableBox(const DrawableCore& core, const WindowRect& rect);

inline Box WholeDrawable(const DrawableCore& core) { return {0, 0, core.width, core.height}; }

void AddSwapHintRect(GLContext& ctx, DrawableCore& core, int x, int y, int width, int height);

void SubclassWindow(Drawable& drawable);
bool IsScreenSaverWindow(HWND window);
bool ProbeScreenSaverDesktop();

}  // namespace kestrel
