// The stages that only lines have, the order of a line's stages, and the runners.
#include <algorithm>

#include "swrast/color_buffer.h"
#include "swrast/fragment.h"
#include "swrast/line.h"
#include "swrast/span.h"

namespace kestrel {
namespace {

// Builds the chain of stages that a line's span passes through, and the runners that drive it.
// PickLineStages appends the stages and records where the clip stage and the writer begin;
// PickLineRunners then decides whether those parts run once, once per pass of a wide line, or into
// both buffers. Stages share ctx.span and its mask, and find their pixels by walking a copy of the
// walker in ctx.line, which must stay on the span's first pixel.
template <bool Masked>
bool ClipLinePixels(GLContext& ctx) {
    const Box box = ctx.clipBox;
    LineWalker at = ctx.line;
    const LineWalker last = at.advanced(ctx.span.length - 1);
    // A walk never turns back on either axis, so if both ends lie inside the box, so does
    // everything between them, and no pixel needs a test.
    if (box.contains(at.x, at.y) && box.contains(last.x, last.y)) return false;
    return TestPixels<Masked>(
        ctx.span, [&](int) { return box.contains(at.x, at.y); }, [&] { at.advance(); });
}

// Always the first stage.
bool StippleLinePixels(GLContext& ctx) {
    LineState& line = ctx.line;
    const LineAttribs& state = ctx.state.line;
    const auto step = [&] {
        // With a factor of 2, pixels use bits 0, 0, 1, 1 and so on. The counters live in the
        // context, so the pattern runs on into the next span.
        if (++line.stippleRepeat < state.stippleRepeat) return;
        line.stippleRepeat = 0;
        line.stippleBit = (line.stippleBit + 1) % STIPPLE_BITS;
    };
    // Runs without an incoming mask, which is why the chain holds no masked variant of this stage.
    return TestPixels<false>(
        ctx.span, [&](int) { return state.stipplePattern >> line.stippleBit & 1; }, step);
}

// The pattern at a distance along the line, blurred over one pixel.
double StippleCoverage(const GLContext& ctx, double along) {
    const LineAttribs& state = ctx.state.line;
    const auto bitAt = [&](int pixel) {
        return state.stipplePattern >> (pixel / state.stippleRepeat % STIPPLE_BITS) & 1;
    };
    // The stipple position stays put until the whole line is drawn, so every walk sees the same
    // pattern. Max keeps the position from falling before the line's start.
    const double position = StipplePosition(ctx) + Max(along - 0.5, 0.0);
    const int pixel = TruncateToInt(position);
    // With a factor of 1, a stipple position of 0 and a distance of 3.25, the position is 2.75; if
    // bit 2 is set and bit 3 is not, the result is 1 - 0.75 = 0.25.
    return bitAt(pixel) + (bitAt(pixel + 1) - bitAt(pixel)) * (position - pixel);
}

// Coverage fades over one pixel at the sides and at the ends. Always follows the clip stage.
template <bool Masked>
bool SmoothLineCoverage(GLContext& ctx) {
    const LineState& line = ctx.line;
    const double halfWidth = ctx.state.line.width.smooth / 2;
    // A centre exactly on the edge gets 0.5. For a width of 3, a centre 1.75 away from the middle
    // is 0.25 outside and gets 0.25.
    const auto fade = [](double inside) { return Clamp(inside + 0.5, 0.0, 1.0); };
    LineWalker at = line;
    const auto cover = [&](int i) {
        const LineDistance distance = DistanceOf(line, at);
        double coverage = fade(halfWidth - std::fabs(distance.across)) * fade(distance.along) *
                          fade(line.trueLength - distance.along);
        if (ctx.featureFlags & FEATURE_LINE_STIPPLE)
            coverage *= StippleCoverage(ctx, distance.along);
        // Rejected here, the pixel never reaches the depth stages, which follow this one for
        // antialiased lines.
        if (coverage == 0) return false;
        ApplyCoverage(ctx, ctx.span.colorArray[i], float(coverage));
        return true;
    };
    return TestPixels<Masked>(ctx.span, cover, [&] { at.advance(); });
}

// For 8-bit index and 16-bit RGB pixels that are simply replaced.
template <class Pixel, bool Varying, bool Dither, bool Masked>
bool WriteLine(GLContext& ctx) {
    const SpanState& span = ctx.span;
    const ColorBuffer& buffer = *span.targetBuffer;
    const Rgb16Packer<> packRgb(buffer);
    const auto pack = [&](const Color& color, float bias) {
        // A one-byte pixel is a colour index, taken from red.
        if (sizeof(Pixel) == 1) return Pixel(RoundToInt(color.r + bias) & buffer.writeMask);
        return Pixel(packRgb(color, bias));
    };
    // Used when neither colour nor dither varies, so the span's first colour must be valid even if
    // its first pixel is masked out.
    const Pixel constant = pack(span.colorArray[0], 0);
    LineWalker at = ctx.line;
    // The walker advances in the loop header, so that skipped pixels still move it.
    for (int i = 0; i < span.length; i++, at.advance()) {
        if (!IsCovered<Masked>(span, i)) continue;
        *buffer.address<Pixel>(at.x, at.y) =
            Varying || Dither
                ? pack(span.colorArray[Varying ? i : 0], Dither ? DitherBias(at.x, at.y) : 0)
                : constant;
    }
    return false;
}

template <class Pixel, bool Varying, bool Dither>
constexpr StagePair WRITER = {WriteLine<Pixel, Varying, Dither, false>,
                              WriteLine<Pixel, Varying, Dither, true>};

// By whether the pixels' colours vary, then by dithering.
template <class Pixel>
constexpr StagePair DIRECT_WRITERS[2][2] = {
    {WRITER<Pixel, false, false>, WRITER<Pixel, false, true>},
    {WRITER<Pixel, true, false>, WRITER<Pixel, true, true>}};

constexpr StagePair StoreLinePixels = {StorePixels<LineWalker, false>,
                                       StorePixels<LineWalker, true>};

StagePair ChooseLineWriter(const GLContext& ctx, bool antialiased) {
    const ColorBuffer& buffer = *ctx.drawColorBuffer;
    if (!StoresDirectly(ctx, buffer)) return StoreLinePixels;
    const bool rgba = ctx.featureFlags & FEATURE_RGBA;
    const bool dither = ctx.featureFlags & FEATURE_DITHER;
    // Coverage, texture and fog change the colour from pixel to pixel even when the vertices'
    // colour is constant.
    const bool varying = antialiased || InterpolatesColor(ctx) ||
                         (ctx.featureFlags & (FEATURE_TEXTURE | FEATURE_PIXEL_FOG));
    if (!rgba && buffer.bytesPerPixel == 1) return DIRECT_WRITERS<uint8_t>[varying][dither];
    if (rgba && buffer.bytesPerPixel == 2) return DIRECT_WRITERS<uint16_t>[varying][dither];
    return StoreLinePixels;
}

StageChain LineChain(GLContext& ctx) {
    return {ctx.lineStages, ctx.lineStagesMasked, ctx.lineStageCount};
}

// GLContext::lineSpanRunners holds two pairs, each for full and for partial coverage.
constexpr int FIRST_RUNNERS = 0, PASS_RUNNERS = 2;

void CallRunner(GLContext& ctx, int pair, Coverage coverage) {
    // The second runner of a pair is for spans that have lost some pixels; a span that has lost
    // them all needs none.
    if (coverage != Coverage::NONE) ctx.lineSpanRunners[pair + (coverage == Coverage::SOME)](ctx);
}

void RunLinePixels(GLContext& ctx) {
    // For a wide line this part holds at most the stipple stage, which thus advances once for all
    // passes; otherwise it reaches up to the split.
    CallRunner(ctx, FIRST_RUNNERS, LineChain(ctx).run(ctx, 0, ctx.lineStageClipIndex));
}

void RunLinePixelsSimple(GLContext& ctx) { LineChain(ctx).run(ctx, 0, ctx.lineStageCount); }

template <Coverage Incoming>
void RunPasses(GLContext& ctx) {
    LineState& line = ctx.line;
    SpanState& span = ctx.span;
    // Each pass narrows the span's mask by its own clipping and tests, so the stippled mask is
    // kept here and restored before every pass.
    uint32_t stippleMask[MASK_WORDS];
    // Zero words turn both copies into no-ops when there is no incoming mask.
    const int words = Incoming == Coverage::SOME ? MaskWordCount(span.length) : 0;
    std::copy_n(span.maskWords, words, stippleMask);

    // Passes further than this from the drawable cannot slant into it.
    const LineWalker first = line;
    const int minor = line.yMajor ? first.x : first.y;
    const int size = line.yMajor ? ctx.drawableWidth : ctx.drawableHeight;
    const int end = Min(line.passes, size + span.length - minor);
    // A walk moves at most one pixel sideways per step. With a span of 10 pixels and a first pass
    // at -30, pass 20 starts at -10 and is the first one worth trying.
    for (int pass = Max(-span.length - minor, 0); pass < end; pass++) {
        // Only the walker is replaced; the rest of the line's state, such as the number of passes,
        // is kept.
        static_cast<LineWalker&>(line) = MovedAcross(line, first, pass);
        std::copy_n(stippleMask, words, span.maskWords);
        CallRunner(ctx, PASS_RUNNERS,
                   LineChain(ctx).run(ctx, ctx.lineStageClipIndex, ctx.lineStageSplit, Incoming));
    }
}
constexpr auto RunWideLine = RunPasses<Coverage::ALL>;
constexpr auto RunWideLineMasked = RunPasses<Coverage::SOME>;

template <Coverage Incoming>
void RunBothBuffers(GLContext& ctx) {
    LineChain(ctx).runIntoBothBuffers(ctx, ctx.lineStageSplit, Incoming);
}
constexpr auto RunLineBothBuffers = RunBothBuffers<Coverage::ALL>;
constexpr auto RunLineBothBuffersMasked = RunBothBuffers<Coverage::SOME>;

void PickLineRunners(GLContext& ctx, bool wide) {
    // Advances past the wide pair, so the last runners land at 2 and 3 for wide lines and at 0 and
    // 1 for others.
    ContextProc* runner = ctx.lineSpanRunners;
    if (wide) {
        *runner++ = RunWideLine;
        *runner++ = RunWideLineMasked;
    }
    if (ctx.drawBothBuffers) {
        runner[0] = RunLineBothBuffers;
        runner[1] = RunLineBothBuffersMasked;
    } else {
        runner[0] = runner[1] = DoNothing;
        // With a single buffer the writer needs no separate run, so it joins the stages before the
        // split.
        ctx.lineStageSplit = ctx.lineStageCount;
    }
    // Must follow the change to the split above, as it copies the final value.
    if (!wide) ctx.lineStageClipIndex = ctx.lineStageSplit;
    ctx.renderLineSpan = wide || ctx.drawBothBuffers ? RunLinePixels : RunLinePixelsSimple;
    // The stipple still moves on, because the aliased line procedure sets its position itself.
    if (DepthRejectsAll(ctx)) ctx.renderLineSpan = DoNothing;
}

}  // namespace

void PickLineStages(GLContext& ctx) {
    const bool antialiased = ctx.state.enables & ENABLE_LINE_SMOOTH;
    // Pixels that coverage or a colour test rejects must not leave their depth behind.
    const bool depthLast = antialiased || TestsColor(ctx);
    const StageChain chain = LineChain(ctx);
    // The count refers to the context's own, so this empties the stored chain.
    chain.count = 0;
    // Antialiased lines apply the pattern as part of their coverage instead.
    if (!antialiased && (ctx.featureFlags & FEATURE_LINE_STIPPLE))
        chain.append({StippleLinePixels, nullptr});
    ctx.lineStageClipIndex = chain.count;
    chain.append({ClipLinePixels<false>, ClipLinePixels<true>});
    if (!depthLast) AppendLineDepthStages(ctx, chain);
    AppendShadingStages(ctx, chain);
    if (antialiased) chain.append({SmoothLineCoverage<false>, SmoothLineCoverage<true>});
    AppendColorTestStage(ctx, chain);
    if (depthLast) AppendLineDepthStages(ctx, chain);
    ctx.lineStageSplit = chain.count;
    if (ctx.state.color.drawBuffer != GL_NONE) chain.append(ChooseLineWriter(ctx, antialiased));
    // Smooth lines make their passes as separate walks, each with its own start, so they never use
    // the wide runners.
    PickLineRunners(ctx, !antialiased && ctx.state.line.width.aliased > 1);
}

}  // namespace kestrel
