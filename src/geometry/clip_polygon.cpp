// The polygon clipper: cuts a convex polygon plane by plane, and draws what is left as a fan.
#include <iterator>

#include "geometry/clip.h"
#include "geometry/triangle_run.h"

namespace kestrel {
namespace {

// Cuts a polygon against the planes in its clip codes, one after another, and draws the rest as a
// fan around its first vertex. Two lists of vertex pointers take turns as input and output, while
// the new vertices come from the context's clip pool. Triangles and quads share this path, and a
// polygon with no plane to cut goes straight to drawing, without completion or projection.
constexpr int QUAD_CORNERS = 4;

// Append checks no bound: there is room for a quad's corners and the whole clip pool, so no larger
// polygon may enter the cutting.
struct Polygon {
    Vertex* vertices[QUAD_CORNERS + CLIP_POOL_SIZE];
    int count;

    void Append(Vertex* v) { vertices[count++] = v; }
};

// Takes its new vertices from `spare` on. False when nothing is left to draw.
bool CutPolygon(GLContext& ctx, const ClipPlane& plane, const Polygon& in, Polygon& out,
                Vertex*& spare) {
    const Vertex* const spareEnd = spare + NEW_VERTICES_PER_PLANE;
    // Starting from the last vertex covers the closing edge. With v0 and v1 inside and v2 outside,
    // the output is a cut on v2-v0, then v0, v1 and a cut on v1-v2.
    const Vertex* previous = in.vertices[in.count - 1];
    bool wasInside = plane.Distance(*previous) >= 0;
    out.count = 0;
    for (int i = 0; i < in.count; i++) {
        Vertex* v = in.vertices[i];
        const bool inside = plane.Distance(*v) >= 0;
        if (inside != wasInside) {
            if (spare == spareEnd) return false;
            // The inside vertex goes first whichever way the edge runs, so two polygons that share
            // the edge hand Cut the same arguments.
            if (!plane.Cut(ctx.polygonClipInterpolate, *spare, inside ? *v : *previous,
                           inside ? *previous : *v))
                return false;
            // The edge along the plane is a boundary; what remains of an edge is what it was.
            spare->edgeFlag = inside ? previous->edgeFlag : true;
            out.Append(spare++);
        }
        if (inside) out.Append(v);
        previous = v;
        wasInside = inside;
    }
    return out.count >= 3;
}

template <StripMode Kind>
void RenderFan(GLContext& ctx, Vertex* const* v, int count) {
    TriangleRun<Kind> run(ctx);
    // Five vertices give three triangles, (0,1,2), (0,2,3) and (0,3,4); the two flags tell
    // PolygonEdges which is first and which last.
    for (int k = 2; k < count; k++) {
        Vertex &a = *v[0], &b = *v[k - 1], &c = *v[k];
        const TriangleEdges edges = PolygonEdges(a, b, c, k == 2, k == count - 1);
        run.AddInside(a, b, c, edges);
        if (ctx.outlined) OutlineIfEmpty(ctx, a, b, c, edges);
    }
}

void RenderPolygon(GLContext& ctx, Vertex* const* vertices, int count) {
    if (count == 3)
        RenderFan<STRIP_NONE>(ctx, vertices, count);
    else
        RenderFan<FAN_CONTINUES>(ctx, vertices, count);
}

}  // namespace

void ClipPolygonAndRender(GLContext& ctx, Vertex* const* vertices, int count, uint32_t codes) {
    codes &= CLIP_PLANE_MASK;
    if (!codes) return RenderPolygon(ctx, vertices, count);

    Polygon polygons[2];
    Polygon *polygon = &polygons[0], *next = &polygons[1];
    polygon->count = 0;
    // Which face shows is not settled here, so the vertices are completed for both before any cut
    // interpolates between them.
    const uint32_t needs = ctx.vertexNeeds.face[FACE_FRONT] | ctx.vertexNeeds.face[FACE_BACK];
    for (int i = 0; i < count; i++) {
        CompleteForClipping(ctx, *vertices[i], needs);
        polygon->Append(vertices[i]);
    }

    // Runs on through all the planes and is never reset, since vertices made for one plane may
    // still be in the polygon at the next.
    Vertex* spare = ctx.clipVertexPool.base;
    while (codes) {
        if (!CutPolygon(ctx, ClipPlane(ctx, codes), *polygon, *next, spare)) return;
        std::swap(polygon, next);
    }
    for (int i = 0; i < polygon->count; i++) ProjectClippedVertex(ctx, *polygon->vertices[i]);
    RenderPolygon(ctx, polygon->vertices, polygon->count);
}

void ClipTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c, uint32_t codes) {
    Vertex* const vertices[] = {&a, &b, &c};
    ClipPolygonAndRender(ctx, vertices, std::size(vertices), codes);
}

void ClipQuad(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c, Vertex& d) {
    Vertex* const vertices[] = {&a, &b, &c, &d};
    uint32_t codes;
    if (PrepareCrossing(ctx, vertices, QUAD_CORNERS, codes))
        ClipPolygonAndRender(ctx, vertices, QUAD_CORNERS, codes);
}

void PickClipProcs(GLContext& ctx) { ctx.clipTriangle = ClipTriangle; }

}  // namespace kestrel
