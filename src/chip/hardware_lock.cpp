// The protocol on the two lock words.
#include "chip/hardware_lock.h"

#include <windows.h>

#include "chip/chip.h"
#include "chip/surfaces.h"

namespace kestrel {
namespace {

// The owner word names only a process. This is which of our contexts it stands for.
constinit std::atomic<const GLContext*> owningContext = nullptr;

void TakeBits(GLContext& ctx, uint32_t bits) {
    for (uint32_t free = 0; !ctx.hardwareLock->bits.compare_exchange_strong(free, bits); free = 0)
        Sleep(0);
    ctx.lockBitsHeld = true;
}

void ReleaseBits(GLContext& ctx) {
    if (ctx.lockBitsHeld) ctx.hardwareLock->bits.store(0, std::memory_order_release);
    ctx.lockBitsHeld = false;
}

bool OwnsChip(const GLContext& ctx) {
    return ctx.hardwareLock->owner == ctx.processId && owningContext == &ctx;
}

}  // namespace

bool LockHardware(GLContext& ctx) {
    if (ctx.hardwareLockDepth++ > 0) return true;
    TakeBits(ctx, HardwareLock::DRAWING | HardwareLock::SURFACES);
    if (!OwnsChip(ctx)) {
        UnlockHardware(ctx);
        return false;
    }
    if (ctx.shadow.dirty & CHIP_DIRTY_SURFACES)
        ctx.emitSurfaceSetup(ctx);
    else
        SubtractWindowBias(ctx);
    return true;
}

bool LockHardwareForCpu(GLContext&) { return false; }

bool UnlockHardware(GLContext& ctx) {
    const bool counted = ctx.hardwareLockDepth > 0;
    if (counted) ctx.hardwareLockDepth--;
    if (ctx.hardwareLockDepth == 0) ReleaseBits(ctx);
    return counted;
}

// Revalidating may wait for the driver mutex, so it comes before the lock.
bool TakeSurfaceLock(GLContext& ctx) {
    std::atomic<int32_t>& owner = ctx.hardwareLock->owner;
    int32_t lost = HardwareLock::STATE_LOST;
    if (owner.compare_exchange_strong(lost, HardwareLock::NOBODY)) ctx.drawableChanged(ctx);
    ctx.drawableCore->checkMoved(ctx, *ctx.drawableCore);
    TakeBits(ctx, HardwareLock::SURFACES);
    return owner != HardwareLock::STATE_LOST;
}

void ClaimHardwareOwner(GLContext& ctx) {
    if (OwnsChip(ctx)) return;
    ctx.validatedBuffers = 0;
    ctx.commandBuffer.stateInDoubt = true;
    ctx.hardwareLock->owner = ctx.processId;
    owningContext = &ctx;
}

void AbandonHardware(GLContext& ctx) {
    while (UnlockHardware(ctx)) {
    }
    const GLContext* self = &ctx;
    owningContext.compare_exchange_strong(self, nullptr);
}

HardwareLockPause::HardwareLockPause(GLContext& ctx)
    : ctx(ctx), bits(ctx.lockBitsHeld ? ctx.hardwareLock->bits.load() : 0) {
    ReleaseBits(ctx);
}

HardwareLockPause::~HardwareLockPause() {
    if (bits) TakeBits(ctx, bits);
}

SubmissionLock::SubmissionLock(GLContext& ctx) : ctx(ctx), taken(!ctx.lockBitsHeld) {
    if (taken) TakeBits(ctx, HardwareLock::DRAWING | HardwareLock::SURFACES);
}

SubmissionLock::~SubmissionLock() {
    if (taken) ReleaseBits(ctx);
}

}  // namespace kestrel
