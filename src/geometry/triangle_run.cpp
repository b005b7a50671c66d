// The triangles that leave the straight road: those with outlines and those that need clipping.
#include "geometry/triangle_run.h"

#include <iterator>

namespace kestrel {

void RenderOutlined(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c, TriangleEdges edges) {
    const ScopedEdges lent(a, b, c, edges);
    ctx.renderTriangle(ctx, a, b, c);
    ctx.closeListPacket(ctx);
}

void DrawCrossingTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c, TriangleEdges edges) {
    Vertex* const vertices[] = {&a, &b, &c};
    uint32_t codes;
    if (!PrepareCrossing(ctx, vertices, std::size(vertices), codes)) return;
    const ScopedEdges lent(a, b, c, edges);
    ctx.clipTriangle(ctx, a, b, c, codes);
}

}  // namespace kestrel
