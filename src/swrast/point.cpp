// Software points: one pixel, squares, and antialiased discs.
#include "core/locks.h"
#include "geometry/geometry.h"
#include "swrast/fragment.h"
#include "swrast/interpolation.h"

namespace kestrel {
namespace {

// Draws points by shading one fragment and storing it at each pixel the shape covers. DrawPoint
// prepares the vertex, shades it and opens surface access, then hands centre and fragment to the
// drawing callback. PickPointProcs chooses the procedure from the render mode and state, and puts
// the vertex fog wrapper in front of it when needed.
constexpr int POINT_GRID = 4;

// Calls `draw(x, y, fragment)` with the point's centre in drawable coordinates and the fragment
// that all its pixels start from.
template <class Draw>
void DrawPoint(GLContext& ctx, const Vertex& v, Draw draw) {
    RasterVertex point;
    if (!PrepareVertex(ctx, v, v, point)) return;
    if (ctx.featureFlags & FEATURE_TEXTURE) {
        // Replaces the values divided by w that PrepareVertex left, as a point has no neighbour to
        // interpolate with; q is already divided out and becomes 1.
        point.value[INTERP_S] = v.texCoord.s / v.texCoord.q;
        point.value[INTERP_T] = v.texCoord.t / v.texCoord.q;
        point.value[INTERP_Q] = point.value[INTERP_LOD] = 1;  // a texel a pixel
    }
    // The position is only a placeholder, which each callback replaces.
    Fragment fragment = MakeFragment(ctx, 0, 0, point.value);
    const SurfaceAccess access(ctx);
    // Takes back the half pixel of the rasterizer's coordinates.
    draw(point.x - 0.5, point.y - 0.5, fragment);
}

void RenderPointPixel(GLContext& ctx, Vertex& v) {
    DrawPoint(ctx, v, [&](double x, double y, Fragment& fragment) {
        fragment.x = FloorToInt(x);
        fragment.y = FloorToInt(y);
        // No box is intersected here, so the store has to clip.
        ClippingFragmentStore(ctx)(*ctx.drawColorBuffer, fragment);
    });
}
constexpr auto RenderPointPixelTextured = RenderPointPixel;

// An odd square is centred on the point's pixel, an even one on the nearest pixel corner.
void RenderPointSquare(GLContext& ctx, Vertex& v) {
    DrawPoint(ctx, v, [&](double x, double y, Fragment& fragment) {
        const int size = Min(ctx.state.point.size.aliased, MAX_ALIASED_WIDTH);
        const double shift = size % 2 ? 0 : 0.5;
        // For x = 10.7, size 3 gives 10 - 1 = 9 and covers pixels 9 to 11; size 2 gives 11 - 1 =
        // 10 and covers 10 and 11, around the corner at 11.
        const int left = FloorToInt(x + shift) - size / 2, top = FloorToInt(y + shift) - size / 2;
        // Clipping the square once spares a test per pixel; an empty box skips the loops.
        const Box box = Intersect({left, top, left + size, top + size}, ctx.clipBox);
        for (fragment.y = box.y0; fragment.y < box.y1; fragment.y++)
            for (fragment.x = box.x0; fragment.x < box.x1; fragment.x++)
                ctx.storeFragment(*ctx.drawColorBuffer, fragment);
    });
}

// For a pixel whose corner lies at that distance from the disc's centre.
float DiscCoverage(float dx, float dy, float radius) {
    int inside = 0;
    for (int j = 0; j < POINT_GRID; j++) {
        for (int i = 0; i < POINT_GRID; i++) {
            // Samples sit at the centres of the grid's cells, at 0.125, 0.375, 0.625 and 0.875 of
            // the pixel.
            const float x = dx + (i + 0.5f) / POINT_GRID, y = dy + (j + 0.5f) / POINT_GRID;
            inside += x * x + y * y <= radius * radius;
        }
    }
    // Coverage comes in sixteenths: 4 samples inside give 0.25.
    return float(inside) / (POINT_GRID * POINT_GRID);
}

void RenderSmoothPointRgba(GLContext& ctx, Vertex& v) {
    DrawPoint(ctx, v, [&](double centerX, double centerY, const Fragment& shaded) {
        const float radius = ctx.state.point.size.smooth / 2;
        // The upper bounds are exclusive, hence the 1 added to the last pixel touched.
        const Box box =
            Intersect({FloorToInt(centerX - radius), FloorToInt(centerY - radius),
                       FloorToInt(centerX + radius) + 1, FloorToInt(centerY + radius) + 1},
                      ctx.clipBox);
        for (int y = box.y0; y < box.y1; y++) {
            for (int x = box.x0; x < box.x1; x++) {
                const float coverage = DiscCoverage(float(x - centerX), float(y - centerY), radius);
                if (coverage == 0) continue;
                // A fresh copy for each pixel, since coverage alters the colour and must not build
                // up.
                Fragment fragment = {x, y, shaded.z, shaded.color};
                ApplyCoverage(ctx, fragment.color, coverage);
                ctx.storeFragment(*ctx.drawColorBuffer, fragment);
            }
        }
    });
}

// The same disc, but never textured.
void RenderSmoothPointIndex(GLContext& ctx, Vertex& v) {
    // The flags return to their old value at the end of the scope, so later primitives are
    // textured again.
    const ScopedValue untextured(ctx.featureFlags, ctx.featureFlags & ~FEATURE_TEXTURE);
    RenderSmoothPointRgba(ctx, v);
}

void RenderPointFog(GLContext& ctx, Vertex& v) {
    // Must outlive the call below, which reads the mixed colour through the vertex.
    const FoggedColor fogged(ctx, v, *v.color);
    ctx.unfoggedRenderPoint(ctx, v);
}

PointProc ChoosePointProc(const GLContext& ctx) {
    // Smoothing is decided first, so even a smooth point of size 1 is drawn as a disc.
    if (ctx.state.enables & ENABLE_POINT_SMOOTH)
        return ctx.featureFlags & FEATURE_RGBA ? RenderSmoothPointRgba : RenderSmoothPointIndex;
    if (ctx.state.point.size.aliased != 1) return RenderPointSquare;
    return ctx.featureFlags & FEATURE_TEXTURE ? RenderPointPixelTextured : RenderPointPixel;
}

}  // namespace

void PickPointProcs(GLContext& ctx) {
    if (ctx.renderMode != GL_RENDER) {
        ctx.renderPoint = ctx.renderMode == GL_FEEDBACK ? FeedbackPoint : SelectPoint;
        return;
    }
    // Per-pixel fog follows the texture, inside the point procedures.
    ctx.unfoggedRenderPoint = ChoosePointProc(ctx);
    ctx.renderPoint =
        ctx.featureFlags & FEATURE_VERTEX_FOG ? RenderPointFog : ctx.unfoggedRenderPoint;
}

}  // namespace kestrel
