// The triangles that leave the straight road: those with outlines and those that need clipping.
#include "geometry/triangle_run.h"

#include <iterator>

namespace kestrel {

// Draws the triangles that cannot join an open vertex run, lending each its edge flags for the
// length of the call.
void RenderOutlined(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c, TriangleEdges edges) {
    const ScopedEdges lent(a, b, c, edges);
    ctx.renderTriangle(ctx, a, b, c);
    ctx.closeListPacket(ctx);
}

void OutlineIfEmpty(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c, TriangleEdges edges) {
    const GLenum* mode = ctx.state.polygon.mode;
    if (mode[FACE_FRONT] == GL_FILL || mode[FACE_BACK] != mode[FACE_FRONT] ||
        ctx.featureFlags & (FEATURE_CULL_FACE | FEATURE_TWO_SIDED))
        return;
    // Only an area of exactly zero qualifies; WalkPolygon has already passed the triangle to
    // TriangleRun::Add, which deals with those that have one.
    if (RoundToFloat(SignedArea(a, b, c)) == 0) RenderOutlined(ctx, a, b, c, edges);
}

void DrawCrossingTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c, TriangleEdges edges) {
    Vertex* const vertices[] = {&a, &b, &c};
    uint32_t codes;
    // `codes` is filled in here and is used only when the call succeeds.
    if (!PrepareCrossing(ctx, vertices, std::size(vertices), codes)) return;
    const ScopedEdges lent(a, b, c, edges);
    ctx.clipTriangle(ctx, a, b, c, codes);
}

}  // namespace kestrel
