// A drawable's buffers: as the window system keeps them, and as one context sees them.
//
// Drawable coordinates count rows in storage order: from the top on a top-down drawable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/os_interface.h"
#include "core/vectors.h"

struct IDirectDrawSurface;

namespace kestrel {

struct DirectDrawLink;
struct Drawable;

// Masks of buffers: to lock, validated, tiled.
enum : uint32_t {
    BUFFER_FRONT = 0x01,
    BUFFER_BACK = 0x04,
    BUFFER_ACCUM = 0x10,
    BUFFER_DEPTH = 0x20,
    BUFFER_STENCIL = 0x40,
    BUFFER_VISIBILITY = 0x80,
};

// Where a buffer came to lie. Only tiled video memory can be drawn by the chip.
enum class Storage : uint32_t { NONE = 0, TILED = 1, PLAIN = 0x10 };

// The chip's tiles, in which the primary, back and depth surfaces are laid out.
inline constexpr int TILE_ROW_BYTES = 128;
inline constexpr int TILE_ROWS = 16;
// The CPU sees such a surface through a linear window, whose rows are this long.
inline constexpr int LINEAR_WINDOW_PIXELS = 2048;

struct DrawableBuffer {
    DrawableCore* core;
    uint32_t kind;  // its BUFFER_ bit
    int width;
    int height;
    int bits;
    // Pixel (0, 0) of the window in the primary surface and in plain memory; the surface's own
    // first pixel in a tiled off-screen surface. A surface's is valid once `lock` has succeeded.
    uint8_t* base;
    size_t size;
    int bytesPerPixel;
    int pitch;  // bytes; for a tiled surface, its pitch in video memory
    IDirectDrawSurface* surface;
    void* block;
    int lockCount;

    Storage (*resize)(DrawableBuffer&, int width, int height);
    bool (*lock)(DrawableBuffer&);  // nests; fails for a buffer without storage
    void (*unlock)(DrawableBuffer&);
    // Writes an element value into the part of `box` that lies in the drawable (and, on screen, is
    // visible), after whatever was submitted to the chip. Called with no lock held.
    void (*fillRect)(DrawableBuffer&, const Box& box, uint32_t value);
    void (*release)(DrawableBuffer&);
    void (*restore)(DrawableBuffer&);
    void* privateBlock;
    void (*reinit)(DrawableBuffer&, int bits);
    void (*fallbackInit)(DrawableBuffer&, int bits);
};

// How depth values are stored. It stays with the drawable, so that all its contexts agree.
struct DepthEncoding {
    uint32_t writeMaskWord;
    uint32_t maxDepth;
    uint32_t depthOffset;
    int32_t depthShift;
    uint32_t valueMask;
};

// Top-down drawable coordinates; the display driver sees only the count and the bounds.
struct SwapHints {
    Box* rects;
    int capacity;
    int count;
    Box bounds;
};

// Contexts on several threads may share one. A window's is changed only under a DrawableLock, and
// so may be read under either the driver mutex or the hardware lock.
struct DrawableCore {
    Visual* visual;
    int screenX, screenY;  // of the client area; negative when it hangs over the screen's edge
    int width, height;
    bool topDown;

    DrawableBuffer front, back, accum, depth, stencil, visibility;
    uint32_t surfaceSerial;       // raised whenever one of them gives up a surface
    DepthEncoding depthEncoding;  // all zero until a context first attaches

    // The visible part of the window. `clipped` is false when that is the whole of it; when true,
    // `visibility` holds the same region, and pixels outside it must not even be read.
    bool clipped;
    int clipRectCount;
    Box* clipRects;

    void* (*alloc)(size_t bytes);
    void* (*allocArray)(size_t count, size_t size);
    void* (*realloc)(void* block, size_t bytes);
    void (*free)(void* block);
    void (*addSwapHintRect)(GLContext&, DrawableCore&, int x, int y, int width, int height);
    void (*setBounds)(DrawableCore&, int x, int y, int width, int height);
    // Re-reads the window's place, size and visible region. Any change clears the context's
    // validated buffers and leaves a validation pending. No buffer may be locked.
    void (*checkMoved)(GLContext&, DrawableCore&);
    void (*resetBuffers)(DrawableCore&);

    Drawable* drawable;
    DirectDrawLink* link;
    int primaryPitch;  // bytes between the primary surface's rows as the CPU sees them
    // Where pixel (0, 0) lies in the tiled back and depth surfaces: the window's place inside its
    // screen tile, or 0 where the screen coordinate is negative.
    int originX, originY;
    SwapHints swapHints;

    // For a pixel inside a clipped drawable.
    bool isVisible(int x, int y) const {
        return visibility.base && (visibility.base[y * visibility.pitch + x / 8] << x % 8 & 0x80);
    }
};

// The address fields are meaningful to the CPU only between lockSurfaces and unlockSurfaces.
struct ContextBuffer {
    GLContext* ctx;
    int width;
    int height;
    int bits;
    uint8_t* base;
    int bytesPerPixel;
    int log2BytesPerPixel;
    int pitchInPixels;
    int pitch;
    int originX, originY;  // of the drawable inside the surface at `base`

    void (*attach)(ContextBuffer&, DrawableBuffer&, GLContext&);
    void (*detach)(ContextBuffer&);
    Storage (*allocate)(ContextBuffer&, int width, int height);
    void (*free)(ContextBuffer&);
    DrawableBuffer* drawableBuffer;

    template <class Element>
    Element* address(int x, int y) const {
        return reinterpret_cast<Element*>(base + (y + originY) * pitch) + (x + originX);
    }
};

// The base slots of a ContextBuffer, and the procedures in them.
void InitContextBuffer(ContextBuffer& buffer, GLContext& ctx);
void AttachContextBuffer(ContextBuffer& buffer, DrawableBuffer& source, GLContext& ctx);
void DetachContextBuffer(ContextBuffer& buffer);
Storage AllocateContextBuffer(ContextBuffer& buffer, int width, int height);

// Takes size, address and pitch from the attached buffer again, as is needed after locking it.
void RefreshContextBuffer(ContextBuffer& buffer);

}  // namespace kestrel
