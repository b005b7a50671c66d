// The brackets around drawing and around CPU access to the frame buffer.
//
// A DrawBufferLock or a BufferLock comes first, and they nest in any order. Taking the outermost
// may find that the window has changed and validate again, so procedure slots, the clip box and
// buffer sizes are to be read after it. A SurfaceAccess inside it lets the CPU touch the pixels.
#pragma once

#include "core/context.h"

namespace kestrel {

// Held around a batch. While it is held, the window transform yields biased coordinates.
class DrawBufferLock {
public:
    explicit DrawBufferLock(GLContext& ctx);
    DrawBufferLock(const DrawBufferLock&) = delete;
    ~DrawBufferLock();

    // False when the buffers cannot be had; the batch is then dropped without an error.
    explicit operator bool() const { return held; }

private:
    GLContext& ctx;
    ContextProc unlock = nullptr;  // set in the outermost only
    bool held = true;
};

// Held around a pixel operation on the buffers of `mask`.
class BufferLock {
public:
    BufferLock(GLContext& ctx, uint32_t mask);
    BufferLock(const BufferLock&) = delete;
    ~BufferLock();

    explicit operator bool() const { return unlock; }

private:
    GLContext& ctx;
    uint32_t mask;
    void (*unlock)(GLContext&, uint32_t mask) = nullptr;
};

// Lets the chip finish, and makes the selected colour buffers addressable, with the depth buffer
// when `mask` has BUFFER_DEPTH.
class SurfaceAccess {
public:
    SurfaceAccess(GLContext& ctx, uint32_t mask, SurfaceSelection selection) : ctx(ctx) {
        ctx.flushCommands(ctx);
        ctx.waitIdle(ctx);
        ctx.lockSurfaces(ctx, mask, selection);
    }
    // For drawing in the current state.
    explicit SurfaceAccess(GLContext& ctx)
        : SurfaceAccess(ctx, ctx.drawLockMask, SurfaceSelection::DRAW) {}
    SurfaceAccess(const SurfaceAccess&) = delete;
    ~SurfaceAccess() { ctx.unlockSurfaces(ctx); }

private:
    GLContext& ctx;
};

}  // namespace kestrel
