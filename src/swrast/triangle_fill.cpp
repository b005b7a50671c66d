// Scan conversion of aliased triangles. A pixel centre on a left or upper edge is outside, one on a
// right or lower edge inside, so triangles that share an edge draw each of its pixels once.
#include <utility>

#include "swrast/pixel_rules.h"
#include "swrast/span.h"
#include "swrast/triangle.h"

namespace kestrel {
namespace {

// A flatter edge crosses one row at most, so that its slope does not matter.
constexpr double MAX_EDGE_SLOPE = 1 << 24;

// The origin of the plane is the bottom corner.
void BuildAttributePlane(AttributePlane& plane, const RasterCorners& triangle, int interpolant,
                         double inverseArea) {
    const RasterVertex &top = *triangle.top, &middle = *triangle.middle, &bottom = *triangle.bottom;
    const double origin = bottom.value[interpolant];
    const double toTop = top.value[interpolant] - origin;
    const double toMiddle = middle.value[interpolant] - origin;
    plane = {origin, ((middle.y - bottom.y) * toTop - (top.y - bottom.y) * toMiddle) * inverseArea,
             ((top.x - bottom.x) * toMiddle - (middle.x - bottom.x) * toTop) * inverseArea};
}

// The fraction is rounded up, so that an edge that runs exactly through a pixel centre is never
// found just short of it.
void SplitFixed(double value, int32_t& whole, uint32_t& fraction) {
    whole = FloorToInt(value);
    fraction = 0u - FloorToInt((whole - value) * FRACTION_CARRY);
    whole += fraction >> FRACTION_BITS;
    fraction &= ~FRACTION_CARRY;
}

// Not inlined: both triangles on an edge must get the same bits, also from the x87.
[[gnu::noinline]] EdgeWalker EdgeToFixed(const RasterVertex& upper, const RasterVertex& lower,
                                         int firstRow) {
    const double dx = lower.x - upper.x, dy = lower.y - upper.y;
    EdgeWalker edge;
    SplitFixed(upper.x + (firstRow + 1 - upper.y) * dx / dy, edge.x, edge.error);
    SplitFixed(Clamp(dx / dy, -MAX_EDGE_SLOPE, MAX_EDGE_SLOPE), edge.step, edge.increment);
    return edge;
}

void SetupTriangleEdgeStarts(GLContext& ctx, int x, int y, int length) {
    SpanState& span = ctx.span;
    span.x = x;
    span.y = y;
    StartSpan(ctx, x + 1 - span.originX, y + 1 - span.originY, length);
}

void WalkTriangleEdges(GLContext& ctx, int firstRow, int endRow) {
    SpanState& span = ctx.span;
    for (int y = firstRow; y < endRow; y++) {
        DrawTriangleRow(ctx, y, span.leftEdge.x, span.rightEdge.x);
        span.leftEdge.advance();
        span.rightEdge.advance();
    }
}

}  // namespace

bool RasterCorners::prepare(const GLContext& ctx, const Vertex& a, const Vertex& b,
                            const Vertex& c) {
    const auto prepareCorner = [&](const Vertex& v, RasterVertex& corner) {
        return PrepareVertex(ctx, v, InterpolatesColor(ctx) ? v : *ctx.provokingVertex, corner);
    };
    top = &corners[0];
    middle = &corners[1];
    bottom = &corners[2];
    if (!prepareCorner(a, *top) || !prepareCorner(b, *middle) || !prepareCorner(c, *bottom))
        return false;
    if (middle->y < top->y) std::swap(top, middle);
    if (bottom->y < middle->y) std::swap(middle, bottom);
    if (middle->y < top->y) std::swap(top, middle);
    return true;
}

void SetupTrianglePlanes(GLContext& ctx, const RasterCorners& triangle) {
    SpanState& span = ctx.span;
    const double inverseArea = 1 / triangle.area();
    span.originX = triangle.bottom->x;
    span.originY = triangle.bottom->y;
    for (int i = 0; i < INTERP_LOD; i++)
        BuildAttributePlane(span.planes[i], triangle, i, inverseArea);
    if (!(ctx.featureFlags & FEATURE_TEXTURE)) return;

    for (RasterVertex* corner : {triangle.top, triangle.middle, triangle.bottom}) {
        double* value = corner->value;
        value[INTERP_LOD] = ctx.triangleTextureLod(ctx, span, float(value[INTERP_S]),
                                                   float(value[INTERP_T]), float(value[INTERP_Q]));
    }
    BuildAttributePlane(span.planes[INTERP_LOD], triangle, INTERP_LOD, inverseArea);
}

void DrawTriangleRow(GLContext& ctx, int y, int left, int right) {
    const int end = Min(right, ctx.drawableWidth);
    for (int x = Max(left, 0); x < end; x += MAX_SPAN_LENGTH) {
        SetupTriangleEdgeStarts(ctx, x, y, Min(end - x, MAX_SPAN_LENGTH));
        ctx.renderSpan(ctx);
    }
}

void RasterTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c) {
    RasterCorners triangle;
    if (ctx.clipBox.empty() || !triangle.prepare(ctx, a, b, c)) return;
    const RasterVertex &top = *triangle.top, &middle = *triangle.middle, &bottom = *triangle.bottom;
    const auto rowBelow = [&](const RasterVertex& corner) {
        return Clamp(FloorToInt(corner.y), ctx.clipBox.y0, ctx.clipBox.y1);
    };
    const int topRow = rowBelow(top), middleRow = rowBelow(middle), endRow = rowBelow(bottom);
    const double area = triangle.area();
    if (topRow == endRow || area == 0) return;

    SetupTrianglePlanes(ctx, triangle);
    EdgeWalker& longEdge = area > 0 ? ctx.span.leftEdge : ctx.span.rightEdge;
    EdgeWalker& shortEdge = area > 0 ? ctx.span.rightEdge : ctx.span.leftEdge;
    longEdge = EdgeToFixed(top, bottom, topRow);
    if (topRow != middleRow) {
        shortEdge = EdgeToFixed(top, middle, topRow);
        WalkTriangleEdges(ctx, topRow, middleRow);
    }
    if (middleRow != endRow) {
        shortEdge = EdgeToFixed(middle, bottom, middleRow);
        WalkTriangleEdges(ctx, middleRow, endRow);
    }
}

}  // namespace kestrel
