/*
 * Keeps the list of drawables, creates them on demand, follows their place and size, and frees
 * them once no context is bound and the window or DC is gone. Changes travel through the serial:
 * the refresh functions compare what the window system says with what is stored and raise the
 * serial on a difference. CheckDrawableMoved then compares it with the context's own serial and
 * calls ResizeDrawable when the two differ.
 */
#include "icd/drawable.h"

#include "icd/context_handle.h"
#include "icd/drawable_buffers.h"
#include "icd/drawable_lock.h"
#include "icd/os_services.h"

namespace kestrel {
namespace {

constexpr int FIRST_SWAP_HINT_CAPACITY = 4;

Drawable* firstDrawable;

// Turns a size into an exclusive far corner: 10, 20 with size 30 by 40 becomes {10, 20, 40, 60}.
void SetBounds(DrawableCore& core, int x, int y, int width, int height) {
    core.drawable->bounds = {x, y, x + width, y + height};
    core.drawable->boundsSet = true;
}

void CheckDrawableMoved(GLContext& ctx, DrawableCore& core) {
    const DrawableLock lock(ctx);
    Drawable& drawable = *core.drawable;
    // Lost surfaces come first, because PrepareDrawable raises the serial that the tests below
    // compare.
    if (AreSurfacesLost(core)) PrepareDrawable(drawable);
    RefreshClientRect(drawable);
    if (ctx.drawableSerial == drawable.serial) ReadClipList(core);
    // Tested afresh rather than as an else, so that a serial raised while reading the clip list is
    // followed in the same call.
    if (ctx.drawableSerial != drawable.serial) ResizeDrawable(*ctx.os.handle);
}

void FreeDrawable(Drawable& drawable) {
    // Walks the links rather than the nodes, so the first drawable needs no special case. One that
    // failed during creation is not in the list yet, and the loop then changes nothing.
    for (Drawable** link = &firstDrawable; *link; link = &(*link)->next) {
        if (*link != &drawable) continue;
        *link = drawable.next;
        break;
    }
    DrawableCore& core = drawable.core;
    // The buffers go before the link, whose release may end the DirectDraw object, and the record
    // goes last because the core lies inside it.
    drawable.release(core);
    deviceProcs.releaseDirectDrawLink(core);
    core.free(core.swapHints.rects);
    core.free(core.clipRects);
    FreeBlock(&drawable);
}

Drawable* CreateDrawable(HDC dc, HWND window, const Visual& visual, int pixelFormat) {
    Drawable* drawable = AllocateRecord<Drawable>();
    if (!drawable) return nullptr;
    drawable->dc = dc;
    drawable->window = window;
    drawable->pixelFormat = pixelFormat;
    // Not zero, so that a context whose serial is still zero counts as out of date.
    drawable->serial = 1;
    drawable->release = deviceProcs.releaseBuffers;
    drawable->hook = deviceProcs.drawableHook;
    drawable->visual = visual;
    // The kind is fixed here in the drawable's own copy of the visual. The window field cannot
    // tell it later, being null for a destroyed window too.
    drawable->visual.memoryDc = !window;
    if (IsScreenSaverWindow(window)) drawable->flags |= DEVICE_SCREEN_SAVER;

    DrawableCore& core = drawable->core;
    core.drawable = drawable;
    core.visual = &drawable->visual;
    core.alloc = AllocateBlock;
    core.allocArray = AllocateBlockArray;
    core.realloc = ReallocateBlock;
    core.free = FreeBlock;
    core.addSwapHintRect = AddSwapHintRect;
    core.setBounds = SetBounds;
    core.checkMoved = CheckDrawableMoved;
    core.resetBuffers = ResetDrawableBuffers;
    core.swapHints.capacity = FIRST_SWAP_HINT_CAPACITY;
    core.swapHints.rects =
        static_cast<Box*>(core.allocArray(FIRST_SWAP_HINT_CAPACITY, sizeof(Box)));

    if (!core.swapHints.rects || (window && !deviceProcs.createDirectDrawLink(core))) {
        FreeDrawable(*drawable);
        return nullptr;
    }
    (window ? deviceProcs.setupWindowBuffers : deviceProcs.setupMemoryDcBuffers)(core);
    // Has to follow the buffer setup, since RefreshWindowRect divides by the front buffer's bytes
    // per pixel. The drawable joins the list only after this, so no search meets a half-made one.
    RefreshClientRect(*drawable);
    drawable->next = firstDrawable;
    return firstDrawable = drawable;
}

// A DC handle that was deleted may since have been given to a DC of another format.
bool IsGone(const Drawable& drawable) {
    if (!drawable.visual.memoryDc) return !drawable.window || !IsWindow(drawable.window);
    return GetObjectType(drawable.dc) != OBJ_MEMDC ||
           GetPixelFormat(drawable.dc) != drawable.pixelFormat;
}

void RefreshWindowRect(Drawable& drawable) {
    POINT origin = {};
    RECT client;
    // If either query fails, place, size and serial all stay as they were.
    if (!ClientToScreen(drawable.window, &origin) || !GetClientRect(drawable.window, &client))
        return;
    DrawableCore& core = drawable.core;
    if (origin.x != core.screenX || origin.y != core.screenY || client.right != drawable.width ||
        client.bottom != drawable.height)
        drawable.serial++;
    core.screenX = origin.x;
    core.screenY = origin.y;
    drawable.width = client.right;
    drawable.height = client.bottom;

    const DisplayMode& mode = drawable.mode;
    const int tileWidth = TILE_ROW_BYTES / core.front.bytesPerPixel;
    // The window's offset within a tile. A window that starts left of or above the screen has a
    // negative origin, whose remainder would be negative too, so it is raised to 0 first: a
    // screenX of -5 gives an originX of 0.
    core.originX = Max(core.screenX, 0) % tileWidth;
    core.originY = Max(core.screenY, 0) % TILE_ROWS;
    drawable.flags &= ~DEVICE_FULL_SCREEN;
    // Full screen means an exact match with the display mode, at the screen's origin.
    if (!origin.x && !origin.y && client.right == mode.width && client.bottom == mode.height)
        drawable.flags |= DEVICE_FULL_SCREEN;
}

// Without a bitmap that suits the pixel format, the drawable has no pixels.
void RefreshBitmap(Drawable& drawable) {
    // Size and orientation are stored below, but not the bitmap's address. While the front
    // buffer's base differs from it, each call raises the serial again.
    const SelectedBitmap bitmap = ReadSelectedBitmap(drawable.dc, drawable.visual);
    DrawableCore& core = drawable.core;
    if (bitmap.pixels != core.front.base || bitmap.width != drawable.width ||
        bitmap.height != drawable.height || bitmap.topDown != core.topDown)
        drawable.serial++;
    drawable.width = bitmap.width;
    drawable.height = bitmap.height;
    core.topDown = bitmap.topDown;
}

}  // namespace

// With a window the DC is ignored. Without one only memory DCs can match, so a drawable whose
// window was destroyed is not found through its old DC.
Drawable* FindDrawable(HDC dc, HWND window) {
    for (Drawable* drawable = firstDrawable; drawable; drawable = drawable->next)
        if (window ? drawable->window == window : drawable->visual.memoryDc && drawable->dc == dc)
            return drawable;
    return nullptr;
}

Drawable* FindOrCreateDrawable(HDC dc, HWND window, const Visual& visual, int pixelFormat) {
    // Stale drawables go first, so that a handle value the system has used again does not find the
    // record of its former owner.
    FreeUnusedDrawables();
    if (!window && !ReadSelectedBitmap(dc, visual).pixels) return nullptr;
    Drawable* drawable = FindDrawable(dc, window);
    if (!drawable) drawable = CreateDrawable(dc, window, visual, pixelFormat);
    // A drawable keeps the pixel format it was created with, and a request for another one is
    // refused. The reference count is not raised here.
    if (!drawable || drawable->pixelFormat != pixelFormat) return nullptr;
    if (window) SubclassWindow(*drawable);
    return drawable;
}

void ReleaseDrawable(Drawable& drawable) {
    // A drawable whose window or DC still exists outlives its last context, ready for the next
    // bind.
    if (--drawable.referenceCount == 0 && IsGone(drawable)) FreeDrawable(drawable);
}

void DestroyWindowDrawables(HWND window) {
    Drawable* drawable = FindDrawable(nullptr, window);
    if (!drawable) return;
    if (drawable->savedWindowProc)
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG>(drawable->savedWindowProc));
    drawable->savedWindowProc = nullptr;
    // This makes IsGone true, so if contexts are still bound, the last ReleaseDrawable frees the
    // record.
    drawable->window = nullptr;
    if (drawable->referenceCount == 0) FreeDrawable(*drawable);
}

void FreeUnusedDrawables(HDC abandoned) {
    for (Drawable *drawable = firstDrawable, *next; drawable; drawable = next) {
        // Read before the drawable may be freed.
        next = drawable->next;
        if (drawable->referenceCount) continue;
        // Covers a DC that may still exist, which IsGone would keep.
        const bool forgotten =
            drawable->visual.memoryDc && drawable->dc == abandoned && !IsDcInUse(abandoned);
        if (forgotten || IsGone(*drawable)) FreeDrawable(*drawable);
    }
}

// A drawable whose window was destroyed takes neither branch and keeps its last values.
void RefreshClientRect(Drawable& drawable) {
    if (drawable.visual.memoryDc)
        RefreshBitmap(drawable);
    else if (drawable.window)
        RefreshWindowRect(drawable);
}

void ResizeDrawable(ContextHandle& handle) {
    // CheckDrawableMoved calls this with a DrawableLock already held, so the lock has to nest.
    const DrawableLock lock(*handle.context);
    Drawable& drawable = *handle.drawable;
    RefreshClientRect(drawable);
    drawable.hook(drawable.core);
    handle.context->windowMoved(*handle.context, drawable.width, drawable.height);
    handle.resizePending = false;
}

Box DrawableBox(const DrawableCore& core, const WindowRect& rect) {
    constexpr int64_t LIMIT = 1 << 24;
    const auto limited = [](int64_t value) { return int32_t(Clamp(value, -LIMIT, +LIMIT)); };
    const int64_t x = rect.x;
    // GL counts rows from the bottom, so a top-down drawable flips them: with a height of 100, a
    // rect at y 10 that is 20 high covers rows 70 to 90. The sums are made in 64 bits and limited
    // to 16777216 either way only at the end.
    const int64_t y = core.topDown ? int64_t(core.height) - rect.y - rect.height : rect.y;
    return {limited(x), limited(y), limited(x + rect.width), limited(y + rect.height)};
}

}  // namespace kestrel
