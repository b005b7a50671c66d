// Vertex values in the rasterizer's units, and the start values of a span.
#include "swrast/interpolation.h"

#include "swrast/color_buffer.h"
#include "swrast/fragment.h"

namespace kestrel {
namespace {

// Brings vertices into the rasterizer's coordinates and units, then turns interpolated values into
// spans or single fragments. PrepareVertex scales what the feature flags ask for, StartSpan
// evaluates the planes in ctx.span at the first pixel, and MakeFragment shades one set of values
// without a span. The planes must therefore be set up before StartSpan runs, and the flags must
// stay the same from vertex to span.
constexpr double MAX_COORDINATE = 1 << 22;

// Truncated toward zero, so that stepping falls short of the span's end and never passes it.
uint32_t DepthStep(double step) {
    // A negative step becomes its two's complement, so adding it wraps around and steps down: -2.7
    // gives 0 - 2, which lowers depth by 2 a pixel.
    return step < 0 ? 0 - TruncateToUnsigned(-step) : TruncateToUnsigned(step);
}

// Rounding, or a line's last pixel lying beyond its end, can take depth slightly out of range,
// where it would wrap around. The ramp is then bent to stay inside.
void StartDepth(GLContext& ctx, double first, double step) {
    SpanState& span = ctx.span;
    const uint32_t maximum = ctx.depthBuffer.maxDepth;
    span.unclampedZ = first;
    span.z = Min(TruncateToUnsigned(first), maximum);
    // Measured from the clamped start, since that is where the stepping begins.
    const double start = span.z, last = start + step * (span.length - 1);
    // With a maximum of 65535, a start of 65530, a step of 2 and 5 pixels, the last depth would be
    // 65538; the step becomes 5 / 4 = 1.25, truncated to 1. The negated test also catches NaN.
    if (!(last >= 0 && last <= maximum))
        step = (Clamp<double>(last, 0, maximum) - start) / Max(span.length - 1, 1);
    span.zStep = DepthStep(step);
    // Multiplied before truncation, so the fraction is not lost once per pixel.
    span.zStep32 = DepthStep(step * MASK_WORD_PIXELS);
}

}  // namespace

bool PrepareVertex(const GLContext& ctx, const Vertex& v, const Vertex& colorSource,
                   RasterVertex& out) {
    const uint32_t features = ctx.featureFlags;
    out = {double(v.window.x) + ctx.windowBias.x + 0.5,
           double(v.window.y) + ctx.windowBias.y + 0.5,
           {}};

    const Color& color = *colorSource.color;
    if (features & FEATURE_RGBA) {
        for (int i = 0; i < 4; i++)
            out.value[INTERP_RED + i] =
                RoundToFloat(Clamp(color[i], 0.0f, COLOR_SCALE) * ctx.colorToBuffer[i]);
    } else {
        // A colour index travels in the red slot, unscaled and unclamped.
        out.value[INTERP_RED] = color.r;
    }
    if (features & FEATURE_DEPTH_INTERPOLATION)
        out.value[INTERP_DEPTH] = double(v.window.z) * ctx.depthBuffer.maxDepth;
    if (features & FEATURE_PIXEL_FOG) out.value[INTERP_FOG] = FogsByDistance(ctx) ? v.eye.z : v.fog;
    if (features & FEATURE_TEXTURE) {
        // Divided by w, the coordinates change linearly across the window; q takes the same
        // factor, so s / q and t / q stay right.
        out.value[INTERP_S] = double(v.texCoord.s) * v.invW;
        out.value[INTERP_T] = double(v.texCoord.t) * v.invW;
        out.value[INTERP_Q] = double(v.texCoord.q) * v.invW;
    }
    // A NaN coordinate fails both comparisons, so its primitive is dropped too.
    return std::fabs(out.x) < MAX_COORDINATE && std::fabs(out.y) < MAX_COORDINATE;
}

void StartSpan(GLContext& ctx, double dx, double dy, int length) {
    SpanState& span = ctx.span;
    const auto start = [&](int interpolant, float& value, float& step) {
        value = float(span.planes[interpolant].at(dx, dy));
        step = float(span.planes[interpolant].perX);
    };
    span.length = length;
    span.targetBuffer = ctx.drawColorBuffer;
    for (int i = 0; i < 4; i++) start(INTERP_RED + i, span.color[i], span.colorStep[i]);
    if (ctx.featureFlags & FEATURE_DEPTH_INTERPOLATION)
        StartDepth(ctx, span.planes[INTERP_DEPTH].at(dx, dy), span.planes[INTERP_DEPTH].perX);
    if (ctx.featureFlags & FEATURE_PIXEL_FOG) start(INTERP_FOG, span.fog, span.fogStep);
    if (ctx.featureFlags & FEATURE_TEXTURE) {
        start(INTERP_S, span.tex.s, span.texStep.s);
        start(INTERP_T, span.tex.t, span.texStep.t);
        start(INTERP_Q, span.tex.q, span.texStep.q);
        // The level of detail travels in the r coordinate.
        start(INTERP_LOD, span.tex.r, span.texStep.r);
    }
}

Fragment MakeFragment(GLContext& ctx, int x, int y, const double (&value)[INTERP_COUNT]) {
    const auto at = [&](Interpolant i) { return float(value[i]); };
    Fragment fragment = {x,
                         y,
                         Min(TruncateToUnsigned(value[INTERP_DEPTH]), ctx.depthBuffer.maxDepth),
                         {at(INTERP_RED), at(INTERP_GREEN), at(INTERP_BLUE), at(INTERP_ALPHA)}};
    if (ctx.featureFlags & FEATURE_RGBA) ClampColorToMax(ctx, fragment.color, fragment.color);
    if (ctx.featureFlags & FEATURE_TEXTURE)
        ApplyTexture(ctx, fragment.color,
                     {at(INTERP_S), at(INTERP_T), at(INTERP_Q), at(INTERP_LOD)});
    // Fog comes after texturing, so that it covers the textured colour.
    if (ctx.featureFlags & FEATURE_PIXEL_FOG) {
        if (FogsByDistance(ctx))
            ctx.fogColor(ctx, fragment, at(INTERP_FOG));
        else
            ApplyFogFactor(ctx, fragment.color, at(INTERP_FOG));
    }
    return fragment;
}

}  // namespace kestrel
