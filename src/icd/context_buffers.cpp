/*
 * Carries a drawable's size, depth, surfaces and clip list over into the context that draws to it.
 * Each context remembers the drawable's serial in drawableSerial; ResizeToWindow compares the two
 * and, when they differ, reallocates the buffers, reads the clip list and takes over the new
 * shape. The handlers for moves, resizes and surface changes go through that step and then bring
 * the viewport and the on-screen check up to date. Setup has to come before attaching, since
 * buffers without an attach procedure are passed over.
 */
#include "icd/context_buffers.h"

#include "chip/chip.h"
#include "core/protocol.h"
#include "geometry/transform.h"
#include "icd/direct_draw.h"
#include "icd/drawable.h"
#include "icd/drawable_buffers.h"
#include "icd/drawable_lock.h"
#include "state/state.h"
#include "swrast/swrast.h"

namespace kestrel {
namespace {

// No drawable has this serial, so the context's next look at its drawable follows it afresh.
constexpr uint32_t STALE_SERIAL = 0;

// Calls visit(buffer, member of DrawableCore) for each buffer that the context has set up.
template <class Visit>
void ForEachBuffer(GLContext& ctx, Visit visit) {
    const struct {
        ContextBuffer& buffer;
        DrawableBuffer DrawableCore::*source;
    } buffers[] = {
        {ctx.frontBuffer, &DrawableCore::front},
        {ctx.backBuffer, &DrawableCore::back},
        {ctx.accumBuffer, &DrawableCore::accum},
        {ctx.depthBuffer, &DrawableCore::depth},
        {ctx.stencilBuffer, &DrawableCore::stencil},
        {ctx.visibilityBuffer, &DrawableCore::visibility},
    };
    for (const auto& [buffer, source] : buffers)
        if (buffer.attach) visit(buffer, source);
}

// The mask selects by the drawable buffer's kind, and ~0u takes every buffer that is set up.
void AttachBuffers(GLContext& ctx, uint32_t mask) {
    ForEachBuffer(ctx, [&](ContextBuffer& buffer, auto member) {
        DrawableBuffer& source = ctx.drawableCore->*member;
        if (source.kind & mask) buffer.attach(buffer, source, ctx);
    });
}

// Gives the context's visual the channels of another display depth.
void SetColorChannelLayout(GLContext& ctx, int bits) {
    constexpr struct Layout {
        int bits[4];
        uint32_t masks[4];
    } RGB16 = {{5, 6, 5, 0}, {0xF800, 0x07E0, 0x001F, 0}},
      XRGB32 = {{8, 8, 8, 0}, {0xFF0000, 0xFF00, 0xFF, 0}},
      ARGB32 = {{8, 8, 8, 8}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}};

    // Alpha is asked of the drawable's visual, not the context's: a spell at 16 bits sets the
    // context's alpha bits to 0, and a return to 32 bits would then not bring them back.
    const bool alpha = ctx.drawableCore->visual->channelBits[3] || ctx.featureFlags & FEATURE_BLEND;
    const Layout& layout = bits == 16 ? RGB16 : alpha ? ARGB32 : XRGB32;
    for (int i = 0; i < 4; i++) {
        ctx.visual.channelBits[i] = layout.bits[i];
        ctx.visual.channelMask[i] = layout.masks[i];
    }
    ctx.visual.colorBits = ctx.visual.indexBits = bits;
}

void FollowDisplayDepth(GLContext& ctx) {
    const DrawableCore& core = *ctx.drawableCore;
    if (core.drawable->flags & DEVICE_UNSUPPORTED_MODE) return;
    // Colour-index visuals keep their layout whatever the display does.
    if (!ctx.visual.rgba || ctx.visual.colorBits == core.front.bits) return;
    SetColorChannelLayout(ctx, core.front.bits);
    // The records are rebuilt for the new visual first and then attached to the drawable's buffers
    // again.
    SetupContextBuffers(ctx);
    AttachBuffers(ctx, ~0u);
    UpdateBufferScales(ctx);
}

void FollowDrawableFlags(GLContext& ctx) {
    const uint32_t flags = ctx.drawableCore->drawable->flags;
    // Equal flags need no work. Otherwise the flags that the drawable lacks are switched off
    // first, then those it has are switched on.
    if ((ctx.chipOptions & DRAWABLE_FLAGS) == flags) return;
    ctx.toggleDeviceFlag(ctx, DRAWABLE_FLAGS & ~flags, false);
    ctx.toggleDeviceFlag(ctx, flags, true);
}

// A buffer that cannot be had refuses its locks, and is tried again at the next look.
void ResizeContextBuffers(GLContext& ctx, int width, int height) {
    DrawableCore& core = *ctx.drawableCore;
    // Comes before the allocations, which go through records that a change of depth rebuilds.
    FollowDisplayDepth(ctx);
    core.width = width;
    core.height = height;
    ctx.validatedBuffers = ctx.tiledBuffers = 0;

    bool complete = true;
    ForEachBuffer(ctx, [&](ContextBuffer& buffer, auto) {
        // A window of no width or height still gets storage of at least one pixel each way.
        const Storage storage = buffer.allocate(buffer, Max(width, 1), Max(height, 1));
        if (storage == Storage::TILED) ctx.tiledBuffers |= buffer.drawableBuffer->kind;
        if (storage == Storage::NONE) complete = false;
    });
    // The application hears of a failure only when surfaces are usable and the mode is supported.
    if (!complete && surfacesUsable && !(core.drawable->flags & DEVICE_UNSUPPORTED_MODE))
        RecordError(GL_OUT_OF_MEMORY);

    ReadClipList(core);
    FollowDrawableFlags(ctx);
    deviceProcs.setFrameBufferBase(ctx, GetPrimaryAddress());
    // ReadClipList may raise the serial, so it is taken only now; an earlier copy would make the
    // next look repeat all this work. If a buffer is missing, the stale value asks for just that
    // repeat.
    ctx.drawableSerial = complete ? core.drawable->serial : STALE_SERIAL;
    MarkDirty(ctx, DIRTY_ALL, CHIP_DIRTY_SURFACES | CHIP_DIRTY_SCISSOR);
}

// The raster position keeps its place in GL's window coordinates.
void SetDrawableShape(GLContext& ctx, int width, int height, bool topDown) {
    float& rasterY = ctx.state.current.rasterVertex.window.y;
    // Where rows count from the top, a new height moves every row: a point 20 above the bottom
    // goes from row 80 to 130 when the height grows from 100 to 150. The first conversion uses the
    // old shape to get GL's y, the second the new shape.
    const bool rowsMove = topDown != ctx.yInverted || (topDown && height != ctx.drawableHeight);
    if (rowsMove) rasterY = WindowYToDrawable(ctx, rasterY);
    ctx.drawableWidth = width;
    ctx.drawableHeight = height;
    ctx.yInverted = topDown;
    ctx.yDirection = topDown ? -1 : 1;
    if (rowsMove) rasterY = WindowYToDrawable(ctx, rasterY);  // the flip is its own inverse
}

// Returns whether the drawable has changed since the context last followed it.
bool ResizeToWindow(GLContext& ctx, int width, int height) {
    if (ctx.drawableSerial == ctx.drawableCore->drawable->serial) return false;
    ctx.flushCommands(ctx);  // the queued commands name the surfaces as they are now
    // So that another context on the window comes to a full lock, and there to follow too.
    if (ctx.drawableCore->link) ctx.claimHardware(ctx);
    // The clip box is worked out from the drawable's size and direction, so updateClipBox must
    // come after SetDrawableShape.
    ResizeContextBuffers(ctx, width, height);
    SetDrawableShape(ctx, width, height, ctx.drawableCore->topDown);
    ctx.updateClipBox(ctx);
    return true;
}

bool ReadDrawableSize(GLContext& ctx) {
    int width, height;
    ctx.os.drawableSize(ctx, width, height);
    return ResizeToWindow(ctx, width, height);
}

void ForgetValidatedBuffers(GLContext& ctx) {
    if (!(ctx.chipOptions & OPTION_PAGE_FLIP)) ctx.validatedBuffers = 0;
}

}  // namespace

void SetupContextBuffers(GLContext& ctx) {
    InitColorBufferProcs(ctx.frontBuffer, ctx);
    if (ctx.visual.doubleBuffered) InitColorBufferProcs(ctx.backBuffer, ctx);
    if (ctx.visual.hasAccum) InitAccumBuffer(ctx.accumBuffer, ctx);
    if (ctx.visual.hasDepth) InitDepthBufferProcs(ctx);
    if (ctx.visual.hasStencil) InitStencilBufferProcs(ctx);
    InitContextBuffer(ctx.visibilityBuffer, ctx);
    // Drawing and reading both go back to the front buffer, also when a change of display depth
    // brings us here.
    ctx.drawColorBuffer = ctx.readColorBuffer = &ctx.frontBuffer;
    ctx.dirtyTests = DIRTY_ALL_TESTS;
    MarkDirty(ctx, DIRTY_ALL);
}

void FreeContextBuffers(GLContext& ctx) {
    ForEachBuffer(ctx, [](ContextBuffer& buffer, auto) { buffer.free(buffer); });
}

void AttachDrawableBuffers(GLContext& ctx) {
    // The core is set first because AttachBuffers reaches the sources through it. The stale serial
    // then makes the next look allocate the buffers and read the clip list.
    DrawableCore& core = *(ctx.drawableCore = ctx.os.currentDrawable(ctx));
    ctx.drawableSerial = STALE_SERIAL;
    SetDrawableShape(ctx, core.drawable->width, core.drawable->height, core.topDown);
    AttachBuffers(ctx, ~0u);
}

void DetachDrawableBuffers(GLContext& ctx) {
    // Detaching comes before the core is dropped, while the context still has its drawable.
    ForEachBuffer(ctx, [](ContextBuffer& buffer, auto) { buffer.detach(buffer); });
    ctx.drawableCore = nullptr;
}

// The size comes from the caller, and no DrawableLock is taken here, unlike in the two Revalidate
// procedures. The chip is idle before any surface is replaced.
void HandleWindowMoved(GLContext& ctx, int width, int height) {
    ctx.flushCommands(ctx);
    ctx.waitIdle(ctx);
    ForgetValidatedBuffers(ctx);
    ResizeToWindow(ctx, width, height);
    UpdateViewport(ctx);
    CheckWindowOnScreen(ctx);
}

void RevalidateDrawable(GLContext& ctx) {
    const DrawableLock lock(ctx);
    ctx.flushCommands(ctx);
    ForgetValidatedBuffers(ctx);
    ReadDrawableSize(ctx);
    // Done even if the drawable is unchanged, since glViewport comes here with only a new
    // rectangle.
    UpdateViewport(ctx);
    CheckWindowOnScreen(ctx);
}

void RevalidateDrawableSize(GLContext& ctx) {
    const DrawableLock lock(ctx);
    // The viewport mapping depends on the drawable's shape, so it is redone only after a change.
    // The check below always runs, because ScissorChanged comes here with a new clip box.
    if (ReadDrawableSize(ctx)) UpdateViewport(ctx);
    CheckWindowOnScreen(ctx);
}

void HandleSurfaceChanged(GLContext& ctx, DrawableCore&, uint32_t buffers, int width, int height) {
    // The named buffers are attached again first, so that the resize works on the drawable's
    // present surfaces.
    AttachBuffers(ctx, buffers);
    deviceProcs.invalidateState(ctx);
    ResizeToWindow(ctx, width, height);
    UpdateViewport(ctx);
    CheckWindowOnScreen(ctx);
}

void RefreshColorBuffers(GLContext& ctx) {
    RefreshContextBuffer(ctx.frontBuffer);
    if (ctx.visual.doubleBuffered) RefreshContextBuffer(ctx.backBuffer);
}

void CheckWindowOnScreen(GLContext& ctx) {
    const Box viewport = DrawableBox(*ctx.drawableCore, ctx.state.viewport.rect);
    // True only if no part of the viewport is cut off: columns 0 to 100 against a clip box of 0 to
    // 80 intersect to 0 to 80, which differs from the viewport.
    const bool inside = Intersect(viewport, ctx.clipBox) == viewport;
    if (inside != ctx.viewportInClipBox) {
        ctx.viewportInClipBox = inside;
        MarkDirty(ctx, DIRTY_GENERAL);
    }
    ctx.shadow.dirty |= CHIP_DIRTY_SCISSOR;
}

}  // namespace kestrel
