// Single fragments: the tests that they share with spans and lines, and their way into the buffers.
#pragma once

#include "swrast/pixel_rules.h"

namespace kestrel {

void PickFragmentStore(GLContext& ctx);

// The store for fragments that may lie outside the clip box.
StoreFragmentProc ClippingFragmentStore(const GLContext& ctx);

inline int AlphaTableIndex(float alphaInColorScale) {
    return Clamp(TruncateChannel(alphaInColorScale), 0, ALPHA_TEST_TABLE_SIZE - 1);
}

inline bool PassesAlphaTest(const GLContext& ctx, const Color& color) {
    const float toTable = ctx.frontBuffer.inverseMax.a * (ALPHA_TEST_TABLE_SIZE - 1);
    return ctx.alphaTestTable[AlphaTableIndex(color.a * toTable)];
}

inline bool PassesIndexTest(const GLContext& ctx, const Color& color) {
    const IndexTestTable& table = ctx.indexTestTable;
    const int64_t index = uint32_t(TruncateToInt(color.r) & ctx.frontBuffer.channelMax[0]);
    return table.passes[(index >= table.reference) + (index > table.reference)];
}

// A failure also applies its operation.
inline bool TestStencil(const StencilBuffer& buffer, int x, int y) {
    uint8_t& value = *buffer.address<uint8_t>(x, y);
    if (buffer.test[value]) return true;
    value = buffer.onFail[value];
    return false;
}

// The operation for a pixel that passed the stencil test. Returns `depthPassed`.
inline bool FinishStencil(const StencilBuffer& buffer, int x, int y, bool depthPassed) {
    uint8_t& value = *buffer.address<uint8_t>(x, y);
    value = (depthPassed ? buffer.onDepthPass : buffer.onDepthFail)[value];
    return depthPassed;
}

// Mixes in the fog colour or index; `factor` is the share that the fragment keeps.
inline void ApplyFogFactor(const GLContext& ctx, Color& color, float factor) {
    const float fog = 1 - Clamp(factor, 0.0f, 1.0f);
    if (ctx.featureFlags & FEATURE_RGBA)
        for (int i = 0; i < 3; i++) color[i] += fog * (ctx.fogColorScaled[i] - color[i]);
    else
        color.r += fog * ctx.state.fog.index;
}

// With the hint GL_NICEST, per-pixel fog interpolates the eye distance in place of the factor.
inline bool FogsByDistance(const GLContext& ctx) { return ctx.state.hints.fog == GL_NICEST; }

// Where q is not positive, the texture is sampled at its origin. `Scale` is false where the sampler
// ignores the level of detail (SamplesByScale).
template <bool Scale = true>
void ApplyTexture(GLContext& ctx, Color& color, const TextureTerms& terms) {
    constexpr int32_t SMALLEST_DIVISOR_BITS = 0x3FFFFF;
    const float inverse = int32_t(FloatBits(terms.q)) >= SMALLEST_DIVISOR_BITS ? 1 / terms.q : 0;
    const float scale = Scale ? terms.r * inverse * inverse : 0;
    ctx.textureFragment(ctx, color, terms.s * inverse, terms.t * inverse, scale * scale);
}

// The index with its low four bits replaced by the coverage.
float MergeIndexCoverage(float index, float coverage);

inline void ApplyCoverage(const GLContext& ctx, Color& color, float coverage) {
    if (ctx.featureFlags & FEATURE_RGBA)
        color.a *= coverage;
    else
        color.r = MergeIndexCoverage(color.r, coverage);
}

// The polygon stipple for row `y`, turned so that bit 31 belongs to column `x`.
inline uint32_t StippleBits(const GLContext& ctx, int x, int y) {
    const unsigned row = ctx.yInverted ? ctx.drawableHeight - 1 - y : y;
    return std::rotl(ctx.stippleWords[row % std::size(ctx.stippleWords)], x);
}

}  // namespace kestrel
