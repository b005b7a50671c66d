// The surface registers, the window bias and the linear windows.
#include "chip/surfaces.h"

#include <bit>
#include <iterator>

#include "chip/chip.h"
#include "chip/driver_channel.h"
#include "chip/register_shadow.h"
#include "geometry/geometry.h"

namespace kestrel {
namespace {

// Keeps track of where the front, back and depth buffers lie, as tiled surfaces for the chip, as
// an address for the driver's swap, and as linear pointers for the CPU. LocateBuffer reads the
// back and depth surfaces out of the driver's shared table; EmitSurfaceSetup then puts them in the
// registers, sets the window's origin and publishes a held back buffer. LockSurfacesForCpu points
// the context's buffers at linear windows through that same table, and UnlockSurfacesForCpu puts
// the saved addresses back. A buffer mapped in this way must not be located again until then.
constexpr uint32_t TILE_BYTES = TILE_ROW_BYTES * TILE_ROWS;
// The place in this list is also the place in savedAddresses, so lock and unlock have to walk the
// same list.
constexpr uint32_t MAPPED_KINDS[] = {BUFFER_FRONT, BUFFER_BACK, BUFFER_DEPTH};

bool IsWide(const ContextBuffer& buffer) { return buffer.bytesPerPixel == 4; }

TiledSurface SurfaceInWindow(const GLContext& ctx, unsigned window) {
    const auto entry =
        std::bit_cast<SurfaceTableEntry>(uint32_t(ctx.driverSharedArea->surfaceTable[window]));
    return {entry.address * SurfaceTableEntry::ADDRESS_UNIT, entry.pitchInTiles};
}

// WINDOW_COUNT or more for an address in none.
unsigned WindowAt(const GLContext& ctx, const void* address) {
    return (AddressWord(address) - AddressWord(ctx.frameBufferBase)) >> LINEAR_WINDOW_SHIFT;
}

// The primary surface from the tile that holds the window's corner, or the screen's edge, on.
TiledSurface FrontSurface(const GLContext& ctx) {
    const DrawableCore& core = *ctx.drawableCore;
    const uint32_t pitchInTiles = core.front.pitch / TILE_ROW_BYTES;
    const uint32_t column =
        uint32_t(Max(core.screenX, 0)) * core.front.bytesPerPixel / TILE_ROW_BYTES;
    // Both divisions round down to a whole tile. What is left of the corner's position inside that
    // tile is not in the result and has to come from the chip origin.
    const uint32_t row = Max(core.screenY, 0) / TILE_ROWS;
    return {(row * pitchInTiles + column) * TILE_BYTES, pitchInTiles};
}

void SetChipOrigin(GLContext& ctx, int x, int y) {
    ctx.chipOriginX = x;
    ctx.chipOriginY = y;
    const float biasX = 0.5f - float(x), biasY = 0.5f - float(y);
    // The comparison needs the old bias, so it comes before the new one is stored. Processed
    // arrays are dropped only when the bias really changes.
    if (biasX != ctx.windowBias.x || biasY != ctx.windowBias.y) InvalidateProcessedArrays(ctx);
    ctx.windowBias = {biasX, biasY};
    // Subtracting the bias adds the origin less half a pixel: an x of 16 gives a bias of -15.5,
    // and the centre moves by +15.5.
    SubtractWindowBias(ctx);
}

uint8_t* ShowInWindow(GLContext& ctx, LinearWindow window, const TiledSurface& surface, bool wide) {
    // The offset must be a multiple of ADDRESS_UNIT, as the division drops any remainder.
    const SurfaceTableEntry entry{.address = surface.offset / SurfaceTableEntry::ADDRESS_UNIT,
                                  .pitchInTiles = surface.pitchInTiles,
                                  .reserved = 0,
                                  .wide = wide,
                                  .mapped = true};
    ctx.driverSharedArea->surfaceTable[window] = std::bit_cast<uint32_t>(entry);
    return ctx.frameBufferBase + (window << LINEAR_WINDOW_SHIFT);
}

// The front buffer's address is in the primary surface's window already.
void MapForCpu(GLContext& ctx, uint32_t kind, ContextBuffer& buffer) {
    if (kind == BUFFER_BACK)
        buffer.base = ShowInWindow(ctx, WINDOW_COLOR, ctx.backSurface, IsWide(buffer));
    if (kind == BUFFER_DEPTH)
        buffer.base = ShowInWindow(ctx, WINDOW_DEPTH, ctx.depthSurface, IsWide(buffer));
    // A linear window has rows of a fixed length, whatever the surface's own pitch; the front
    // buffer keeps the primary surface's.
    buffer.pitch = kind == BUFFER_FRONT ? ctx.drawableCore->primaryPitch
                                        : LINEAR_WINDOW_PIXELS * buffer.bytesPerPixel;
    buffer.pitchInPixels = buffer.pitch >> buffer.log2BytesPerPixel;
}

}  // namespace

ContextBuffer& BufferOfKind(GLContext& ctx, uint32_t kind) {
    // Takes a single bit, not a mask. A combination of bits falls through to the accumulation
    // buffer.
    switch (kind) {
        case BUFFER_FRONT: return ctx.frontBuffer;
        case BUFFER_BACK: return ctx.backBuffer;
        case BUFFER_DEPTH: return ctx.depthBuffer;
        case BUFFER_STENCIL: return ctx.stencilBuffer;
        default: return ctx.accumBuffer;
    }
}

uint8_t* TranslateSurfaceAddress(GLContext& ctx, const void* locked) {
    const unsigned window = WindowAt(ctx, locked);
    if (!ctx.driverSharedArea || window >= WINDOW_COUNT) return nullptr;
    // Gives the start of the surface that the window shows; how far `locked` lies into the window
    // is not added.
    return ctx.apertureBase + SurfaceInWindow(ctx, window).offset;
}

uint8_t* LookupSurfaceAddress(GLContext& ctx, uint32_t buffer, int& pitch) {
    // Set first, so that a null result comes with a pitch of 0.
    pitch = 0;
    if (!ctx.driverSharedArea) return nullptr;
    const TiledSurface surface =
        SurfaceInWindow(ctx, buffer == BUFFER_DEPTH ? WINDOW_DEPTH : WINDOW_COLOR);
    pitch = surface.pitchInTiles * TILE_ROW_BYTES;
    return ctx.apertureBase + surface.offset;
}

bool LocateBuffer(GLContext& ctx, uint32_t kind) {
    // A mapped buffer's base is its linear window. Refreshing it now would lose that pointer while
    // the CPU still uses it.
    if (kind & ctx.mappedBuffers) return true;
    ContextBuffer& buffer = BufferOfKind(ctx, kind);
    RefreshContextBuffer(buffer);
    buffer.originX = buffer.originY = 0;
    // Other buffers have no surface to look up: their refreshed address is enough, and their
    // origin stays 0.
    if (!(kind & ctx.tiledBuffers & (BUFFER_BACK | BUFFER_DEPTH))) return true;

    const unsigned window = WindowAt(ctx, buffer.base);
    // On failure the buffer has its new address and a zero origin, but the old surface stays in
    // the context.
    if (!ctx.driverSharedArea || window >= WINDOW_COUNT) return false;
    (kind == BUFFER_BACK ? ctx.backSurface : ctx.depthSurface) = SurfaceInWindow(ctx, window);
    buffer.originX = ctx.drawableCore->originX;
    buffer.originY = ctx.drawableCore->originY;
    return true;
}

void EmitSurfaceSetup(GLContext& ctx) {
    const DrawableCore& core = *ctx.drawableCore;
    ChipRegisterShadow& shadow = ctx.shadow;
    // True only when the front buffer is the sole colour target; any other mask draws into the
    // back surface.
    const bool front = ctx.drawColorMask == BUFFER_FRONT;

    // A window that hangs over the screen's edge begins before the primary surface does.
    SetChipOrigin(ctx, front && core.screenX < 0 ? core.screenX : core.originX,
                  front && core.screenY < 0 ? core.screenY : core.originY);

    ctx.setupScreenX = core.screenX;
    ctx.setupScreenY = core.screenY;
    ctx.setupSurfaceSerial = core.surfaceSerial;

    // With a corner at screenX -20, the front surface starts at the screen's edge, so the window's
    // pixel 30 lands in column 10 of it. That is why the origin above is then screenX itself.
    const TiledSurface color = front ? FrontSurface(ctx) : ctx.backSurface;
    shadow.Set(reg::ColorSurface::tile, color.offset / TILE_BYTES);
    shadow.Set(reg::ColorSurface::pitch, color.pitchInTiles);
    shadow.Set(reg::ColorSurface::wide, IsWide(ctx.frontBuffer));
    shadow.Set(reg::DepthSurface::tile, ctx.depthSurface.offset / TILE_BYTES);
    shadow.Set(reg::DepthSurface::pitch, ctx.depthSurface.pitchInTiles);
    shadow.Set(reg::DepthSurface::wide, IsWide(ctx.depthBuffer));
    EmitStateBlock(ctx, reg::DEPTH_SURFACE, reg::COLOR_SURFACE);

    // Publishes the surface and origin that LocateBuffer stored, so that must have run for the
    // back buffer before.
    if (ctx.heldBuffers & BUFFER_BACK) PublishBackBuffer(ctx);
}

void SetUpBitmapSurface(GLContext& ctx) { SetChipOrigin(ctx, 0, 0); }

void ApplyWindowBias(GLContext& ctx) {
    WindowTransform& transform = ctx.windowTransform;
    // Copied from the unbiased centre, not worked back by adding the bias, so there is no rounding
    // error and a second call changes nothing.
    transform.xCenter = transform.unbiasedXCenter;
    transform.yCenter = transform.unbiasedYCenter;
}

void PublishBackBuffer(GLContext& ctx) {
    const ContextBuffer& back = ctx.backBuffer;
    const bool tiled = ctx.tiledBuffers & BUFFER_BACK;
    DriverWindowArea& area = *ctx.driverWindowArea;
    area.tiled = tiled;
    area.pitch = tiled ? ctx.backSurface.pitchInTiles * TILE_ROW_BYTES : back.pitch;
    // The meaning depends on `tiled`: an offset in video memory for a tiled buffer, the address of
    // its pixels for a linear one.
    area.backBuffer = tiled ? ctx.backSurface.offset : AddressWord(back.base);
    area.originX = back.originX;
    area.originY = back.originY;
}

// Only the address is cleared; the next PublishBackBuffer fills in all the fields again.
void WithdrawBackBuffer(GLContext& ctx) { ctx.driverWindowArea->backBuffer = 0; }

void LockSurfacesForCpu(GLContext& ctx, uint32_t mask, SurfaceSelection selection) {
    // Counted even when nothing gets mapped, so every call needs its unlock.
    ctx.surfaceLockDepth++;
    // Only the depth bit of `mask` matters. Colour buffers come from the draw and read masks, as
    // `selection` says.
    uint32_t wanted = mask & BUFFER_DEPTH;
    if (selection != SurfaceSelection::READ) wanted |= ctx.drawColorMask;
    if (selection != SurfaceSelection::DRAW) wanted |= ctx.readColorMask;
    // Leaving out mapped buffers keeps a nested lock from saving a window's address over the real
    // one. It may still map buffers that the outer lock did not.
    wanted &= ctx.heldBuffers & ctx.tiledBuffers & ~ctx.mappedBuffers;
    if (!wanted) return;

    ctx.mappedBuffers |= wanted;
    for (size_t i = 0; i < std::size(MAPPED_KINDS); ++i) {
        if (!(wanted & MAPPED_KINDS[i])) continue;
        ContextBuffer& buffer = BufferOfKind(ctx, MAPPED_KINDS[i]);
        // Must come before MapForCpu, which overwrites these three values.
        ctx.savedAddresses[i] = {buffer.base, buffer.pitch, buffer.pitchInPixels};
        MapForCpu(ctx, MAPPED_KINDS[i], buffer);
    }
}

void UnlockSurfacesForCpu(GLContext& ctx) {
    // Only the outermost unlock restores, and it restores whatever any of the nested locks mapped.
    if (--ctx.surfaceLockDepth > 0 || !ctx.mappedBuffers) return;
    for (size_t i = 0; i < std::size(MAPPED_KINDS); ++i) {
        if (!(ctx.mappedBuffers & MAPPED_KINDS[i])) continue;
        ContextBuffer& buffer = BufferOfKind(ctx, MAPPED_KINDS[i]);
        const SavedAddress& saved = ctx.savedAddresses[i];
        buffer.base = saved.base;
        buffer.pitch = saved.pitch;
        buffer.pitchInPixels = saved.pitchInPixels;
    }
    ctx.mappedBuffers = 0;
}

}  // namespace kestrel
