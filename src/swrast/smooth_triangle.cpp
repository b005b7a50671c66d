// Antialiased triangles. Coverage is counted on a grid of samples in each pixel: partly covered
// pixels become single fragments, and the fully covered run of a row goes through the span chain.
//
// Corners are snapped to the subpixel grid, so that the edge equations are exact and a sample on a
// shared edge belongs to exactly one triangle.
#include "swrast/coverage.h"
#include "swrast/fragment.h"
#include "swrast/triangle.h"

namespace kestrel {
namespace {

constexpr int FAST_GRID = 4, NICEST_GRID = 8;

// Where a x + b y + c > 0 equals `inside`, in drawable coordinates.
struct EdgeHalfPlane {
    double a, b, c;
    bool inside;
};

// The samples from `first` up to `end` of one row of the grid, counted from the drawable's edge.
struct SampleRun {
    int first, end;
};

// The samples of one row of pixels that lie in the triangle.
struct SampleRows {
    int grid;
    SampleRun runs[NICEST_GRID];
};

// Truncates, but forgives what the window transform leaves just short of a grid line.
double Snap(double coordinate) {
    constexpr double STEPS = 1 << SUBPIXEL_BITS, TOLERANCE = 1.0 / 64;
    return FloorToInt(coordinate * STEPS + TOLERANCE) / STEPS;
}

// The ends are taken in a fixed order, which also keeps `a` from being negative.
EdgeHalfPlane BuildEdgeHalfPlane(const RasterVertex& one, const RasterVertex& other,
                                 const RasterVertex& third) {
    const bool inOrder = one.y != other.y ? one.y < other.y : one.x < other.x;
    const RasterVertex &from = inOrder ? one : other, &to = inOrder ? other : one;
    const double a = to.y - from.y, b = from.x - to.x;
    return {a, b, -(a * (from.x - 0.5) + b * (from.y - 0.5)),
            a * (third.x - from.x) + b * (third.y - from.y) > 0};
}

SampleRun InsideSamples(const EdgeHalfPlane (&edges)[3], double y, int grid, SampleRun run) {
    for (const EdgeHalfPlane& edge : edges) {
        const double rest = edge.b * y + edge.c;
        if (edge.a == 0) {
            if ((rest > 0) != edge.inside) return {};
            continue;
        }
        const int firstPositive = FloorToInt(-rest * grid / edge.a + 0.5);
        if (edge.inside)
            run.first = Max(run.first, firstPositive);
        else
            run.end = Min(run.end, firstPositive);
    }
    return run.first < run.end ? run : SampleRun{};
}

// Also gives the middle of the covered samples, relative to the pixel's centre, so that attributes
// are taken from inside the triangle.
float SmoothTriangleCoverage(const SampleRows& rows, int x, double& offsetX, double& offsetY) {
    const int grid = rows.grid;
    Box covered = {grid, grid, 0, 0};
    int count = 0;
    for (int j = 0; j < grid; j++) {
        const int first = Max(rows.runs[j].first - x * grid, 0);
        const int end = Min(rows.runs[j].end - x * grid, grid);
        if (first >= end) continue;
        count += end - first;
        covered = {Min(covered.x0, first), Min(covered.y0, j), Max(covered.x1, end), j + 1};
    }
    offsetX = (covered.x0 + covered.x1 - grid) * 0.5 / grid;
    offsetY = (covered.y0 + covered.y1 - grid) * 0.5 / grid;
    return float(count) / float(grid * grid);
}

void DrawEdgePixels(GLContext& ctx, const SampleRows& rows, int y, int left, int right) {
    const SpanState& span = ctx.span;
    const StoreFragmentProc store = ClippingFragmentStore(ctx);
    const bool stippled = ctx.featureFlags & FEATURE_POLYGON_STIPPLE;
    for (int x = left; x < right; x++) {
        if (stippled && !(StippleBits(ctx, x, y) & FIRST_PIXEL_BIT)) continue;
        double offsetX, offsetY;
        const float coverage = SmoothTriangleCoverage(rows, x, offsetX, offsetY);
        if (coverage == 0) continue;

        double value[INTERP_COUNT];
        for (int i = 0; i < INTERP_COUNT; i++)
            value[i] =
                span.planes[i].at(x + 1 + offsetX - span.originX, y + 1 + offsetY - span.originY);
        Fragment fragment = MakeFragment(ctx, x, y, value);
        ApplyCoverage(ctx, fragment.color, coverage);
        store(*ctx.drawColorBuffer, fragment);
    }
}

void WalkSmoothTriangleEdges(GLContext& ctx, const EdgeHalfPlane (&edges)[3], int firstRow,
                             int endRow) {
    const int grid = ctx.state.hints.polygonSmooth == GL_NICEST ? NICEST_GRID : FAST_GRID;
    const SampleRun clip = {ctx.clipBox.x0 * grid, ctx.clipBox.x1 * grid};
    SampleRows rows = {grid, {}};
    for (int y = firstRow; y < endRow; y++) {
        SampleRun any = {clip.end, clip.first}, all = clip;
        for (int j = 0; j < grid; j++) {
            const SampleRun run = rows.runs[j] =
                InsideSamples(edges, y + (j + 0.5) / grid, grid, clip);
            all = {Max(all.first, run.first), Min(all.end, run.end)};
            if (run.first < run.end) any = {Min(any.first, run.first), Max(any.end, run.end)};
        }
        const int left = any.first / grid, right = (any.end + grid - 1) / grid;
        const int fullLeft = (all.first + grid - 1) / grid, fullRight = all.end / grid;

        // An index carries its coverage even when that is complete, which spans cannot give it.
        if (fullLeft >= fullRight || !(ctx.featureFlags & FEATURE_RGBA)) {
            DrawEdgePixels(ctx, rows, y, left, right);
        } else {
            DrawEdgePixels(ctx, rows, y, left, fullLeft);
            DrawTriangleRow(ctx, y, fullLeft, fullRight);
            DrawEdgePixels(ctx, rows, y, fullRight, right);
        }
    }
}

}  // namespace

void RasterSmoothTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c) {
    RasterCorners triangle;
    if (ctx.clipBox.empty() || !triangle.prepare(ctx, a, b, c)) return;
    RasterVertex &top = *triangle.top, &middle = *triangle.middle, &bottom = *triangle.bottom;
    for (RasterVertex* corner : {&top, &middle, &bottom}) {
        corner->x = Snap(corner->x);
        corner->y = Snap(corner->y);
    }
    if (triangle.area() == 0) return;

    SetupTrianglePlanes(ctx, triangle);
    const EdgeHalfPlane edges[] = {BuildEdgeHalfPlane(top, middle, bottom),
                                   BuildEdgeHalfPlane(middle, bottom, top),
                                   BuildEdgeHalfPlane(top, bottom, middle)};
    WalkSmoothTriangleEdges(ctx, edges, Max(FloorToInt(top.y - 0.5), ctx.clipBox.y0),
                            Min(FloorToInt(bottom.y + 0.5), ctx.clipBox.y1));
}

}  // namespace kestrel
