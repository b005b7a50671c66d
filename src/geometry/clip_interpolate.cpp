// The procedures that make a clipper's new vertices. Each interpolates only what the state uses.
#include <array>
#include <utility>

#include "geometry/clip.h"

namespace kestrel {
namespace {

enum Shading {
    SHADE_FLAT,
    SHADE_INDEX,
    SHADE_COLOR,
    SHADE_TWO_INDEXES,
    SHADE_TWO_COLORS,
    SHADINGS
};
// An interpolator's index is its shading, plus WITH_FOG, plus WITH_TEXTURE. Two colors with fog
// and texture give 4 + 5 + 10 = 19, the last of the 20.
constexpr int WITH_FOG = SHADINGS, WITH_TEXTURE = 2 * SHADINGS, INTERPOLATOR_COUNT = 4 * SHADINGS;

float Mix(float a, float b, float t) { return b + t * (a - b); }

template <class Quadruple>
Quadruple MixAll(const Quadruple& a, const Quadruple& b, float t) {
    const auto& [a0, a1, a2, a3] = a;
    const auto& [b0, b1, b2, b3] = b;
    return {Mix(a0, b0, t), Mix(a1, b1, t), Mix(a2, b2, t), Mix(a3, b3, t)};
}

// Mixes the four bytes separately, so that none carries into its neighbour. Bytes of 200 in a and
// 100 in b with t = 0.25 give 100 + 0.25 * 100 = 125.
uint32_t MixPacked(uint32_t a, uint32_t b, float t) {
    uint32_t mixed = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Each step rounded to a float, so that both builds pack the same byte.
        const float from = uint8_t(b >> shift), to = uint8_t(a >> shift);
        const uint8_t byte = RoundToInt(RoundToFloat(from + RoundToFloat(t * (to - from))));
        mixed |= uint32_t(byte) << shift;
    }
    return mixed;
}

// out = b + t (a - b)
template <int Index>
void Interpolate(Vertex& out, const Vertex& a, const Vertex& b, float t) {
    constexpr int SHADING = Index % SHADINGS;
    out.clip = MixAll(a.clip, b.clip, t);
    out.invW = 1 / out.clip.w;

    // Flat shading matches none of these cases and leaves the colors of out as they were.
    if constexpr (SHADING == SHADE_INDEX || SHADING == SHADE_TWO_INDEXES)
        out.frontColor.r = Mix(a.frontColor.r, b.frontColor.r, t);
    if constexpr (SHADING == SHADE_TWO_INDEXES)
        out.backColor.r = Mix(a.backColor.r, b.backColor.r, t);
    if constexpr (SHADING == SHADE_COLOR || SHADING == SHADE_TWO_COLORS) {
        out.frontColor = MixAll(a.frontColor, b.frontColor, t);
        out.packedColor = MixPacked(a.packedColor, b.packedColor, t);
    }
    if constexpr (SHADING == SHADE_TWO_COLORS) out.backColor = MixAll(a.backColor, b.backColor, t);

    // The remainder drops the texture part: index 17 leaves 7 and has fog, index 12 leaves 2 and
    // has none.
    if constexpr (Index % WITH_TEXTURE >= WITH_FOG) {
        if (a.flags & VERTEX_FOG) out.fog = Mix(a.fog, b.fog, t);
        out.eye.z = Mix(a.eye.z, b.eye.z, t);
    }
    if constexpr (Index >= WITH_TEXTURE) out.texCoord = MixAll(a.texCoord, b.texCoord, t);
    // This has to follow the fog test, because ClipPlane::Cut may pass the outside vertex as both
    // out and a, and the assignment wipes the flags of a. Cut adds the inside vertex's flags
    // afterwards.
    out.flags = CLIP_PLANE_MASK;  // marks it as the clipper's
}

constexpr auto INTERPOLATORS = []<int... Index>(std::integer_sequence<int, Index...>) {
    return std::array<InterpolateProc, INTERPOLATOR_COUNT>{Interpolate<Index>...};
}
(std::make_integer_sequence<int, INTERPOLATOR_COUNT>());

}  // namespace

void PickClipInterpolators(GLContext& ctx) {
    const uint32_t features = ctx.featureFlags;
    // Lines and polygons differ only in shading, as a back color is mixed for polygons alone.
    int line = SHADE_FLAT, polygon = SHADE_FLAT;
    if (features & FEATURE_SMOOTH) {
        polygon = line = ctx.visual.rgba ? SHADE_COLOR : SHADE_INDEX;
        if (features & FEATURE_TWO_SIDED)
            polygon = ctx.visual.rgba ? SHADE_TWO_COLORS : SHADE_TWO_INDEXES;
    }
    // Feedback takes texture coordinates even with no valid texture; CompleteForClipping forces
    // them for the same mode.
    const bool textured = ctx.validTexture || ctx.renderMode == GL_FEEDBACK;
    const int others = (features & FEATURE_FOG ? WITH_FOG : 0) + (textured ? WITH_TEXTURE : 0);
    ctx.lineClipInterpolate = INTERPOLATORS[line + others];
    ctx.polygonClipInterpolate = INTERPOLATORS[polygon + others];
}

}  // namespace kestrel
