// Software triangles as the geometry pipeline sees them: facing, colours, polygon modes and fog.
#include "swrast/triangle.h"

#include <initializer_list>

#include "core/locks.h"
#include "core/primitive.h"
#include "geometry/geometry.h"
#include "state/state.h"
#include "swrast/swrast.h"

namespace kestrel {
namespace {

// Takes triangles from the geometry stage and passes them on to be filled, or to be drawn as
// points or lines. PickTriangleProcs chooses the procedures in the context: renderTriangle settles
// facing and colours, then calls fillTriangle, which with vertex fog is a wrapper around
// unfoggedFillTriangle. Colours travel through each vertex's `color` pointer, which FaceColors
// redirects while a triangle is drawn, so the procedures further down need not know about sides or
// flat shading.
bool HasArea(const Vertex& a, const Vertex& b, const Vertex& c) {
    return (double(b.window.y) - c.window.y) * (double(a.window.x) - c.window.x) !=
           (double(a.window.y) - c.window.y) * (double(b.window.x) - c.window.x);
}

// Completes a triangle's vertices, and has them use the colours of the side that is seen until the
// end of the scope.
class FaceColors {
public:
    FaceColors(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c, bool smooth)
        : face(ctx.featureFlags & FEATURE_TWO_SIDED ? TriangleFace(ctx) : FACE_FRONT),
          corners{&a, &b, &c},
          provoking(smooth ? nullptr : ctx.provokingVertex) {
        const uint32_t general = ctx.vertexNeeds.general;
        const auto takeFaceColor = [&](Vertex& v) {
            CompleteVertex(ctx, v, general | ctx.vertexNeeds.face[face]);
            v.color = &v.faceColor(face);
        };
        // The provoking vertex goes first, because the corners copy its pointer below. When it is
        // a corner itself, it merely gets its own pointer again.
        if (provoking) takeFaceColor(*provoking);
        for (Vertex* v : corners) {
            if (provoking) {
                CompleteVertex(ctx, *v, general);
                v->color = provoking->color;
            } else {
                takeFaceColor(*v);
            }
        }
    }
    FaceColors(const FaceColors&) = delete;
    ~FaceColors() {
        // The pointers go back to the front colour, not to what they were before, so two of these
        // objects must not overlap on the same vertices. The provoking vertex is reset separately,
        // since it need not be one of the corners.
        for (Vertex* v : corners) v->color = &v->frontColor;
        if (provoking) provoking->color = &provoking->frontColor;
    }

    // The colour in use of a corner, as the chip's points and lines take it.
    uint32_t packedColor(const GLContext& ctx, const Vertex& v) const {
        // With two sides the colour depends on the facing, so it is packed from the pointer that
        // the constructor set. Otherwise the packed colour already in the vertex serves, that of
        // the provoking vertex when shading is flat.
        if (ctx.featureFlags & FEATURE_TWO_SIDED) return PackColor(*v.color);
        return (provoking ? *provoking : v).packedColor;
    }

private:
    Face face;
    Vertex* corners[3];
    Vertex* provoking;  // null with smooth shading
};

template <bool Smooth>
void RenderFilledTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c) {
    if (!HasArea(a, b, c)) return;
    const FaceColors colors(ctx, a, b, c, Smooth);
    // Declared after the colours, so it ends before they are put back, and it lasts for the whole
    // fill.
    const SurfaceAccess access(ctx);
    ctx.fillTriangle(ctx, a, b, c);
}
constexpr auto RenderTriangleFlat = RenderFilledTriangle<false>;
constexpr auto RenderTriangleSmooth = RenderFilledTriangle<true>;

// The point and line procedures may be the chip's.
void RenderPolygonUnfilled(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c) {
    const bool smooth = ctx.featureFlags & FEATURE_SMOOTH_POLYGON;
    const GLenum mode = ctx.state.polygon.mode[TriangleFace(ctx)];
    // One side may be filled while the other is not. This leaves before FaceColors is built, as
    // the filled path builds its own.
    if (mode == GL_FILL) return (smooth ? RenderTriangleSmooth : RenderTriangleFlat)(ctx, a, b, c);

    const FaceColors colors(ctx, a, b, c, smooth);
    const ScopedValue packedA(a.packedColor, colors.packedColor(ctx, a));
    const ScopedValue packedB(b.packedColor, colors.packedColor(ctx, b));
    const ScopedValue packedC(c.packedColor, colors.packedColor(ctx, c));
    const auto drawEdge = [&](Vertex& from, Vertex& to) {
        // A vertex's flag governs the edge that starts there, or its point. With flags 1, 0, 1 on
        // a, b, c, the edges ab and ca are drawn and bc is left out.
        if (!from.edgeFlag) return;
        if (mode == GL_POINT)
            ctx.renderPoint(ctx, from);
        else
            ctx.renderLine(ctx, from, to);
    };
    drawEdge(a, b);
    drawEdge(b, c);
    drawEdge(c, a);
}

// With flat shading, all three vertices come with the provoking vertex's colour in use.
void FillTriangleFogSmooth(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c) {
    const FoggedColor foggedA(ctx, a, *a.color), foggedB(ctx, b, *b.color);
    const FoggedColor foggedC(ctx, c, *c.color);
    ctx.unfoggedFillTriangle(ctx, a, b, c);
}
constexpr auto FillTriangleFogFlat = FillTriangleFogSmooth;

}  // namespace

void DiscardTriangle(GLContext&, Vertex&, Vertex&, Vertex&) {}

void PickTriangleProcs(GLContext& ctx) {
    const PolygonAttribs& polygon = ctx.state.polygon;
    const bool smooth = ctx.featureFlags & FEATURE_SMOOTH_POLYGON;
    // Stays null unless triangles are really rasterized: the two early returns below set only
    // renderTriangle.
    ctx.fillTriangle = nullptr;
    if (!PickFaces(ctx)) {
        ctx.renderTriangle = DiscardTriangle;
        return;
    }
    if (ctx.renderMode != GL_RENDER) {
        ctx.renderTriangle = ctx.renderMode == GL_FEEDBACK ? FeedbackTriangle : SelectTriangle;
        return;
    }

    // The facing is known only per triangle, so one unfilled side is enough to need the procedure
    // that looks the mode up each time.
    if (polygon.mode[FACE_FRONT] != GL_FILL || polygon.mode[FACE_BACK] != GL_FILL)
        ctx.renderTriangle = RenderPolygonUnfilled;
    else
        ctx.renderTriangle = smooth ? RenderTriangleSmooth : RenderTriangleFlat;
    ctx.fillTriangle =
        ctx.state.enables & ENABLE_POLYGON_SMOOTH ? RasterSmoothTriangle : RasterTriangle;
    if (ctx.featureFlags & FEATURE_VERTEX_FOG) {
        // The plain fill must be saved before it is replaced, or the fog wrapper would call itself
        // without end.
        ctx.unfoggedFillTriangle = ctx.fillTriangle;
        ctx.fillTriangle = smooth ? FillTriangleFogSmooth : FillTriangleFogFlat;
    }
}

}  // namespace kestrel
