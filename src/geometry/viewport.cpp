// What bounds the picture: the viewport and depth range, the scissor box and the user clip planes.
#include "core/protocol.h"
#include "geometry/transform.h"

namespace kestrel {
namespace {

// A box at the far end of the integers must not wrap round.
int32_t FarEdge(int32_t start, int32_t size) {
    // The sum is made in 64 bits, so 2147483000 + 1000 gives 2147484000 and is then cut to
    // 2147483647; in 32 bits it would overflow.
    return int32_t(Min<int64_t>(int64_t(start) + size, INT32_MAX));
}

}  // namespace

// Builds the x and y mapping from the viewport rectangle. It reads yInverted, and the y conversion
// goes by the drawable's present shape, so after a resize it must run once SetDrawableShape has
// finished.
void UpdateViewport(GLContext& ctx) {
    const WindowRect& rect = ctx.state.viewport.rect;
    const float halfWidth = 0.5f * float(rect.width), halfHeight = 0.5f * float(rect.height);

    WindowTransform& window = ctx.windowTransform;
    window.xScale = halfWidth;
    // A negative scale turns the picture over where rows count downwards; the centre below goes
    // through the matching conversion.
    window.yScale = ctx.yInverted ? -halfHeight : halfHeight;
    window.xCenter = window.unbiasedXCenter = float(rect.x) + halfWidth;
    window.yCenter = window.unbiasedYCenter = WindowYToDrawable(ctx, float(rect.y) + halfHeight);
    ctx.matrixChanged(ctx, ctx.modelviewStack.top->composite);
}

void UpdateDepthRange(GLContext& ctx) {
    auto& [zNear, zFar] = ctx.state.viewport.depthRange;
    // The names are references into the state, so the clamped values replace what glDepthRange
    // stored.
    zNear = Clamp(zNear, 0.0, 1.0);
    zFar = Clamp(zFar, 0.0, 1.0);
    // With the range 0 to 1 both terms are half of depthMaximum, so a depth of -1 lands on 0 and
    // +1 on depthMaximum. A zNear above zFar gives a negative scale, which reverses depth.
    ctx.windowTransform.zScale = ctx.depthMaximum / 2 * (zFar - zNear);
    ctx.windowTransform.zCenter = ctx.depthMaximum / 2 * (zFar + zNear);
}

void UpdateWindowClipBox(GLContext& ctx) {
    Box box = {0, 0, ctx.drawableWidth, ctx.drawableHeight};
    if (ctx.state.enables & ENABLE_SCISSOR_TEST) {
        const auto [x, y, width, height] = ctx.state.scissor.scissorBox;
        box = Intersect(box, {x, y, FarEdge(x, width), FarEdge(y, height)});
    }
    // An empty box becomes all zeros and skips the flip. Otherwise rows 10 to 30 of a drawable 100
    // high become 70 to 90; y1 supplies the new y0, so the box stays in order.
    if (box.empty())
        box = {};
    else if (ctx.yInverted)
        box = {box.x0, ctx.drawableHeight - box.y1, box.x1, ctx.drawableHeight - box.y0};

    if (DrawableCore* core = ctx.drawableCore)
        core->setBounds(*core, box.x0, box.y0, box.width(), box.height());
    ctx.clipBox = box;
}

void ScissorChanged(GLContext& ctx) {
    MarkDirty(ctx, DIRTY_SCISSOR, CHIP_DIRTY_SCISSOR);
    ctx.updateClipBox(ctx);
    ctx.drawableResized(ctx);
}

void APIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    if (width < 0 || height < 0) return RecordError(GL_INVALID_VALUE);
    const WindowRect rect = {x, y, Min(width, MAX_VIEWPORT_SIZE), Min(height, MAX_VIEWPORT_SIZE)};
    if (rect == ctx->state.viewport.rect) return;
    ctx->state.viewport.rect = rect;
    // This slot's procedure, RevalidateDrawable, ends in UpdateViewport, which is how the new
    // rectangle reaches the window transform. It must therefore be stored first.
    ctx->drawableChanged(*ctx);
    MarkDirty(*ctx, DIRTY_GENERAL);
}

void APIENTRY glDepthRange(GLclampd zNear, GLclampd zFar) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    ctx->state.viewport.depthRange = {zNear, zFar};
    UpdateDepthRange(*ctx);
    MarkDirty(*ctx, DIRTY_GENERAL | DIRTY_DEPTH);
}

void APIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    if (width < 0 || height < 0) return RecordError(GL_INVALID_VALUE);
    const WindowRect box = {x, y, width, height};
    if (box == ctx->state.scissor.scissorBox) return;
    ctx->state.scissor.scissorBox = box;
    ScissorChanged(*ctx);
}

void APIENTRY glClipPlane(GLenum plane, const GLdouble* equation) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    // Unsigned arithmetic: a plane below GL_CLIP_PLANE0 wraps to a huge index and fails the same
    // single test.
    const GLenum index = plane - GL_CLIP_PLANE0;
    if (index >= MAX_CLIP_PLANES) return RecordError(GL_INVALID_ENUM);
    const float given[4] = {float(equation[0]), float(equation[1]), float(equation[2]),
                            float(equation[3])};
    // The plane is transformed by the inverse of the modelview matrix current at this call, so
    // later matrix changes leave the stored plane alone.
    const Matrix& inverse = ModelviewWithInverse(*ctx).inverse;
    inverse.transform4(ctx->state.transform.clipPlanes[index], given, inverse);
    MarkDirty(*ctx, DIRTY_GENERAL);
}

}  // namespace kestrel
