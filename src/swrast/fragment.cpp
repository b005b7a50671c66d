// The fragment store, for whatever is drawn pixel by pixel, and the alpha and index test tables.
#include "swrast/fragment.h"

#include <utility>

namespace kestrel {
namespace {

// The index of FragmentStoreTable.
enum : int { TEST_ALPHA = 1, TEST_STENCIL = 2, TEST_DEPTH = 4, TEST_INDEX = 8, TEST_SETS = 16 };

// Each set of tests is compiled separately, leaving no flag checks at run time. The index test
// takes precedence if the alpha bit is set as well.
template <int Tests>
void StoreTestedFragment(ColorBuffer& buffer, const Fragment& fragment) {
    GLContext& ctx = *buffer.ctx;
    const int x = fragment.x, y = fragment.y;
    if (!ctx.clipBox.contains(x, y)) return;
    if (Tests & TEST_INDEX) {
        if (!PassesIndexTest(ctx, fragment.color)) return;
    } else if (Tests & TEST_ALPHA) {
        if (!PassesAlphaTest(ctx, fragment.color)) return;
    }
    if ((Tests & TEST_STENCIL) && !TestStencil(ctx.stencilBuffer, x, y)) return;
    // testPixel may already write the new depth, so it must come after the tests that can still
    // reject the fragment.
    const bool passed =
        !(Tests & TEST_DEPTH) || ctx.depthBuffer.testPixel(ctx.depthBuffer, x, y, fragment.z);
    // Runs before the result is acted on, because a depth failure has a stencil operation of its
    // own.
    if (Tests & TEST_STENCIL) FinishStencil(ctx.stencilBuffer, x, y, passed);
    if (passed) ctx.storeFragmentColor(buffer, fragment);
}

// Called on the spot with 0 to 15, so that entry n performs the tests whose bits are set in n:
// alpha and depth together are entry 5.
constexpr auto FragmentStoreTable = []<int... Tests>(std::integer_sequence<int, Tests...>) {
    return std::array{StoreTestedFragment<Tests>...};
}
(std::make_integer_sequence<int, TEST_SETS>());

constexpr StoreFragmentProc StoreFragmentClipped = FragmentStoreTable[0];
constexpr StoreFragmentProc StoreFragmentNone = DoNothing;

// The buffer passed in serves only to find the context; both buffers then store through their own
// procedures.
void StoreFragmentBoth(ColorBuffer& buffer, const Fragment& fragment) {
    GLContext& ctx = *buffer.ctx;
    ctx.frontBuffer.storeFragment(ctx.frontBuffer, fragment);
    ctx.backBuffer.storeFragment(ctx.backBuffer, fragment);
}

}  // namespace

void PickFragmentStore(GLContext& ctx) {
    const auto test = [&](uint32_t feature, int bit) {
        return ctx.featureFlags & feature ? bit : 0;
    };
    const int tests = test(FEATURE_ALPHA_TEST, TEST_ALPHA) | test(FEATURE_INDEX_TEST, TEST_INDEX) |
                      test(FEATURE_STENCIL_TEST, TEST_STENCIL) |
                      test(FEATURE_DEPTH_TEST, TEST_DEPTH);
    ctx.storeFragment = FragmentStoreTable[tests];
    // Only the colour store is dropped here. The tests stay in storeFragment, so depth and stencil
    // are still updated.
    if (ctx.state.color.drawBuffer == GL_NONE) {
        ctx.storeFragmentColor = StoreFragmentNone;
    } else if (ctx.drawBothBuffers) {
        ctx.storeFragmentColor = StoreFragmentBoth;
    } else {
        ctx.storeFragmentColor = ctx.drawColorBuffer->storeFragment;
        // This shortcut skips the clip box as well. The equality of the two pointers is what tells
        // ClippingFragmentStore to put the clip test back.
        if (!tests) ctx.storeFragment = ctx.storeFragmentColor;
    }
}

StoreFragmentProc ClippingFragmentStore(const GLContext& ctx) {
    return ctx.storeFragment == ctx.storeFragmentColor ? StoreFragmentClipped : ctx.storeFragment;
}

void BuildAlphaTestTable(GLContext& ctx) {
    const ColorBufferAttribs& state = ctx.state.color;
    // The reference is quantised by the same function as the fragment's alpha, so equal alphas
    // fall on the same entry.
    const int reference = AlphaTableIndex(state.alphaReference * (ALPHA_TEST_TABLE_SIZE - 1));
    for (int alpha = 0; alpha < ALPHA_TEST_TABLE_SIZE; alpha++)
        ctx.alphaTestTable[alpha] = Passes(state.alphaFunc, alpha, reference);
}

void BuildIndexTestTable(GLContext& ctx) {
    if (ctx.visual.rgba) return;
    IndexTestTable& table = ctx.indexTestTable;
    table.reference = TruncateToInt(ctx.state.color.indexReference);
    // Comparing -1, 0 and 1 with 0 stands for an index below, at or above the reference. GL_LEQUAL
    // yields true, true, false, in the order PassesIndexTest looks them up.
    for (int side = -1; side <= 1; side++)
        table.passes[side + 1] = Passes(ctx.state.color.indexFunc, side, 0);
}

// Coverage from 0 to 1 maps to 0 to 15. Index 37 at coverage 0.5 keeps 32 and gains 8, giving 40.
float MergeIndexCoverage(float index, float coverage) {
    constexpr int32_t COVERAGE_BITS = 0xF;
    return float((TruncateToInt(index) & ~COVERAGE_BITS) |
                 TruncateToInt(coverage * COVERAGE_BITS + 0.5f));
}

}  // namespace kestrel
