#include "core/locks.h"

#include "core/protocol.h"
#include "icd/drawable_lock.h"

namespace kestrel {
namespace {

// Another context may have changed or evicted the texture that this one's registers name.
bool NeedsValidation(GLContext& ctx) {
    if (ctx.chipTextureStale && ctx.chipTextureStale.exchange(false)) MarkDirty(ctx, DIRTY_GENERAL);
    return ctx.dirtyGroups;
}

// Locking is when a covered window or a lost surface comes to light. The procedures picked before
// that no longer fit, so the lock is given back and taken again after one more validation, through
// which the window is kept from changing.
template <class Lock>
bool RevalidateAndLock(GLContext& ctx, Lock lock) {
    const DrawableLock unchanging(ctx);
    ctx.drawableCore->checkMoved(ctx, *ctx.drawableCore);
    Validate(ctx);
    return lock();
}

}  // namespace

DrawBufferLock::DrawBufferLock(GLContext& ctx) : ctx(ctx) {
    if (ctx.drawBufferLockCount++ > 0) return;
    const bool outermost = ctx.bufferLockCount == 0;
    if (outermost && NeedsValidation(ctx)) Validate(ctx);
    held = ctx.lockDrawBuffers(ctx);
    if (outermost && NeedsValidation(ctx)) {
        if (held) ctx.unlockDrawBuffers(ctx);
        held = RevalidateAndLock(ctx, [&] { return ctx.lockDrawBuffers(ctx); });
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
        held = RevalidateAndLock(ctx, [&] { return ctx.lockBuffers(ctx, mask); });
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
