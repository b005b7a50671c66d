// Where a drawable's buffers lie: for the chip, for the display driver's swap, and for the CPU.
#pragma once

#include "core/context.h"

namespace kestrel {

inline bool DrawsIntoBitmap(const GLContext& ctx) { return ctx.drawableCore->visual->memoryDc; }

ContextBuffer& BufferOfKind(GLContext& ctx, uint32_t kind);

// Takes in the address of a buffer that was just locked. False when the chip's memory is out of
// reach.
bool LocateBuffer(GLContext& ctx, uint32_t kind);

// Works out the window's origin and bias and subtracts the bias, and sends the surface registers.
void EmitSurfaceSetup(GLContext& ctx);
// Its counterpart where the chip has no part in drawing.
void SetUpBitmapSurface(GLContext& ctx);

// Into the chip's coordinates for as long as a lock is held, and back.
inline void SubtractWindowBias(GLContext& ctx) {
    WindowTransform& transform = ctx.windowTransform;
    transform.xCenter = transform.unbiasedXCenter - ctx.windowBias.x;
    transform.yCenter = transform.unbiasedYCenter - ctx.windowBias.y;
}
void ApplyWindowBias(GLContext& ctx);

// Tell the display driver what a swap is to present.
void PublishBackBuffer(GLContext& ctx);
void WithdrawBackBuffer(GLContext& ctx);

// Point the tiled buffers of a lock at their linear windows, and back. They nest.
void LockSurfacesForCpu(GLContext& ctx, uint32_t mask, SurfaceSelection selection);
void UnlockSurfacesForCpu(GLContext& ctx);

}  // namespace kestrel
