// Whole-buffer state: the draw buffer, the write masks, the clear values, and glClear.
#include "state/colors.h"
#include "state/commands.h"

namespace kestrel {
namespace {

// Any bit outside these makes glClear refuse the whole call, valid bits included.
constexpr GLbitfield CLEAR_BITS =
    GL_COLOR_BUFFER_BIT | GL_ACCUM_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;

// The error that naming `mode` raises, or GL_NO_ERROR and the buffers that it comes down to.
GLenum ResolveDrawBuffer(const Visual& visual, GLenum mode, GLenum& effective) {
    // `effective` may be read only after GL_NO_ERROR: some failing cases leave it unset, and
    // GL_BACK sets it even where there is no back buffer.
    switch (mode) {
        case GL_NONE: effective = GL_NONE; return GL_NO_ERROR;
        case GL_FRONT:
        case GL_FRONT_LEFT: effective = GL_FRONT; return GL_NO_ERROR;
        case GL_BACK:
        case GL_BACK_LEFT:
            effective = GL_BACK;
            return visual.doubleBuffered ? GL_NO_ERROR : GL_INVALID_OPERATION;
        // Without a back buffer these come down to the front one and raise no error, unlike
        // GL_BACK.
        case GL_LEFT:
        case GL_FRONT_AND_BACK:
            effective = visual.doubleBuffered ? GL_FRONT_AND_BACK : GL_FRONT;
            return GL_NO_ERROR;
        case GL_FRONT_RIGHT:
        case GL_BACK_RIGHT:
        case GL_RIGHT: return GL_INVALID_OPERATION;
        // No pixel format has auxiliary buffers.
        default: return InRange(mode, GL_AUX0, GL_AUX3) ? GL_INVALID_OPERATION : GL_INVALID_ENUM;
    }
}

// With GL_NONE neither test holds and nothing is cleared.
void ClearColorBuffers(GLContext& ctx) {
    const GLenum which = ctx.state.color.drawBuffer;
    if (which == GL_FRONT || which == GL_FRONT_AND_BACK) ctx.frontBuffer.clear(ctx.frontBuffer);
    if (which == GL_BACK || which == GL_FRONT_AND_BACK) ctx.backBuffer.clear(ctx.backBuffer);
}

}  // namespace

void APIENTRY glDrawBuffer(GLenum mode) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    GLenum effective;
    if (const GLenum error = ResolveDrawBuffer(ctx->visual, mode, effective))
        return RecordError(error);

    ColorBufferAttribs& color = ctx->state.color;
    // Kept even when the buffers stay the same. On a double-buffered visual, GL_BACK_LEFT after
    // GL_BACK changes this name, but `effective` is GL_BACK both times, so nothing is marked
    // dirty.
    color.requestedDrawBuffer = mode;
    if (effective == color.drawBuffer) return;
    color.drawBuffer = effective;
    MarkDirty(*ctx, DIRTY_GENERAL, CHIP_DIRTY_SURFACES | CHIP_DIRTY_SCISSOR);
}

void APIENTRY glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    // Storing into bool makes any nonzero value true, so 255 and GL_TRUE end up alike.
    const GLboolean given[] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i) ctx->state.color.colorMask[i] = given[i];
    MarkDirty(*ctx, DIRTY_GENERAL);
}

void APIENTRY glIndexMask(GLuint mask) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    // Bits that the buffer does not have are dropped: with a full mask of 0xFF, 0x1F0 is stored as
    // 0xF0.
    ctx->state.color.indexMask = mask & FullIndexMask(*ctx);
    MarkDirty(*ctx, DIRTY_GENERAL);
}

void APIENTRY glDepthMask(GLboolean flag) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    ctx->state.depth.writeMask = flag;
    MarkDirty(*ctx, DIRTY_DEPTH, CHIP_DIRTY_DRAW_CONTROL);
}

void APIENTRY glStencilMask(GLuint mask) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    // With 8 stencil bits 0x1FF is stored as 0xFF; with none the full mask is 0, and so is the
    // result.
    ctx->state.stencil.writeMask = mask & FullStencilMask(*ctx);
    ctx->dirtyTests |= DIRTY_STENCIL_FUNC;
    MarkDirty(*ctx, DIRTY_GENERAL);
}

// Queued commands do not depend on the clear values, so setting one submits nothing.

void APIENTRY glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    if (GLContext* ctx = ContextOutsidePrimitive())
        ctx->state.color.clearColor = ClampChannels({red, green, blue, alpha}, 0, 1);
}

// Stores the index in sixteenths, wrapped to the range of the buffer rather than clamped. With a
// full index mask of 255, `mask` is 256 x 16 - 1 = 4095. An index of 257.5 becomes 4120, the mask
// leaves 24, and 1.5 is stored. Finer fractions are truncated.
void APIENTRY glClearIndex(GLfloat index) {
    constexpr uint32_t FRACTION_STEPS = 16;
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    const uint32_t mask = (FullIndexMask(*ctx) + 1) * FRACTION_STEPS - 1;
    const uint32_t fixed = TruncateToInt(index * FRACTION_STEPS) & mask;
    ctx->state.color.clearIndex = float(fixed) / FRACTION_STEPS;
}

void APIENTRY glClearAccum(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    // Accumulation values are signed, hence -1 as the lower limit where glClearColor has 0.
    ctx->state.accum.clearValue = ClampChannels({red, green, blue, alpha}, -1, 1);
    MarkDirty(*ctx, DIRTY_GENERAL);
}

void APIENTRY glClearDepth(GLclampd depth) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    ctx->state.depth.clearValue = Clamp(depth, 0.0, 1.0);
    MarkDirty(*ctx, DIRTY_GENERAL);
}

void APIENTRY glClearStencil(GLint value) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    ctx->state.stencil.clearValue = value & FullStencilMask(*ctx);
    MarkDirty(*ctx, DIRTY_GENERAL);
}

void APIENTRY glClear(GLbitfield mask) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    // The fast clears take no lock, and so would not notice that the window has moved.
    ctx->drawableCore->checkMoved(*ctx, *ctx->drawableCore);
    // Pending state changes have to take effect before the queue is flushed and the buffers are
    // cleared.
    if (ctx->beginMode == BEGIN_NEEDS_VALIDATION) Validate(*ctx);
    // Drawing queued earlier must reach the buffers before the clear, or it would appear on top of
    // it. This happens ahead of the check of `mask`, so even a refused call flushes.
    ctx->flushCommands(*ctx);
    if (mask & ~CLEAR_BITS) return RecordError(GL_INVALID_VALUE);
    // In selection and feedback mode the framebuffer is left alone, and no error is raised.
    if (ctx->renderMode != GL_RENDER) return;

    const Visual& visual = ctx->visual;
    if (mask & GL_COLOR_BUFFER_BIT) ClearColorBuffers(*ctx);
    // Naming a buffer that the visual lacks is not an error; its bit is simply passed over, here
    // and for stencil and depth.
    if (mask & GL_ACCUM_BUFFER_BIT && visual.hasAccum) ctx->accumBuffer.clear(ctx->accumBuffer);
    if (mask & GL_STENCIL_BUFFER_BIT && visual.hasStencil)
        ctx->stencilBuffer.clear(ctx->stencilBuffer);
    if (mask & GL_DEPTH_BUFFER_BIT && visual.hasDepth) ctx->depthBuffer.clear(ctx->depthBuffer);
}

}  // namespace kestrel
