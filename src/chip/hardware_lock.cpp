// The protocol on the two lock words.
#include "chip/hardware_lock.h"

#include <windows.h>

#include "chip/chip.h"
#include "chip/surfaces.h"
#include "icd/icd.h"

namespace kestrel {
namespace {

// The owner word names only a process. This is which of our contexts it stands for.
constinit std::atomic<const GLContext*> owningContext = nullptr;

void TakeBits(GLContext& ctx, uint32_t bits) {
    // Holds nest: an inner one only counts, so its own bits are not added to the word.
    if (ctx.lockBitHolds++ > 0) return;
    // A failed exchange writes the word it found into free, so free goes back to 0 before the next
    // try; otherwise that try would match the holder's bits and take the lock from it.
    for (uint32_t free = 0; !ctx.hardwareLock->bits.compare_exchange_strong(free, bits); free = 0)
        Sleep(0);
}

void ReleaseBits(GLContext& ctx) {
    if (ctx.lockBitHolds > 0 && --ctx.lockBitHolds == 0)
        ctx.hardwareLock->bits.store(0, std::memory_order_release);
}

// Two contexts of one process share a process id, so a match in the owner word alone would let one
// draw with the other's state on the chip.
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

// No window changes while the lock is held, so what is read here lasts until the unlock.
void TakeSurfaceLock(GLContext& ctx) {
    const DriverMutexLock mutex;
    TakeBits(ctx, HardwareLock::SURFACES);
    if (ctx.hardwareLock->owner == HardwareLock::STATE_LOST) ctx.drawableChanged(ctx);
    ctx.drawableCore->checkMoved(ctx, *ctx.drawableCore);
}

void ClaimHardwareOwner(GLContext& ctx) {
    if (OwnsChip(ctx)) return;
    ctx.validatedBuffers = 0;
    ctx.commandBuffer.stateInDoubt = true;
    ctx.hardwareLock->owner = ctx.processId;
    owningContext = &ctx;
}

// Each pass lowers the depth, and once that is 0 drops a hold as well, so the loop ends.
void AbandonHardware(GLContext& ctx) {
    while (ctx.lockBitHolds > 0) UnlockHardware(ctx);
    const GLContext* self = &ctx;
    // Cleared only if it still names this context, so that another's claim stands.
    owningContext.compare_exchange_strong(self, nullptr);
}

HardwareLockHold::HardwareLockHold(GLContext& ctx) : ctx(ctx) {
    TakeBits(ctx, HardwareLock::DRAWING | HardwareLock::SURFACES);
}

HardwareLockHold::~HardwareLockHold() { ReleaseBits(ctx); }

HardwareLockPause::HardwareLockPause(GLContext& ctx) : ctx(ctx), holds(ctx.lockBitHolds) {
    while (ctx.lockBitHolds > 0) ReleaseBits(ctx);
}

// Only the first pass waits for the word; the rest bring the count back to what it was.
HardwareLockPause::~HardwareLockPause() {
    while (ctx.lockBitHolds < holds) TakeBits(ctx, HardwareLock::SURFACES);
}

}  // namespace kestrel
