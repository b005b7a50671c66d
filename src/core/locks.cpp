#include "core/locks.h"

#include "core/protocol.h"

namespace kestrel {

// Locking is when a covered window or a lost surface comes to light. The procedures picked before
// that no longer fit, so the lock is given back for one more validation.

DrawBufferLock::DrawBufferLock(GLContext& ctx) : ctx(ctx) {
    if (ctx.drawBufferLockCount++ > 0) return;
    const bool outermost = ctx.bufferLockCount == 0;
    if (outermost && ctx.chipTextureStale && ctx.chipTextureStale.exchange(false))
        MarkDirty(ctx, DIRTY_GENERAL);
    if (outermost && ctx.dirtyGroups) Validate(ctx);
    held = ctx.lockDrawBuffers(ctx);
    if (outermost && ctx.dirtyGroups) {
        if (held) ctx.unlockDrawBuffers(ctx);
        Validate(ctx);
        held = ctx.lockDrawBuffers(ctx);
    }
    if (held)
        unlock = ctx.unlockDrawBuffers;
    else
        ctx.drawBufferLockCount--;
}

DrawBufferLock::~DrawBufferLock() {
    if (held) ctx.drawBufferLockCount--;
    if (unlock) unlock(ctx);
}

BufferLock::BufferLock(GLContext& ctx, uint32_t mask) : ctx(ctx), mask(mask) {
    const bool outermost = ctx.bufferLockCount == 0 && ctx.drawBufferLockCount == 0;
    bool held = ctx.lockBuffers(ctx, mask);
    if (outermost && ctx.dirtyGroups) {
        if (held) ctx.unlockBuffers(ctx, mask);
        Validate(ctx);
        held = ctx.lockBuffers(ctx, mask);
    }
    if (!held) return;
    unlock = ctx.unlockBuffers;
    ctx.bufferLockCount++;
}

BufferLock::~BufferLock() {
    if (!unlock) return;
    ctx.bufferLockCount--;
    unlock(ctx, mask);
}

}  // namespace kestrel
