// What the geometry pipeline and the procedures that draw its primitives agree on.
#pragma once

#include "core/context.h"

namespace kestrel {

// Does whatever of `needs` the vertex still lacks.
inline void CompleteVertex(GLContext& ctx, Vertex& v, uint32_t needs) {
    if (needs & ~v.flags)
        ctx.completeVertex[(v.flags & VERTEX_SIZE_MASK) >> VERTEX_SIZE_SHIFT](ctx, v, needs);
}

// The face of the triangle being rendered. It follows the primitive that the triangle is part of,
// and cannot be told from the order of the three vertices.
inline Face TriangleFace(const GLContext& ctx) { return ctx.faceOfAreaSign[ctx.areaSign]; }

// About 2^-32, by the size of the depth buffer's elements.
inline float DepthScaleForBits(const GLContext& ctx) {
    constexpr float NARROW = FloatFromBits(0x2F800080), WIDE = FloatFromBits(0x2F800001);
    return ctx.depthBuffer.bits < 32 ? NARROW : WIDE;
}

// Window depth for each unit of polygon offset.
inline float PolygonOffsetScale(const GLContext& ctx) {
    return RoundToFloat(DepthScaleForBits(ctx) * ctx.depthBuffer.depthScale);
}

// What polygon offset adds to Vertex::window.z. Whoever computes a batch's window coordinates adds
// it; the rasterizers clamp the sum to the depth range. Rounded as the vertex routines round it.
inline float PolygonDepthOffset(const GLContext& ctx) {
    if (!(ctx.featureFlags & FEATURE_OFFSET)) return 0;
    const auto& polygon = ctx.state.polygon;
    return RoundToFloat(RoundToFloat(polygon.offsetUnits + polygon.offsetFactor) *
                        PolygonOffsetScale(ctx));
}

}  // namespace kestrel
