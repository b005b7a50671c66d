// The stencil and depth stages of spans and lines, which differ only in how they walk.
#include "swrast/fragment.h"
#include "swrast/span.h"

namespace kestrel {
namespace {

// Depth along a span whose ends lie in the depth range. It starts afresh at every block of pixels,
// so that the rounding of the step cannot add up.
class SteppedDepth {
public:
    explicit SteppedDepth(const GLContext& ctx) : span(ctx.span) {}

    // Computes the depth from the index alone, so skipped pixels cost nothing. If a block holds 32
    // pixels, pixel 70 lies at z + 2 * zStep32 + 6 * zStep. The arithmetic wraps modulo 2^32,
    // which is how a negative step works.
    uint32_t at(unsigned i) const {
        return span.z + i / MASK_WORD_PIXELS * span.zStep32 + i % MASK_WORD_PIXELS * span.zStep;
    }

private:
    const SpanState& span;
};

// Depth under polygon offset: where it leaves the range, it stays at that end of it.
class ClampedDepth {
public:
    // Doubles are used because an offset depth may lie outside what 32 unsigned bits can hold.
    explicit ClampedDepth(const GLContext& ctx)
        : first(ctx.span.unclampedZ),
          step(ctx.span.planes[INTERP_DEPTH].perX),
          maximum(ctx.depthBuffer.maxDepth) {}

    // Multiplying from the first pixel each time avoids accumulated error. Min holds the far end
    // at maxDepth, which is 0xFFFF0000 for a 16-bit buffer.
    uint32_t at(int i) const { return Min(TruncateToUnsigned(first + i * step), maximum); }

private:
    double first, step;
    uint32_t maximum;
};

// Joins a per-pixel test to a walker. TestPixels calls the step after dead pixels too, which keeps
// `at` on pixel i; advancing only for living ones would test the wrong addresses after the first
// gap.
template <class Walker, bool Masked, class Test>
bool TestAlong(GLContext& ctx, Test test) {
    Walker at = FirstPixel<Walker>(ctx);
    return TestPixels<Masked>(
        ctx.span, [&](int i) { return test(i, at.x, at.y); }, [&] { at.advance(); });
}

// TestStencil applies the failure operation itself, so a pixel dropped here needs no further
// stencil work.
template <class Walker, bool Masked>
bool StencilTest(GLContext& ctx) {
    return TestAlong<Walker, Masked>(
        ctx, [&](int, int x, int y) { return TestStencil(ctx.stencilBuffer, x, y); });
}

// Used when there is no depth test: GL then treats the depth test as passed. FinishStencil hands
// back that true, so this stage updates values but kills no pixel.
template <class Walker, bool Masked>
bool StencilPass(GLContext& ctx) {
    return TestAlong<Walker, Masked>(
        ctx, [&](int, int x, int y) { return FinishStencil(ctx.stencilBuffer, x, y, true); });
}

// With Stencil set, this stage has to follow StencilTest, so that only pixels which passed the
// stencil test get a depth-pass or depth-fail operation.
template <class Walker, class Depth, bool Stencil, bool Masked>
bool DepthTest(GLContext& ctx) {
    const DepthBuffer& buffer = ctx.depthBuffer;
    const Depth depth(ctx);
    return TestAlong<Walker, Masked>(ctx, [&](int i, int x, int y) {
        void* address = buffer.address<uint16_t>(x, y);
        // The element width is chosen by the same valueMask test as in PickDepthCompare, so the
        // address and the function behind ctx.depthCompare agree on the size of the element.
        if (buffer.valueMask > UINT16_MAX) address = buffer.address<uint32_t>(x, y);
        const uint32_t value = buffer.depthOffset + (depth.at(i) >> buffer.depthShift);
        const bool passed = ctx.depthCompare(value, address);
        // FinishStencil returns the depth result unchanged, so a pixel that fails on depth has its
        // stencil updated and still leaves the mask.
        return Stencil ? FinishStencil(ctx.stencilBuffer, x, y, passed) : passed;
    });
}

template <class Walker, class Depth, bool Stencil>
constexpr StagePair DEPTH_STAGE = {DepthTest<Walker, Depth, Stencil, false>,
                                   DepthTest<Walker, Depth, Stencil, true>};

// The commonest case has a loop of its own for each comparison.
bool TestWholeSpan(GLContext& ctx) { return ctx.depthBuffer.testSpan(ctx); }

constexpr StagePair StencilTestSpan = {StencilTest<SpanWalker, false>,
                                       StencilTest<SpanWalker, true>};
constexpr StagePair StencilPassSpan = {StencilPass<SpanWalker, false>,
                                       StencilPass<SpanWalker, true>};
// The plain stage runs the buffer's own span loop, which takes every pixel as alive and walks
// along one row. A span with a mask, or a line, goes through ctx.depthCompare pixel by pixel
// instead.
constexpr StagePair DepthTestSpan = {TestWholeSpan,
                                     DepthTest<SpanWalker, SteppedDepth, false, true>};
constexpr StagePair StencilDepthSpan = DEPTH_STAGE<SpanWalker, SteppedDepth, true>;
constexpr StagePair DepthTestSpanByBlock = DEPTH_STAGE<SpanWalker, ClampedDepth, false>;
constexpr StagePair StencilDepthSpanByBlock = DEPTH_STAGE<SpanWalker, ClampedDepth, true>;

constexpr StagePair StencilTestLinePixels = {StencilTest<LineWalker, false>,
                                             StencilTest<LineWalker, true>};
constexpr StagePair StencilOpLinePixels = {StencilPass<LineWalker, false>,
                                           StencilPass<LineWalker, true>};
constexpr StagePair DepthTestLinePixels = DEPTH_STAGE<LineWalker, SteppedDepth, false>;
constexpr StagePair StencilDepthLinePixels = DEPTH_STAGE<LineWalker, SteppedDepth, true>;

// The same set of stages for either walker, so that one routine can choose for spans and for
// lines.
struct DepthStages {
    StagePair stencilTest, stencilPass;
    StagePair depth[2], stencilDepth[2];  // without and with polygon offset
};

constexpr DepthStages SPAN_STAGES = {StencilTestSpan,
                                     StencilPassSpan,
                                     {DepthTestSpan, DepthTestSpanByBlock},
                                     {StencilDepthSpan, StencilDepthSpanByBlock}};
constexpr DepthStages LINE_STAGES = {
    StencilTestLinePixels,
    StencilOpLinePixels,
    {DepthTestLinePixels, DEPTH_STAGE<LineWalker, ClampedDepth, false>},
    {StencilDepthLinePixels, DEPTH_STAGE<LineWalker, ClampedDepth, true>}};

// Stencil comes before depth, as GL requires. Stencil testing appends two stages, depth alone one,
// and neither of them none.
void AppendDepthStages(const GLContext& ctx, const StageChain& chain, const DepthStages& stages) {
    const bool depth = ctx.featureFlags & FEATURE_DEPTH_TEST;
    // Converting to bool reduces the flag to 0 or 1, which makes it usable as an index below.
    const bool offset = ctx.featureFlags & FEATURE_OFFSET;
    if (ctx.featureFlags & FEATURE_STENCIL_TEST) {
        chain.append(stages.stencilTest);
        // Even without a depth test a second stage is needed, because the pixels that passed still
        // have their stencil operation due.
        chain.append(depth ? stages.stencilDepth[offset] : stages.stencilPass);
    } else if (depth) {
        chain.append(stages.depth[offset]);
    }
}

}  // namespace

void AppendSpanDepthStages(const GLContext& ctx, const StageChain& chain) {
    AppendDepthStages(ctx, chain, SPAN_STAGES);
}

void AppendLineDepthStages(const GLContext& ctx, const StageChain& chain) {
    AppendDepthStages(ctx, chain, LINE_STAGES);
}

}  // namespace kestrel
