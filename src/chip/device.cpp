// A context's life on the chip, and the device procedures that the driver's frame calls.
#include "chip/buffer_locks.h"
#include "chip/chip.h"
#include "chip/command_buffer.h"
#include "chip/driver_channel.h"
#include "chip/hardware_lock.h"
#include "chip/register_shadow.h"
#include "chip/surfaces.h"
#include "chip/validation.h"
#include "chip/vertex_run.h"
#include "core/locks.h"
#include "core/protocol.h"
#include "icd/icd.h"
#include "pixel/texture.h"
#include "swrast/swrast.h"

namespace kestrel {
namespace {

// A swap follows a finish, and presents what the window area then describes. After nothing but
// clears, no lock has yet found out where the back buffer is.
void FinishCommands(GLContext& ctx) {
    if (ctx.visual.doubleBuffered && !DrawsIntoBitmap(ctx)) {
        // Under page flipping a buffer stays validated when its window is resized.
        if (ctx.validatedBuffers & BUFFER_BACK && !(ctx.chipOptions & OPTION_PAGE_FLIP))
            PublishBackBuffer(ctx);
        else if (BufferLock lock(ctx, BUFFER_BACK); !lock)
            WithdrawBackBuffer(ctx);
    }
    // Last, since a lock taken above leaves surface setup and register words waiting, and these
    // must go out too. With no more than the opening words in the buffer it sends nothing.
    FlushCommandBuffer(ctx);
}

}  // namespace

// The order matters: ALLOCATE_BUFFER passes on the window area that registration returns and the
// handle acquired after it. A failed step undoes nothing here; that is left to DetachFromChip.
bool AttachToChip(GLContext& ctx) {
    if (!AllocateReplayRegion(ctx)) return false;
    SetChipRegisterDefaults(ctx);
    if (!RegisterContextWithDriver(ctx)) return false;
    AcquireDriverHandle(ctx);
    return AllocateCommandBuffer(ctx);
}

// The command buffer goes back before unregistering, which clears the driverWindowArea that
// FREE_BUFFER must name. The four calls from ReleaseDriverHandle to CloseDriverChannel each test
// their own field first, so a context that attached only in part can come through here.
void DetachFromChip(GLContext& ctx) {
    AbandonHardware(ctx);
    ReleaseDriverHandle(ctx);
    FreeCommandBuffer(ctx);
    UnregisterContextWithDriver(ctx);
    CloseDriverChannel(ctx);
    Free(ctx, ctx.commandBuffer.replayBlock);
}

void InstallChipProcs(GLContext& ctx) {
    // Only the first bind looks at surfacesUsable; later binds keep that choice. It must be made
    // before InstallBufferLocks, which reads chipPathEnabled for screen savers.
    if (!ctx.chipPathLatched) {
        ctx.chipPathEnabled = surfacesUsable;
        ctx.chipPathLatched = true;
    }

    ctx.flushCommands = FlushCommandBuffer;
    ctx.finishCommands = FinishCommands;
    ctx.closeStripPacket = ctx.closeFanPacket = ctx.closeListPacket = ResetPrimitivePacket;
    // Stays in force only where the buffer locks are skipped. Otherwise InstallBufferLocks puts
    // its own choice in this slot, so it has to run after this line.
    ctx.lockHardware = LockHardware;
    ctx.unlockHardware = UnlockHardware;
    ctx.claimHardware = ClaimHardwareOwner;
    ctx.applyWindowBias = ApplyWindowBias;
    ctx.lockSurfaces = LockSurfacesForCpu;
    ctx.unlockSurfaces = UnlockSurfacesForCpu;
    if (DrawsIntoBitmap(ctx)) {
        ctx.waitIdle = DoNothing;
        ctx.emitSurfaceSetup = SetUpBitmapSurface;
    } else {
        ctx.waitIdle = WaitForEngineIdle;
        ctx.emitSurfaceSetup = EmitSurfaceSetup;
    }
    InstallBufferLocks(ctx);
    InstallChipPicks(ctx);
    MarkDirty(ctx, DIRTY_GENERAL);
}

void InitColorBufferProcs(ColorBuffer& buffer, GLContext& ctx) {
    if (ctx.visual.rgba)
        InitRgbColorBuffer(buffer, ctx);
    else
        InitIndexColorBuffer(buffer, ctx);
}

// A visual with 24 depth bits takes the 32-bit procedures; one with 16 or fewer, 0 included, takes
// the 16-bit ones.
void InitDepthBufferProcs(GLContext& ctx) {
    if (ctx.visual.depthBits > 16)
        InitDepthBuffer32(ctx.depthBuffer, ctx);
    else
        InitDepthBuffer16(ctx.depthBuffer, ctx);
}

void InitStencilBufferProcs(GLContext& ctx) {
    InitStencilBuffer(ctx.stencilBuffer, ctx);
    ctx.stencilBuffer.pickState = UpdateStencilFunctionBits;
}

// Both bases must change together, apertureBase lying APERTURE_BYTES below the frame buffer, so
// set the address through here and not in the field.
void SetFrameBufferBase(GLContext& ctx, uint8_t* address) {
    ctx.frameBufferBase = address;
    ctx.apertureBase = WordAddress<uint8_t>(AddressWord(address) - APERTURE_BYTES);
}

void PublishSwapHint(GLContext& ctx, DrawableCore& core) {
    DriverWindowArea& area = *ctx.driverWindowArea;
    if (core.swapHints.bounds.empty()) {
        area.swapHintCount = 0;
        return;
    }
    area.swapHintBounds = core.swapHints.bounds;
    area.swapHintCount = core.swapHints.count;
}

void FetchSwapHint(GLContext& ctx, DrawableCore& core) {
    const DriverWindowArea& area = *ctx.driverWindowArea;
    core.swapHints.bounds = area.swapHintBounds;
    // The count comes from memory outside this core, so it is cut to what the core can hold: 12
    // published against a capacity of 8 gives 8.
    core.swapHints.count = Min<uint32_t>(area.swapHintCount, core.swapHints.capacity);
}

void InvalidateDeviceState(GLContext& ctx) {
    EvictAllTextures(ctx);
    // With no buffer validated, LockColorDepthForCpu cannot take its short path, so the next batch
    // takes a full lock, which locates the buffers and sends all registers again.
    ctx.validatedBuffers = 0;
    MarkDirty(ctx, DIRTY_ALL);
}

void SetDeviceFlags(GLContext& ctx, uint32_t flags, bool set) {
    // Also makes page flipping lock the colour buffers anew, as BuffersKeptByFlipping spares only
    // validated ones.
    ctx.validatedBuffers = 0;
    ctx.chipOptions = set ? ctx.chipOptions | flags : ctx.chipOptions & ~flags;
    MarkDirty(ctx, DIRTY_GENERAL);
}

void SetBufferRegionsUnavailable(GLContext& ctx) {
    ctx.bufferRegionsUnavailable = true;
    MarkDirty(ctx, 0);
}

void CheckBufferRegionMemory(GLContext& ctx, uint32_t bytesNeeded) {
    // An exact fit is enough, and a later check that passes lifts an earlier refusal.
    if (ctx.driverWindowArea->bufferRegionBytes < bytesNeeded)
        SetBufferRegionsUnavailable(ctx);
    else
        ctx.bufferRegionsUnavailable = false;
}

void APIENTRY glFlush() {
    if (GLContext* ctx = ContextOutsidePrimitive()) ctx->flushCommands(*ctx);
}

void APIENTRY glFinish() {
    if (GLContext* ctx = ContextOutsidePrimitive()) ctx->finishCommands(*ctx);
}

}  // namespace kestrel
