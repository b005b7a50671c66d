// The span chain: clipping, stipple, colour, texture, fog, the alpha and index tests, the runners.
#include "swrast/span.h"

#include "geometry/geometry.h"
#include "swrast/fragment.h"

namespace kestrel {
namespace {

// Always the first stage. The span keeps its start, so that clipping changes no pixel's values.
bool ClipSpanX(GLContext& ctx) {
    // The right side is clipped by shortening the span, the left side by masking pixels. A span
    // that starts beyond the right edge ends up with a zero or negative length, which the
    // comparison with `hidden` also catches.
    SpanState& span = ctx.span;
    span.length = Min(span.length, ctx.clipBox.x1 - span.x);
    const int hidden = Max(ctx.clipBox.x0 - span.x, 0);
    span.allDead = hidden >= span.length;
    if (span.allDead || !hidden) return span.allDead;
    // Bit 31 is the first pixel of a block, so the shift clears the hidden ones. With 40 hidden
    // pixels, the block at 0 gives 0, the block at 32 gives ~0u >> 8 and later blocks give all
    // ones. The test and the Max keep the shift within 0 to 31, since a shift by 32 or by a
    // negative count is undefined.
    return TestBlocks<false>(span, [hidden](int first, int, uint32_t) {
        return hidden - first >= MASK_WORD_PIXELS ? 0 : ~0u >> Max(hidden - first, 0);
    });
}

template <bool Masked>
bool StippleSpan(GLContext& ctx) {
    // The pattern repeats every 32 pixels, as wide as a mask word, so the bits found for the first
    // pixel serve each block of the span.
    const uint32_t bits = StippleBits(ctx, ctx.span.x, ctx.span.y);
    return TestBlocks<Masked>(ctx.span, [bits](int, int, uint32_t) { return bits; });
}

// Three channels leave alpha as it was, for chains that never read it: the x87 then has room on its
// stack for each channel's value and step.
template <int Channels, bool Smooth>
bool ShadeSpan(GLContext& ctx) {
    // Works on copies, so the span's start values survive. The loop ends on equality, so the
    // length must not be negative here.
    const SpanState& span = ctx.span;
    Color color = span.color;
    const Color step = span.colorStep;
    // Two pixels a pass share the counting and the test of the loop.
#pragma GCC unroll 2
    for (Color *out = span.colorArray, *end = out + span.length; out != end; out++) {
        if constexpr (Channels == 4) {
            *out = color;
            if (Smooth) color = color + step;
        } else if constexpr (Channels == 3) {
            // Each channel stored and stepped in turn, the order that suits the x87 best.
            out->r = color.r;
            if (Smooth) color.r += step.r;
            out->g = color.g;
            if (Smooth) color.g += step.g;
            out->b = color.b;
            if (Smooth) color.b += step.b;
        } else {
            // Colour-index mode: red carries the index, and the other channels of the array keep
            // their old contents.
            out->r = color.r;
            if (Smooth) color.r += step.r;
        }
    }
    return false;
}
constexpr auto ShadeSpanRgbaSmooth = ShadeSpan<4, true>;
constexpr auto ShadeSpanRgbSmooth = ShadeSpan<3, true>;
constexpr auto ShadeSpanRgbaFlat = ShadeSpan<4, false>;
constexpr auto ShadeSpanIndexSmooth = ShadeSpan<1, true>;
constexpr auto ShadeSpanIndexFlat = ShadeSpan<1, false>;

// Multiplying out each pixel's terms keeps rounding from adding up to texels along a wide span.
template <bool Masked, bool Scale>
bool TextureSpan(GLContext& ctx) {
    const SpanState& span = ctx.span;
    const TextureTerms &start = span.tex, &step = span.texStep;
    Color* color = span.colorArray;
    for (int i = 0; i < span.length; i++, color++) {
        // Terms are computed from the pixel's number, not from a running sum, so a dead pixel can
        // be skipped without disturbing those after it.
        if (!IsCovered<Masked>(span, i)) continue;
        const float n = float(i);
        ApplyTexture<Scale>(ctx, *color,
                            {start.s + n * step.s, start.t + n * step.t, start.q + n * step.q,
                             Scale ? start.r + n * step.r : 0});
    }
    return false;
}
constexpr StagePair TextureSpanByScale[] = {{TextureSpan<false, false>, TextureSpan<true, false>},
                                            {TextureSpan<false, true>, TextureSpan<true, true>}};

template <bool ByDistance, bool Masked>
bool FogSpan(GLContext& ctx) {
    const SpanState& span = ctx.span;
    float value = span.fog;
    // The step belongs in the loop header: the value must advance over dead pixels too. By
    // distance, FogFactor turns each pixel's value into a factor; otherwise the factor itself is
    // interpolated.
    for (int i = 0; i < span.length; i++, value += span.fogStep)
        if (IsCovered<Masked>(span, i))
            ApplyFogFactor(ctx, span.colorArray[i], ByDistance ? FogFactor(ctx, value) : value);
    return false;
}
constexpr StagePair FogSpanLinear = {FogSpan<false, false>, FogSpan<false, true>};
constexpr StagePair FogSpanPerPixel = {FogSpan<true, false>, FogSpan<true, true>};

// Reads colorArray, so it has to run after the shading stages have filled it.
template <auto PassesTest, bool Masked>
bool TestColors(GLContext& ctx) {
    return TestPixels<Masked>(
        ctx.span, [&](int i) { return PassesTest(ctx, ctx.span.colorArray[i]); }, [] {});
}
constexpr StagePair AlphaTestSpan = {TestColors<PassesAlphaTest, false>,
                                     TestColors<PassesAlphaTest, true>};
constexpr StagePair IndexTestSpan = {TestColors<PassesIndexTest, false>,
                                     TestColors<PassesIndexTest, true>};

// The chain refers to the context's own arrays and count, so appending to it, or resetting its
// count, changes the context even through a const chain.
StageChain SpanChain(GLContext& ctx) {
    return {ctx.spanStages, ctx.spanStagesMasked, ctx.spanStageCount};
}

void RunSpanStages(GLContext& ctx) { SpanChain(ctx).run(ctx, 0, ctx.spanStageCount); }

// Stages before the split run once, and their result is handed on to the part that is repeated for
// the two buffers.
void RunSpanStagesBothBuffers(GLContext& ctx) {
    const StageChain chain = SpanChain(ctx);
    chain.runIntoBothBuffers(ctx, ctx.spanStageSplit, chain.run(ctx, 0, ctx.spanStageSplit));
}

}  // namespace

bool ReadsAlpha(const GLContext& ctx) {
    return ctx.featureFlags & (FEATURE_ALPHA_TEST | FEATURE_BLEND) || ctx.visual.channelMask[3];
}

void AppendShadingStages(const GLContext& ctx, const StageChain& chain) {
    const bool smooth = InterpolatesColor(ctx);
    const SpanStage rgbaSmooth = ReadsAlpha(ctx) ? ShadeSpanRgbaSmooth : ShadeSpanRgbSmooth;
    const SpanStage shade = ctx.featureFlags & FEATURE_RGBA
                                ? (smooth ? rgbaSmooth : ShadeSpanRgbaFlat)
                                : (smooth ? ShadeSpanIndexSmooth : ShadeSpanIndexFlat);
    // The same procedure fills both slots because shading ignores the mask: dead pixels get a
    // colour as well. Texture and fog follow in that order, so fog covers the textured colour.
    chain.append({shade, shade});
    if (ctx.featureFlags & FEATURE_TEXTURE) chain.append(TextureSpanByScale[SamplesByScale(ctx)]);
    if (ctx.featureFlags & FEATURE_PIXEL_FOG)
        chain.append(FogsByDistance(ctx) ? FogSpanPerPixel : FogSpanLinear);
}

void AppendColorTestStage(const GLContext& ctx, const StageChain& chain) {
    if (ctx.featureFlags & FEATURE_ALPHA_TEST) chain.append(AlphaTestSpan);
    if (ctx.featureFlags & FEATURE_INDEX_TEST) chain.append(IndexTestSpan);
}

void PickSpanStages(GLContext& ctx) {
    const StageChain chain = SpanChain(ctx);
    chain.count = 0;
    // Clipping has no masked form, since no earlier stage can have killed a pixel. It must stay
    // first.
    chain.append({ClipSpanX, nullptr});
    if (ctx.featureFlags & FEATURE_POLYGON_STIPPLE)
        chain.append({StippleSpan<false>, StippleSpan<true>});
    // Without a colour test, depth goes first and hidden pixels need no texture or fog. With one,
    // it goes last, or a fragment that fails the alpha test would already have changed the depth
    // buffer.
    if (!TestsColor(ctx)) AppendSpanDepthStages(ctx, chain);
    AppendShadingStages(ctx, chain);
    AppendColorTestStage(ctx, chain);
    if (TestsColor(ctx)) AppendSpanDepthStages(ctx, chain);

    const int storeIndex = chain.count;
    if (ctx.state.color.drawBuffer != GL_NONE)
        chain.append({ctx.drawColorBuffer->storeSpan, ctx.drawColorBuffer->storeSpanMasked});
    // With clipping, shading and a store, storeIndex is 2 and the count 3: for both buffers,
    // stages 0 and 1 run once and stage 2 is the part repeated. For a single buffer the split is
    // simply the end of the chain.
    ctx.spanStageSplit = ctx.drawBothBuffers ? storeIndex : chain.count;
    ctx.renderSpan = ctx.drawBothBuffers ? RunSpanStagesBothBuffers : RunSpanStages;
    // Must come after the choice of runner, which it overrides.
    if (DepthRejectsAll(ctx)) ctx.renderSpan = DoNothing;
}

}  // namespace kestrel
