// Buffers in DirectDraw surfaces: a window's part of the primary, and its off-screen surfaces.
#include "chip/chip.h"
#include "icd/direct_draw.h"
#include "icd/drawable_buffers.h"

namespace kestrel {
namespace {

constexpr int LOCK_ATTEMPTS = 5;

// What the chip's coordinates, its surface descriptors and the linear windows can span.
constexpr int MAX_SURFACE_SIZE = 2048;
constexpr int MAX_SURFACE_PITCH = 63 * TILE_ROW_BYTES;

// The widest tile, of 16-bit pixels. A depth surface allows for it whatever its own pixel size,
// because its origin is that of the colour buffer.
constexpr int WIDEST_TILE = TILE_ROW_BYTES / 2;

bool InUnsupportedMode(const DrawableBuffer& buffer) {
    return buffer.core->drawable->flags & DEVICE_UNSUPPORTED_MODE;
}

bool InVideoMemory(const DrawableBuffer& buffer) {
    return deviceProcs.videoMemoryBuffers & buffer.kind;
}

// The chip has no way to address stencil values, so they stay linear even in video memory.
bool IsTiled(const DrawableBuffer& buffer) {
    return buffer.kind != BUFFER_STENCIL && InVideoMemory(buffer);
}

// For a window that hangs over the screen, this lies outside the surface.
uint8_t* WindowAddress(const DrawableBuffer& front, const void* primary) {
    const DrawableCore& core = *front.core;
    const intptr_t offset = core.screenY * core.primaryPitch + core.screenX * front.bytesPerPixel;
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(primary) + offset);
}

HRESULT LockOnce(DrawableBuffer& buffer, IDirectDrawSurface& surface) {
    auto description = SizedRecord<DDSURFACEDESC>();
    const HRESULT result = surface.Lock(nullptr, &description, DDLOCK_WAIT, nullptr);
    if (FAILED(result)) return result;
    buffer.base = buffer.kind == BUFFER_FRONT ? WindowAddress(buffer, description.lpSurface)
                                              : static_cast<uint8_t*>(description.lpSurface);
    if (buffer.kind != BUFFER_FRONT && !IsTiled(buffer)) buffer.pitch = description.lPitch;
    return result;
}

bool LockSurface(DrawableBuffer& buffer) {
    if (!surfacesUsable) return false;
    if (buffer.lockCount > 0) return ++buffer.lockCount;
    Drawable& drawable = *buffer.core->drawable;
    for (int attempt = 0; attempt < LOCK_ATTEMPTS && surfacesUsable; attempt++) {
        // Recovery may have turned the buffer into another kind.
        if (buffer.lock != LockSurface) return buffer.lock(buffer);
        IDirectDrawSurface* surface = BufferSurface(buffer);
        if (!surface) return false;
        const HRESULT result = LockOnce(buffer, *surface);
        if (SUCCEEDED(result)) return ++buffer.lockCount;
        if (result == DDERR_SURFACELOST) {
            const HardwareLockPause pause(*CurrentContext());
            PrepareDrawable(drawable);
        } else if (drawable.flags & DEVICE_SCREEN_SAVER) {
            break;
        }
    }
    surfacesUsable = false;
    return false;
}

void UnlockSurface(DrawableBuffer& buffer) {
    if (buffer.lockCount > 0 && --buffer.lockCount == 0) BufferSurface(buffer)->Unlock(nullptr);
}

void FillSurface(DrawableBuffer& buffer, const Box& box, uint32_t value) {
    auto effects = SizedRecord<DDBLTFX>();
    effects.dwFillColor = value;
    BlitToBuffer(buffer, Intersect(box, BackedBox(buffer)), nullptr, nullptr,
                 DDBLT_COLORFILL | DDBLT_ASYNC, &effects);
}

// The front buffer only borrows its surface, and so has nothing to release but its lock.
void ReleaseSurface(DrawableBuffer& buffer) {
    while (buffer.lockCount > 0) UnlockSurface(buffer);
    ReleaseInterface(buffer.surface);
    buffer.core->surfaceSerial++;
    buffer.base = nullptr;
    buffer.size = 0;
}

// A surface that cannot be restored is made anew by the resize that follows.
void RestoreLostSurface(DrawableBuffer& buffer) {
    if (buffer.kind == BUFFER_FRONT) {
        while (buffer.lockCount > 0) UnlockSurface(buffer);
        LockPrimaryAddress(*buffer.core->drawable);
    } else if (buffer.surface && buffer.surface->IsLost() != DD_OK) {
        if (FAILED(buffer.surface->Restore())) ReleaseSurface(buffer);
    }
}

Storage ResizeFront(DrawableBuffer& buffer, int, int) {
    DrawableCore& core = *buffer.core;
    buffer.width = core.width;
    buffer.height = core.height;
    buffer.pitch = RoundUp(core.drawable->mode.width * buffer.bytesPerPixel, TILE_ROW_BYTES);
    buffer.base = nullptr;
    if (InUnsupportedMode(buffer) || !LockPrimaryAddress(*core.drawable)) return Storage::NONE;
    buffer.base = WindowAddress(buffer, GetPrimaryAddress());
    return Storage::TILED;
}

bool CreateDrawableSurface(DrawableBuffer& buffer, int width, int height) {
    // DirectDraw refuses while another program's screen saver is in front; plain memory serves.
    const HWND foreground = GetForegroundWindow();
    if (foreground != buffer.core->drawable->window && IsScreenSaverWindow(foreground))
        return false;
    const int pitch = width * buffer.bytesPerPixel;
    if (width > MAX_SURFACE_SIZE || height > MAX_SURFACE_SIZE || pitch > MAX_SURFACE_PITCH)
        return false;

    IDirectDraw& directDraw = *buffer.core->link->directDraw;
    auto description = SizedRecord<DDSURFACEDESC>();
    if (FAILED(directDraw.GetDisplayMode(&description))) return false;
    if (buffer.kind != BUFFER_BACK) {
        DDPIXELFORMAT& format = description.ddpfPixelFormat = SizedRecord<DDPIXELFORMAT>();
        format.dwFlags =
            buffer.kind == BUFFER_DEPTH ? DDPF_ZBUFFER : DDPF_RGB | DDPF_PALETTEINDEXED8;
        format.dwRGBBitCount = buffer.bits;
    }
    const DWORD systemKind = buffer.kind == BUFFER_DEPTH ? DDSCAPS_OVERLAY : DDSCAPS_OFFSCREENPLAIN;
    description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    description.dwWidth = width;
    description.dwHeight = height;
    description.ddsCaps.dwCaps = InVideoMemory(buffer) ? DDSCAPS_VIDEOMEMORY | DDSCAPS_OVERLAY
                                                       : DDSCAPS_SYSTEMMEMORY | systemKind;
    if (FAILED(directDraw.CreateSurface(&description, &buffer.surface, nullptr))) {
        buffer.surface = nullptr;
        return false;
    }
    buffer.pitch = pitch;
    buffer.size = pitch * height;

    // Under page flipping the surface is never locked again, and its address has to be known.
    if (SUCCEEDED(LockOnce(buffer, *buffer.surface)))
        buffer.surface->Unlock(nullptr);
    else
        ReleaseSurface(buffer);
    return buffer.surface;
}

// The surface has a tile to spare each way for the drawable's origin, unless it spans the display.
Storage ResizeOffScreen(DrawableBuffer& buffer, int width, int height) {
    const DrawableCore& core = *buffer.core;
    const DisplayMode& mode = core.drawable->mode;
    if (InUnsupportedMode(buffer)) return Storage::NONE;

    const int tileWidth =
        buffer.kind == BUFFER_DEPTH ? WIDEST_TILE : TILE_ROW_BYTES / buffer.bytesPerPixel;
    const bool spansWidth = width == mode.width && core.originX == 0;
    const bool spansHeight = height == mode.height && core.originY == 0;
    const int columns = RoundUp(width + (spansWidth ? 0 : tileWidth), tileWidth);
    const int rows = RoundUp(height + (spansHeight ? 0 : TILE_ROWS), TILE_ROWS);
    const int pitch = columns * buffer.bytesPerPixel;

    if (!buffer.surface || pitch != buffer.pitch || size_t(pitch) * rows != buffer.size) {
        ReleaseSurface(buffer);
        if (!CreateDrawableSurface(buffer, columns, rows)) {
            const auto reinit = buffer.reinit;
            buffer.fallbackInit(buffer, buffer.bits);
            buffer.reinit = reinit;
            return buffer.resize(buffer, width, height);
        }
    }
    buffer.width = width;
    buffer.height = height;
    return IsTiled(buffer) ? Storage::TILED : Storage::PLAIN;
}

void InitSurfaceBuffer(DrawableBuffer& buffer, int bits) {
    InitBuffer(buffer, bits);
    buffer.resize = buffer.kind == BUFFER_FRONT ? ResizeFront : ResizeOffScreen;
    buffer.lock = LockSurface;
    buffer.unlock = UnlockSurface;
    buffer.fillRect = FillSurface;
    buffer.release = ReleaseSurface;
    buffer.restore = RestoreLostSurface;
    buffer.reinit = InitSurfaceBuffer;
    buffer.fallbackInit = InitSystemMemoryBuffer;
}

}  // namespace

void InitPrimaryBuffers(DrawableCore& core) {
    const int bits = core.drawable->mode.bits == 16 ? 16 : 32;
    InitSurfaceBuffer(core.front, bits);
    if (core.visual->doubleBuffered) InitSurfaceBuffer(core.back, bits);
}

void InitDepthSurfaceBuffer(DrawableBuffer& buffer, int bits) { InitSurfaceBuffer(buffer, bits); }
void InitStencilSurfaceBuffer(DrawableBuffer& buffer, int bits) { InitSurfaceBuffer(buffer, bits); }

IDirectDrawSurface* BufferSurface(const DrawableBuffer& buffer) {
    if (buffer.resize != ResizeFront) return buffer.surface;
    return buffer.base ? PrimarySurface() : nullptr;
}

Box SurfaceBox(const DrawableBuffer& buffer, const Box& box) {
    const DrawableCore& core = *buffer.core;
    if (buffer.kind == BUFFER_FRONT) return box.moved(core.screenX, core.screenY);
    return IsTiled(buffer) ? box.moved(core.originX, core.originY) : box;
}

Box BackedBox(const DrawableBuffer& buffer) {
    const DrawableCore& core = *buffer.core;
    if (buffer.kind != BUFFER_FRONT) return WholeDrawable(core);
    const Box screen = {0, 0, core.drawable->mode.width, core.drawable->mode.height};
    return Intersect(WholeDrawable(core), screen.moved(-core.screenX, -core.screenY));
}

void BlitToBuffer(DrawableBuffer& buffer, const Box& box, IDirectDrawSurface* source, RECT* from,
                  DWORD flags, DDBLTFX* effects) {
    DriverMutexLock lock;  // all windows share the primary surface, and it holds one clipper
    IDirectDrawSurface* surface = BufferSurface(buffer);
    if (!surface || box.empty() || !surfacesUsable) return;
    RECT to = ToRect(SurfaceBox(buffer, box));
    if (buffer.kind != BUFFER_FRONT) {
        surface->Blt(&to, source, from, flags, effects);
    } else if (IDirectDrawClipper* clipper = CreateWindowClipper(*buffer.core)) {
        surface->SetClipper(clipper);
        surface->Blt(&to, source, from, flags, effects);
        surface->SetClipper(nullptr);
    }
}

}  // namespace kestrel
