// The bracket around a change of the drawable that a context is bound to.
#pragma once

#include <optional>

#include "chip/chip.h"
#include "icd/icd.h"

namespace kestrel {

// The driver mutex, then the hardware lock: no other thread draws, blits or follows a window
// meanwhile, and no window changes. A memory DC is one thread's at a time, and needs neither.
class DrawableLock {
public:
    explicit DrawableLock(GLContext& ctx) {
        if (!ctx.drawableCore->link) return;
        mutex.emplace();
        hardware.emplace(ctx);
    }

private:
    std::optional<DriverMutexLock> mutex;
    std::optional<HardwareLockHold> hardware;
};

}  // namespace kestrel
