// What the other folders may ask of the chip back end.
#pragma once

#include "core/context.h"

namespace kestrel {

// At creation: the replay region, register defaults, registration, driver handle, command buffer.
// DetachFromChip gives back whatever of that, of the channel and of the hardware lock is held.
bool AttachToChip(GLContext& ctx);
void DetachFromChip(GLContext& ctx);

// Does nothing for a context that has opened it already.
void OpenDriverChannel(GLContext& ctx);

// At every bind, after the buffers are attached: its own slots, the lock slots, and the picks that
// it wraps; the software-only forms when the drawable is a memory DC.
void InstallChipProcs(GLContext& ctx);
void MarkChipRegistersDirty(GLContext& ctx);

void InitColorBufferProcs(ColorBuffer& buffer, GLContext& ctx);
void InitDepthBufferProcs(GLContext& ctx);
void InitStencilBufferProcs(GLContext& ctx);

// Safe at any time after AttachToChip. A flush takes the hardware lock unless it is held.
void FlushCommandBuffer(GLContext& ctx);
void WaitForEngineIdle(GLContext& ctx);

// Keeps other contexts off the chip, and the window system from changing any window. It nests with
// itself and with the locks around drawing.
class HardwareLockHold {
public:
    explicit HardwareLockHold(GLContext& ctx);
    HardwareLockHold(const HardwareLockHold&) = delete;
    ~HardwareLockHold();

private:
    GLContext& ctx;
};

// Lets go of the hardware lock, if the context holds it, for work that needs the driver mutex.
class HardwareLockPause {
public:
    explicit HardwareLockPause(GLContext& ctx);
    HardwareLockPause(const HardwareLockPause&) = delete;
    ~HardwareLockPause();

private:
    GLContext& ctx;
    int holds;
};

bool QueryDriverState(GLContext& ctx);
uint8_t* QueryFrameBufferAddress(GLContext& ctx);
bool QueryVideoMemory(GLContext& ctx, int32_t& total, int32_t& available);

void SetFrameBufferBase(GLContext& ctx, uint8_t* address);
void PublishSwapHint(GLContext& ctx, DrawableCore& core);
void FetchSwapHint(GLContext& ctx, DrawableCore& core);
void InvalidateDeviceState(GLContext& ctx);
void SetDeviceFlags(GLContext& ctx, uint32_t flags, bool set);
void SetBufferRegionsUnavailable(GLContext& ctx);
void CheckBufferRegionMemory(GLContext& ctx, uint32_t bytesNeeded);
uint8_t* LookupSurfaceAddress(GLContext& ctx, uint32_t buffer, int& pitch);

// Where in the aperture a locked local surface lies, from the address that DirectDraw gave. Null
// while the channel is not open.
uint8_t* TranslateSurfaceAddress(GLContext& ctx, const void* locked);

}  // namespace kestrel
