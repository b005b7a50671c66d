// What the other folders may ask of the matrix stacks and the window transform.
#pragma once

#include "core/context.h"

namespace kestrel {

void InstallTransformProcs(GLContext& ctx);
void InitTransformState(GLContext& ctx);
void PickMatrixProcs(GLContext& ctx);

// Sets the unbiased centres, and the centres in use to the same.
void UpdateViewport(GLContext& ctx);
void UpdateDepthRange(GLContext& ctx);
void UpdateWindowClipBox(GLContext& ctx);

// After the scissor box or its enable changed.
void ScissorChanged(GLContext& ctx);

// From drawable coordinates back to GL's window coordinates.
inline float WindowXToDrawable(const GLContext&, float x) { return x; }
inline float WindowYToDrawable(const GLContext& ctx, float y) {
    return ctx.yInverted ? float(ctx.drawableHeight) - ctx.windowYEpsilon - y : y;
}

// The top of the modelview stack, with its inverse up to date.
inline MatrixStackEntry& ModelviewWithInverse(GLContext& ctx) {
    MatrixStackEntry& top = *ctx.modelviewStack.top;
    if (top.inverseStale) ctx.updateInverse(ctx, top);
    return top;
}

}  // namespace kestrel
