// Locking a drawable's buffers for a batch or a pixel operation.
//
// A context that still owns the chip takes only the drawing lock and sends the registers that
// changed. Otherwise it takes a full lock: it catches up with its window, locks the buffers to
// learn where they are, claims the chip and sends all its state. A lock inside another adds only
// buffers.
#include "chip/buffer_locks.h"

#include "chip/chip.h"
#include "chip/hardware_lock.h"
#include "chip/register_shadow.h"
#include "chip/surfaces.h"
#include "icd/icd.h"

namespace kestrel {
namespace {

constexpr uint32_t LOCK_ORDER[] = {BUFFER_FRONT, BUFFER_BACK, BUFFER_DEPTH, BUFFER_STENCIL,
                                   BUFFER_ACCUM};

// Under page flipping the colour buffers' addresses stay as the first lock found them.
uint32_t BuffersKeptByFlipping(const GLContext& ctx) {
    if (!(ctx.chipOptions & OPTION_PAGE_FLIP)) return 0;
    return ctx.validatedBuffers & (BUFFER_FRONT | BUFFER_BACK);
}

void UnlockDrawableBuffers(GLContext& ctx, uint32_t mask) {
    for (uint32_t kind : LOCK_ORDER) {
        DrawableBuffer* buffer = mask & kind ? BufferOfKind(ctx, kind).drawableBuffer : nullptr;
        if (buffer) buffer->unlock(*buffer);
    }
}

// All or none. A buffer that the pixel format lacks is passed over.
bool LockDrawableBuffers(GLContext& ctx, uint32_t mask) {
    uint32_t locked = 0;
    for (uint32_t kind : LOCK_ORDER) {
        DrawableBuffer* buffer = mask & kind ? BufferOfKind(ctx, kind).drawableBuffer : nullptr;
        if (!buffer) continue;
        if (buffer->lock(*buffer)) locked |= kind;
        if (!(locked & kind) || !LocateBuffer(ctx, kind)) {
            UnlockDrawableBuffers(ctx, locked);
            return false;
        }
    }
    return true;
}

bool LockNested(GLContext& ctx, uint32_t mask) {
    if (!LockDrawableBuffers(ctx, mask)) return false;
    if (mask & ~ctx.heldBuffers) {
        ctx.heldBuffers |= mask;
        ctx.emitSurfaceSetup(ctx);
    }
    return true;
}

bool LockInFull(GLContext& ctx, uint32_t mask, uint32_t* lockedForBatch) {
    TakeSurfaceLock(ctx);
    FlushCommandBuffer(ctx);
    ctx.claimHardware(ctx);

    if (lockedForBatch) *lockedForBatch &= ~BuffersKeptByFlipping(ctx);
    const uint32_t locked = lockedForBatch ? *lockedForBatch : mask;
    // Set first: if locking has to make a lost surface anew, it withdraws them again.
    ctx.validatedBuffers |= mask;
    if (!surfacesUsable || !LockDrawableBuffers(ctx, locked)) {
        ctx.validatedBuffers = 0;
        ctx.unlockHardware(ctx);
        return false;
    }
    ctx.heldBuffers = mask;
    ctx.commandBuffer.stateInDoubt = false;
    ctx.emitSurfaceSetup(ctx);
    EmitUnitVertexW(ctx);
    EmitAllChipRegisters(ctx);
    return true;
}

bool LockBitmap(GLContext& ctx, uint32_t mask) {
    ctx.drawableCore->checkMoved(ctx, *ctx.drawableCore);
    if (!LockDrawableBuffers(ctx, mask)) return false;
    ctx.heldBuffers = mask;
    ctx.emitSurfaceSetup(ctx);
    return true;
}

// A batch may get by with fewer buffers locked; it is told which its Unlock must be given.
bool Lock(GLContext& ctx, uint32_t mask, uint32_t* lockedForBatch = nullptr) {
    mask |= BUFFER_FRONT;
    if (lockedForBatch) *lockedForBatch = mask;
    const bool held = ctx.lockNesting        ? LockNested(ctx, mask)
                      : DrawsIntoBitmap(ctx) ? LockBitmap(ctx, mask)
                                             : LockInFull(ctx, mask, lockedForBatch);
    ctx.lockNesting += held;
    return held;
}

void Unlock(GLContext& ctx, uint32_t locked) {
    if (locked) UnlockDrawableBuffers(ctx, locked);
    if (--ctx.lockNesting > 0) return;
    // Another thread may evict or resize what waiting words name.
    if (attachedThreadCount > 1) FlushCommandBuffer(ctx);
    ctx.heldBuffers = 0;
    ctx.applyWindowBias(ctx);
    ctx.unlockHardware(ctx);
}

bool LockBuffersForCpu(GLContext& ctx, uint32_t mask) { return Lock(ctx, mask); }

void UnlockBuffersForCpu(GLContext& ctx, uint32_t mask) { Unlock(ctx, mask | BUFFER_FRONT); }

bool LockDrawBuffersForCpu(GLContext& ctx) {
    return Lock(ctx, ctx.drawLockMask, &ctx.lockedDrawBuffers);
}

void UnlockDrawBuffersForCpu(GLContext& ctx) { Unlock(ctx, ctx.lockedDrawBuffers); }

// For the buffers that the chip can draw: one colour buffer, with or without depth.
bool LockColorDepthForCpu(GLContext& ctx) {
    if (ctx.lockNesting || ctx.drawLockMask & ~ctx.validatedBuffers || !surfacesUsable)
        return LockDrawBuffersForCpu(ctx);
    ctx.heldBuffers = ctx.drawLockMask | BUFFER_FRONT;
    if (!ctx.lockHardware(ctx)) return LockDrawBuffersForCpu(ctx);

    ctx.lockNesting = 1;
    ctx.lockedDrawBuffers = 0;
    SetChipScissor(ctx, DrawingBox(ctx));
    if (ctx.shadow.dirty & ~CHIP_DIRTY_FOG_TABLE) EmitDirtyChipRegisters(ctx);
    EmitUnitVertexW(ctx);
    return true;
}

constexpr auto LockColorBufferForCpu = LockColorDepthForCpu;
constexpr auto UnlockColorBufferForCpu = UnlockDrawBuffersForCpu;
constexpr auto UnlockColorDepthForCpu = UnlockDrawBuffersForCpu;

// Only the window's own thread is told when the display returns to a mode that the chip can draw.
bool SkipDrawBufferLock(GLContext& ctx) {
    ctx.drawableCore->checkMoved(ctx, *ctx.drawableCore);
    WithdrawBackBuffer(ctx);
    return false;
}

bool SkipBufferLock(GLContext& ctx, uint32_t) { return SkipDrawBufferLock(ctx); }
void SkipBufferUnlockMask(GLContext&, uint32_t) {}

void SkipBufferUnlock(GLContext& ctx) {
    ctx.heldBuffers = 0;
    ctx.applyWindowBias(ctx);
}

// A screen saver that itself draws with GL cannot lock the screen, and writes to it regardless.
bool SkipDrawBufferLockSoftware(GLContext& ctx) {
    WithdrawBackBuffer(ctx);
    if (ctx.drawLockMask != BUFFER_FRONT || !ctx.drawableCore->front.base) return false;
    RefreshContextBuffer(ctx.frontBuffer);
    ctx.heldBuffers = BUFFER_FRONT;
    SetUpBitmapSurface(ctx);
    return true;
}

bool IsScreenSaverWithoutSurfaces(const GLContext& ctx) {
    return ctx.chipOptions & DEVICE_SCREEN_SAVER && !ctx.chipPathEnabled && !surfacesUsable &&
           !ctx.visual.doubleBuffered;
}

// A window that is clipped and not in front may change at any time, so it is checked every batch.
auto ChooseHardwareLock(const GLContext& ctx) -> bool (*)(GLContext&) {
    if (ctx.chipOptions & DEVICE_SCREEN_SAVER) return LockHardwareForCpu;
    if (ctx.chipOptions & DEVICE_FULL_SCREEN) return LockHardware;
    if (!(ctx.featureFlags & FEATURE_CLIPPED_FRONT)) return LockHardwareTwin;
    return ctx.chipOptions & DEVICE_UNFOCUSED ? LockHardwareForCpu : LockHardware;
}

}  // namespace

void InstallBufferLocks(GLContext& ctx) {
    const bool window = !DrawsIntoBitmap(ctx);
    const bool suspended = ctx.chipOptions & DEVICE_UNSUPPORTED_MODE;
    if (window && (suspended || IsScreenSaverWithoutSurfaces(ctx))) {
        ctx.lockBuffers = SkipBufferLock;
        ctx.unlockBuffers = SkipBufferUnlockMask;
        ctx.lockDrawBuffers = suspended ? SkipDrawBufferLock : SkipDrawBufferLockSoftware;
        ctx.unlockDrawBuffers = SkipBufferUnlock;
        return;
    }

    ctx.lockBuffers = LockBuffersForCpu;
    ctx.unlockBuffers = UnlockBuffersForCpu;
    ctx.lockHardware = ChooseHardwareLock(ctx);
    if (!window || ctx.drawBothBuffers || ctx.drawLockMask & BUFFER_STENCIL) {
        ctx.lockDrawBuffers = LockDrawBuffersForCpu;
        ctx.unlockDrawBuffers = UnlockDrawBuffersForCpu;
    } else if (ctx.drawLockMask & BUFFER_DEPTH) {
        ctx.lockDrawBuffers = LockColorDepthForCpu;
        ctx.unlockDrawBuffers = UnlockColorDepthForCpu;
    } else {
        ctx.lockDrawBuffers = LockColorBufferForCpu;
        ctx.unlockDrawBuffers = UnlockColorBufferForCpu;
    }
}

}  // namespace kestrel
