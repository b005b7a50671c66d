/*
 * Chooses a drawable's buffers by its visual and keeps a window's surfaces in step with the
 * display. Setup gives each buffer a kind and a constructor, while storage waits for a resize.
 * When AreSurfacesLost reports a loss or a change of mode, PrepareDrawable restores the surfaces
 * or resets them for the new mode. It then raises the drawable's serial and has the current
 * context follow through surfaceChanged.
 */
#include "icd/drawable_buffers.h"

#include "icd/direct_draw.h"
#include "icd/drawable_lock.h"

namespace kestrel {
namespace {

constexpr int UNSUPPORTED_DISPLAY_WIDTH = 1600;
constexpr int ACCUM_PIXEL_BITS = 64;
constexpr uint32_t SURFACE_BUFFERS = BUFFER_FRONT | BUFFER_BACK | BUFFER_DEPTH | BUFFER_STENCIL;

// Calls visit(buffer) for each of the drawable's buffers in `mask`.
template <class Visit>
void ForEachBuffer(DrawableCore& core, uint32_t mask, Visit visit) {
    DrawableBuffer* const buffers[] = {&core.visibility, &core.stencil, &core.depth,
                                       &core.accum,      &core.back,    &core.front};
    // Each buffer has a kind even if the visual lacks it, so it is the resize procedure that tells
    // whether the buffer was constructed.
    for (DrawableBuffer* buffer : buffers)
        if (buffer->kind & mask && buffer->resize) visit(*buffer);
}

using BufferInit = void (*)(DrawableBuffer&, int bits);

// All but the colour buffers, which the caller sets up next.
void SetupBuffers(DrawableCore& core, BufferInit initDepth, BufferInit initStencil) {
    // Done before the constructors run, because InitBuffer carries only these two fields over.
    const auto name = [&](DrawableBuffer& buffer, uint32_t kind) {
        buffer.core = &core;
        buffer.kind = kind;
    };
    name(core.front, BUFFER_FRONT);
    name(core.back, BUFFER_BACK);
    name(core.accum, BUFFER_ACCUM);
    name(core.depth, BUFFER_DEPTH);
    name(core.stencil, BUFFER_STENCIL);
    name(core.visibility, BUFFER_VISIBILITY);

    const Visual& visual = *core.visual;
    if (visual.hasAccum) InitSystemMemoryBuffer(core.accum, ACCUM_PIXEL_BITS);
    // Depth is stored in 16 or 32 bits: a visual with 24 depth bits gets 32.
    if (visual.hasDepth) initDepth(core.depth, visual.depthBits > 16 ? 32 : 16);
    if (visual.hasStencil) initStencil(core.stencil, 8);
    InitDibBuffer(core.visibility, 1);
}

void SetDisplayMode(Drawable& drawable, const DisplayMode& mode) {
    drawable.mode = mode;
    // Cleared first, so that a return to a supported mode lifts the mark. A 24-bit mode is marked,
    // and so is the zero depth left by a failed query.
    drawable.flags &= ~DEVICE_UNSUPPORTED_MODE;
    if ((mode.bits != 16 && mode.bits != 32) || mode.width == UNSUPPORTED_DISPLAY_WIDTH)
        drawable.flags |= DEVICE_UNSUPPORTED_MODE;
}

void RecreateDrawableSurfaces(DrawableCore& core) {
    Drawable& drawable = *core.drawable;
    // Taken and cleared before the context is called, so each request is served once. Zero means
    // that the surfaces were only restored; the serial rises all the same, so that other contexts
    // on the drawable follow.
    const uint32_t buffers = drawable.buffersToRecreate;
    drawable.buffersToRecreate = 0;
    drawable.serial++;
    RefreshClientRect(drawable);

    GLContext& ctx = *CurrentContext();
    ctx.surfaceChanged(ctx, core, buffers, drawable.width, drawable.height);
    if (buffers) deviceProcs.drawableResized(core);
}

}  // namespace

// Overwrites the whole record, so any storage has to be released beforehand. Release and restore
// do nothing until a constructor replaces them, which spares callers a null test.
void InitBuffer(DrawableBuffer& buffer, int bits) {
    DrawableBuffer fresh = {};
    fresh.core = buffer.core;
    fresh.kind = buffer.kind;
    fresh.bits = bits;
    // Rounds up to whole bytes: 1 and 8 bits give 1, 16 give 2, and 64 give 8.
    fresh.bytesPerPixel = (bits - 1) / 8 + 1;
    fresh.release = DoNothing;
    fresh.restore = DoNothing;
    buffer = fresh;
}

void SetupWindowBuffers(DrawableCore& core) {
    core.topDown = true;
    // Needs the DirectDraw link, which CreateDrawable makes before it calls this.
    SetDisplayMode(*core.drawable, QueryDisplayMode(*core.link->directDraw));
    SetupBuffers(core, InitDepthSurfaceBuffer, InitStencilSurfaceBuffer);
    InitPrimaryBuffers(core);
}

// The orientation is not set here, since RefreshBitmap takes it from the selected bitmap.
void SetupMemoryDcBuffers(DrawableCore& core) {
    SetupBuffers(core, InitDibBuffer, InitDibBuffer);
    InitMemoryDcColorBuffer(core.front, core.visual->colorBits);
    if (core.visual->doubleBuffered) InitSystemMemoryBuffer(core.back, core.visual->colorBits);
}

void ReleaseDrawableBuffers(DrawableCore& core) {
    ForEachBuffer(core, ~0u, [](DrawableBuffer& buffer) { buffer.release(buffer); });
}

void ResetDrawableBuffers(DrawableCore& core) {
    ForEachBuffer(core, SURFACE_BUFFERS, [](DrawableBuffer& buffer) {
        // The release has to come first, while the buffer still knows its storage. Accumulation
        // and visibility buffers are left alone, as they are not in SURFACE_BUFFERS.
        buffer.release(buffer);
        buffer.reinit(buffer, buffer.bits);
    });
    InitPrimaryBuffers(core);
    // Tells RecreateDrawableSurfaces which buffers the context must provide for again.
    core.drawable->buffersToRecreate = SURFACE_BUFFERS;
}

bool AreSurfacesLost(DrawableCore& core) {
    if (!core.link || !surfacesUsable) return false;
    // A change of mode counts as a loss even if no surface reports one.
    bool lost = core.drawable->mode != QueryDisplayMode(*core.link->directDraw);
    ForEachBuffer(core, SURFACE_BUFFERS, [&](DrawableBuffer& buffer) {
        if (IDirectDrawSurface* surface = BufferSurface(buffer)) lost |= surface->IsLost() != DD_OK;
    });
    return lost;
}

void PrepareDrawable(Drawable& drawable) {
    DrawableCore& core = drawable.core;
    if (!core.link) return;
    if (ProbeScreenSaverDesktop()) {
        surfacesUsable = false;
        return;
    }
    GLContext& ctx = *CurrentContext();
    const DrawableLock lock(ctx);
    // Commands still queued may draw to the present surfaces, so they go out before those are
    // released or restored.
    ctx.flushCommands(ctx);
    drawable.hook(core);

    const DisplayMode mode = QueryDisplayMode(*core.link->directDraw);
    if (mode != drawable.mode) {
        // The new mode is stored before the reset, so the buffers are set up again with it in
        // force.
        SetDisplayMode(drawable, mode);
        core.resetBuffers(core);
    }
    ForEachBuffer(core, SURFACE_BUFFERS, [](DrawableBuffer& buffer) { buffer.restore(buffer); });
    RecreateDrawableSurfaces(core);
}

int GetDisplayWidth(const GLContext& ctx) {
    const DisplayMode& mode = ctx.drawableCore->drawable->mode;
    // Rounds up to a multiple of 64 pixels at 16 bits and of 32 otherwise: a width of 1366 becomes
    // 1408 at 16 bits and 1376 at 32.
    return RoundUp(mode.width, mode.bits == 16 ? 64 : 32);
}

int GetDisplayDepth(const GLContext& ctx) { return ctx.drawableCore->drawable->mode.bits; }

}  // namespace kestrel
