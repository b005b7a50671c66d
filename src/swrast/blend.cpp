// Software blending, in buffer units. The colour buffers' fragment stores call it.
#include "swrast/swrast.h"

namespace kestrel {
namespace {

// `color` weighted by a blend factor.
template <GLenum Factor>
Color Weigh(const GLContext& ctx, const Color& color, const Color& source, const Color& dest) {
    // Colours are in buffer units, from 0 to the channel maximum, while a factor must lie between
    // 0 and 1. Only the factor is scaled by toUnit, so the result stays in buffer units: red 16 of
    // 31 with source alpha 51 of 255 gives 16 * 0.2 = 3.2.
    const Color& toUnit = ctx.frontBuffer.inverseMax;
    constexpr Color ONE = {1, 1, 1, 1};
    switch (Factor) {
        case GL_ZERO: return {};
        case GL_ONE: return color;
        case GL_SRC_COLOR: return color * (source * toUnit);
        case GL_ONE_MINUS_SRC_COLOR: return color * (ONE - source * toUnit);
        case GL_DST_COLOR: return color * (dest * toUnit);
        case GL_ONE_MINUS_DST_COLOR: return color * (ONE - dest * toUnit);
        case GL_SRC_ALPHA: return color * (source.a * toUnit.a);
        case GL_ONE_MINUS_SRC_ALPHA: return color * (1 - source.a * toUnit.a);
        case GL_DST_ALPHA: return color * (dest.a * toUnit.a);
        case GL_ONE_MINUS_DST_ALPHA: return color * (1 - dest.a * toUnit.a);
        case GL_SRC_ALPHA_SATURATE:
            // The source may add only as much as the destination alpha leaves free. With source
            // alpha 0.75 and destination alpha 0.5, room is 0.5. Alpha itself keeps the factor 1.
            const float room = Min(source.a * toUnit.a, 1 - dest.a * toUnit.a);
            return color * Color{room, room, room, 1};
    }
}

// Limits only the top. Factors and colours within their ranges are never negative, so a weighted
// sum cannot fall below zero.
void Saturate(const GLContext& ctx, Color& color) {
    for (int i = 0; i < 4; i++) color[i] = Min(color[i], ctx.frontBuffer.channelMaxFloat[i]);
}

void BlendAddColors(const Color& weighted, Color& out) { out = out + weighted; }

template <GLenum Factor>
void BlendSrc(GLContext& ctx, const Color& source, const Color& dest, Color& out) {
    out = Weigh<Factor>(ctx, source, source, dest);
}

template <GLenum Factor>
void BlendDst(GLContext& ctx, const Color& source, const Color& dest, Color& out) {
    // Adds to `out`, which must already hold the weighted source.
    ctx.blendAdd(Weigh<Factor>(ctx, dest, source, dest), out);
}

void BlendCombine(GLContext& ctx, const Color& source, const Color& dest, Color& out) {
    // The order matters: the source step assigns `out` and the destination step adds to it. Both
    // steps read `source` and `dest`, so if `out` shared storage with either, the second would
    // work on an already weighted colour.
    ctx.blendSourceFactor(ctx, source, dest, out);
    ctx.blendDestFactor(ctx, source, dest, out);
}

void BlendCombineClamped(GLContext& ctx, const Color& source, const Color& dest, Color& out) {
    BlendCombine(ctx, source, dest, out);
    Saturate(ctx, out);
}

// Does both factors in one procedure, without the indirect calls of BlendCombine. Since the
// factors are template arguments, the tests on Dest are settled at compile time.
template <GLenum Source, GLenum Dest>
void BlendFused(GLContext& ctx, const Color& source, const Color& dest, Color& out) {
    out = Weigh<Source>(ctx, source, source, dest);
    if (Dest != GL_ZERO) out = out + Weigh<Dest>(ctx, dest, source, dest);
    // Among the pairs instantiated below, only the one with GL_ONE can exceed the maximum: source
    // 200 at full alpha over destination 100 gives 300, cut to 255. The two complementary pairs
    // average the colours, and GL_ZERO adds nothing.
    if (Dest == GL_ONE) Saturate(ctx, out);
}
constexpr auto BlendSrcAlphaZero = BlendFused<GL_SRC_ALPHA, GL_ZERO>;
constexpr auto BlendSrcAlphaOne = BlendFused<GL_SRC_ALPHA, GL_ONE>;
constexpr auto BlendSrcAlphaOneMinusSrcAlpha = BlendFused<GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA>;
constexpr auto BlendOneMinusSrcAlphaSrcAlpha = BlendFused<GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA>;
// With blending disabled the combine step leaves `out` untouched.
constexpr BlendProc BlendNone = DoNothing;

void BlendFragment(GLContext& ctx, ColorBuffer& buffer, const Fragment& fragment, Color& out) {
    Color dest;
    buffer.fetchPixel(buffer, fragment.x, fragment.y, dest);
    ctx.blendCombine(ctx, fragment.color, dest, out);
}

void BlendFragmentNoDest(GLContext& ctx, ColorBuffer&, const Fragment& fragment, Color& out) {
    // Passes zeros as the destination and saves a read of the buffer. This is valid only for
    // factor pairs that ReadsDestination turns down.
    ctx.blendCombine(ctx, fragment.color, {}, out);
}

struct FactorProcs {
    GLenum factor;
    BlendProc source, dest;
};

// Expands each factor into one entry with its source and destination procedures, so a new factor
// needs only a case in Weigh and a place in the list below.
template <GLenum... Factor>
constexpr FactorProcs FACTOR_TABLE[] = {{Factor, BlendSrc<Factor>, BlendDst<Factor>}...};

const FactorProcs& FindFactor(GLenum factor) {
    const auto& table =
        FACTOR_TABLE<GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR,
                     GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,
                     GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE>;
    for (const FactorProcs& entry : table)
        if (entry.factor == factor) return entry;
    // An unknown factor falls back to the first entry, so GL_ZERO must stay at the head of the
    // list.
    return table[0];
}

bool ReadsDestination(GLenum source, GLenum dest) {
    // A destination factor other than GL_ZERO weighs the destination colour itself. Source factors
    // not listed here count as reading it; for GL_SRC_COLOR that costs an unneeded fetch but does
    // not change the result.
    return dest != GL_ZERO || (source != GL_ZERO && source != GL_ONE && source != GL_SRC_ALPHA &&
                               source != GL_ONE_MINUS_SRC_ALPHA);
}

BlendProc ChooseCombine(GLenum source, GLenum dest) {
    const auto is = [&](GLenum s, GLenum d) { return source == s && dest == d; };
    if (is(GL_SRC_ALPHA, GL_ZERO)) return BlendSrcAlphaZero;
    if (is(GL_SRC_ALPHA, GL_ONE)) return BlendSrcAlphaOne;
    if (is(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)) return BlendSrcAlphaOneMinusSrcAlpha;
    if (is(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA)) return BlendOneMinusSrcAlphaSrcAlpha;
    // True when the sum stays within the maximum for colours in range. For GL_ONE_MINUS_SRC_COLOR
    // the worst case is S + D * (1 - S), which with S = 0.8 and D = 0.5 is 0.9. A zero factor on
    // either side leaves one weighted colour, which cannot grow.
    const bool cannotOverflow =
        is(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA) || is(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA) ||
        dest == GL_ONE_MINUS_SRC_COLOR || source == GL_ONE_MINUS_DST_COLOR || dest == GL_ZERO ||
        source == GL_ZERO;
    return cannotOverflow ? BlendCombine : BlendCombineClamped;
}

}  // namespace

void PickBlendProcs(GLContext& ctx) {
    if (!ctx.visual.rgba) return;
    const GLenum source = ctx.state.color.blendSource, dest = ctx.state.color.blendDest;
    ctx.blendFragment = ReadsDestination(source, dest) ? BlendFragment : BlendFragmentNoDest;
    ctx.blendCombine = ctx.state.enables & ENABLE_BLEND ? ChooseCombine(source, dest) : BlendNone;
    // The two factor procedures are used only by BlendCombine and its clamped form. The fused
    // procedures have their factors built in.
    ctx.blendSourceFactor = FindFactor(source).source;
    ctx.blendDestFactor = FindFactor(dest).dest;
    ctx.blendAdd = BlendAddColors;
}

}  // namespace kestrel
