// The stages that spans and lines have in common, and the chain that spans run through.
#pragma once

#include "swrast/coverage.h"

namespace kestrel {

void PickSpanStages(GLContext& ctx);

// True when vertex colours differ, as they do under per-vertex fog even with flat shading.
inline bool InterpolatesColor(const GLContext& ctx) {
    return ctx.featureFlags & (FEATURE_SMOOTH | FEATURE_VERTEX_FOG);
}

// The stencil and depth stages must wait for these tests, and these for the colours.
inline bool TestsColor(const GLContext& ctx) {
    return ctx.featureFlags & (FEATURE_ALPHA_TEST | FEATURE_INDEX_TEST);
}

// True when no fragment can change any buffer.
inline bool DepthRejectsAll(const GLContext& ctx) {
    return (ctx.featureFlags & (FEATURE_DEPTH_TEST | FEATURE_STENCIL_TEST)) == FEATURE_DEPTH_TEST &&
           ctx.state.depth.func == GL_NEVER;
}

// Each appends whichever of its stages are in force.
void AppendShadingStages(const GLContext& ctx, const StageChain& chain);  // colour, texture, fog
void AppendColorTestStage(const GLContext& ctx, const StageChain& chain);
void AppendSpanDepthStages(const GLContext& ctx, const StageChain& chain);  // with stencil
void AppendLineDepthStages(const GLContext& ctx, const StageChain& chain);

}  // namespace kestrel
