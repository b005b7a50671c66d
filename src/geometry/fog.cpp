// The fog factor of a vertex, and the two ways in which the rasterizers mix fog into a colour.
#include <cmath>

#include "geometry/geometry.h"

namespace kestrel {
namespace {

// Fog factors run from 1, where the colour is untouched, to 0, where fog replaces it. PickFogProcs
// installs the procedures that suit the current state, and they share the two factor formulas and
// one mixing routine, so vertex and fragment fog agree on the mathematics.
float ExponentialFactor(const FogAttribs& fog, float eyeDistance) {
    const double depth = double(fog.density) * std::fabs(eyeDistance);
    return Clamp(float(std::exp(fog.mode == GL_EXP2 ? -depth * depth : -depth)), 0.0f, 1.0f);
}

float LinearFactor(const FogAttribs& fog, float eyeDistance) {
    // With end 10 and linearScale 0.125, a distance of 4 gives (10 - 4) * 0.125 = 0.75.
    return Clamp((fog.end - std::fabs(eyeDistance)) * fog.linearScale, 0.0f, 1.0f);
}

float ComputeVertexFogExp(GLContext& ctx, const Vertex& v) {
    return ExponentialFactor(ctx.state.fog, v.eye.z);
}

float ComputeVertexFogLinear(GLContext& ctx, const Vertex& v) {
    return LinearFactor(ctx.state.fog, v.eye.z);
}

// `fogColor` is in the units of `color`.
Color Fogged(const GLContext& ctx, const Color& color, const Color& fogColor, float factor) {
    Color fogged = color;
    if (ctx.visual.rgba) {
        fogged = color * factor + fogColor * (1 - factor);
        // Fog leaves alpha alone.
        fogged.a = color.a;
    } else {
        // An index is shifted, not mixed: index 4, fog index 8 and factor 0.75 give 4 + 0.25 * 8 =
        // 6.
        fogged.r += (1 - factor) * ctx.state.fog.index;
    }
    return fogged;
}

void BlendVertexFog(GLContext& ctx, Color& out, const Color& color, float factor) {
    out = Fogged(ctx, color, ctx.state.fog.color, factor);
}

void ApplyFogToColor(GLContext& ctx, Fragment& fragment, float eyeDistance) {
    fragment.color = Fogged(ctx, fragment.color, ctx.fogColorScaled, FogFactor(ctx, eyeDistance));
}

}  // namespace

float FogFactor(const GLContext& ctx, float eyeDistance) {
    const FogAttribs& fog = ctx.state.fog;
    return (fog.mode == GL_LINEAR ? LinearFactor : ExponentialFactor)(fog, eyeDistance);
}

void PickFogProcs(GLContext& ctx) {
    const bool fog = ctx.state.enables & ENABLE_FOG;
    ctx.fogColor = fog ? ApplyFogToColor : nullptr;
    ctx.blendFog = fog ? BlendVertexFog : nullptr;
    // With the nicest hint no factor is computed per vertex; ApplyFogToColor works one out from
    // each fragment's eye distance.
    ctx.computeVertexFog = !fog || ctx.state.hints.fog == GL_NICEST ? nullptr
                           : ctx.state.fog.mode == GL_LINEAR        ? ComputeVertexFogLinear
                                                                    : ComputeVertexFogExp;
}

}  // namespace kestrel
