// The lock by which all contexts of all processes share the chip, and whose state is in it.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/context.h"

namespace kestrel {

// In the display driver's memory.
struct HardwareLock {
    static constexpr uint32_t DRAWING = 0x1, SURFACES = 0x2;
    // Also written when any window moves or is covered.
    static constexpr int32_t STATE_LOST = -2;

    std::atomic<uint32_t> bits;
    std::atomic<int32_t> owner;  // a process id
};
static_assert(sizeof(HardwareLock) == 8);

// Take the drawing lock if the chip still holds this context's state. When they return false,
// nothing is held, and the caller must do a full lock.
bool LockHardware(GLContext& ctx);
inline constexpr auto LockHardwareTwin = LockHardware;
bool LockHardwareForCpu(GLContext& ctx);

// Releases one level of the drawing lock; with none taken, releases a full lock and returns false.
bool UnlockHardware(GLContext& ctx);

// The start of a full lock: takes the surface lock, and catches up with the window under it.
void TakeSurfaceLock(GLContext& ctx);

// Under the lock. Taking the chip over from another puts all that the context knew in doubt.
void ClaimHardwareOwner(GLContext& ctx);

// At destruction: releases the lock whatever its depth.
void AbandonHardware(GLContext& ctx);

}  // namespace kestrel
