// How stages keep track of the living pixels of a span, and how a chain of stages is run.
//
// A plain stage finds every pixel alive. It returns true when it killed some, and has then written
// the mask words and SpanState::allDead. A masked stage works on the pixels whose bit is set, and
// returns true when none is left.
#pragma once

#include <initializer_list>
#include <type_traits>

#include "core/context.h"

namespace kestrel {

inline constexpr uint32_t FIRST_PIXEL_BIT = 1u << (MASK_WORD_PIXELS - 1);

constexpr int MaskWordCount(int pixels) {
    return (pixels + MASK_WORD_PIXELS - 1) / MASK_WORD_PIXELS;
}

// The bits of the first `pixels` pixels of a word: 1 to all of them.
constexpr uint32_t LeadingPixels(int pixels) { return ~0u << (MASK_WORD_PIXELS - pixels); }

template <bool Masked>
bool IsCovered(const SpanState& span, unsigned i) {
    return !Masked ||
           (span.maskWords[i / MASK_WORD_PIXELS] << i % MASK_WORD_PIXELS & FIRST_PIXEL_BIT);
}

// The body of a testing stage. `test(first, count, mask)` gives the survivors of one mask word.
template <bool Masked, class Test>
bool TestBlocks(SpanState& span, Test test) {
    uint32_t killed = 0, alive = 0;
    for (int first = 0, word = 0; first < span.length; first += MASK_WORD_PIXELS, word++) {
        const int count = Min(span.length - first, MASK_WORD_PIXELS);
        const uint32_t before = LeadingPixels(count) & (Masked ? span.maskWords[word] : ~0u);
        const uint32_t after = before & test(first, count, before);
        span.maskWords[word] = after;
        killed |= before ^ after;
        alive |= after;
    }
    if constexpr (Masked) return !alive;
    span.allDead = !alive;
    return killed;
}

// The same pixel by pixel: `test(i)` for each living pixel, and `step()` after every pixel.
template <bool Masked, class Test, class Step>
bool TestPixels(SpanState& span, Test test, Step step) {
    return TestBlocks<Masked>(span, [&](int first, int count, uint32_t mask) {
        uint32_t bit = FIRST_PIXEL_BIT;
        for (int i = first; i < first + count; i++, bit >>= 1) {
            if ((!Masked || (mask & bit)) && !test(i)) mask &= ~bit;
            step();
        }
        return mask;
    });
}

// Stands where a LineWalker would, for the stages that serve spans and lines alike.
struct SpanWalker {
    int32_t x, y;

    void advance() { x++; }
};

template <class Walker>
Walker FirstPixel(const GLContext& ctx) {
    if constexpr (std::is_same_v<Walker, SpanWalker>)
        return {ctx.span.x, ctx.span.y};
    else
        return ctx.line;
}

struct StagePair {
    SpanStage plain, masked;
};

enum class Coverage { ALL, SOME, NONE };

// A context's two arrays of stages for spans, or for lines.
struct StageChain {
    SpanStage* plain;
    SpanStage* masked;
    int& count;

    void append(StagePair stage) const {
        plain[count] = stage.plain;
        masked[count++] = stage.masked;
    }

    Coverage run(GLContext& ctx, int first, int end, Coverage coverage = Coverage::ALL) const {
        int i = first;
        while (coverage == Coverage::ALL && i < end)
            if (plain[i++](ctx)) coverage = ctx.span.allDead ? Coverage::NONE : Coverage::SOME;
        while (coverage == Coverage::SOME && i < end)
            if (masked[i++](ctx)) coverage = Coverage::NONE;
        return coverage;
    }

    // The stages from `first` on only store, and leave the colours and the mask as they are.
    void runIntoBothBuffers(GLContext& ctx, int first, Coverage coverage) const {
        for (ColorBuffer* buffer : {&ctx.frontBuffer, &ctx.backBuffer}) {
            ctx.span.targetBuffer = buffer;
            run(ctx, first, count, coverage);
        }
    }
};

// The last stage at its most general: each pixel through the target's fragment store.
template <class Walker, bool Masked>
bool StorePixels(GLContext& ctx) {
    const SpanState& span = ctx.span;
    ColorBuffer& buffer = *span.targetBuffer;
    Walker at = FirstPixel<Walker>(ctx);
    for (int i = 0; i < span.length; i++, at.advance())
        if (IsCovered<Masked>(span, i))
            buffer.storeFragment(buffer, {at.x, at.y, 0, span.colorArray[i]});
    return false;
}

}  // namespace kestrel
