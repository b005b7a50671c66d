// The depth buffer as the CPU sees it: its encoding, its clear, and the depth comparisons.
#include <utility>

#include "core/protocol.h"
#include "swrast/coverage.h"
#include "swrast/pixel_rules.h"

namespace kestrel {
namespace {

constexpr int DEPTH_ROW_ALIGNMENT = 16;

// A comparison's index is its function's, counted from GL_NEVER, plus these.
constexpr int COMPARE_NO_WRITE = COMPARE_FUNC_COUNT;
// Each option adds one bit above the function number, which works because GL has eight
// comparisons. GL_LEQUAL is number 3; without writing it is 3 + 8 = 11, and in the wide format 11
// + 16 = 27.
constexpr int COMPARE_WIDE = 2 * COMPARE_NO_WRITE;
constexpr int COMPARE_COUNT = 2 * COMPARE_WIDE;

template <int Index>
struct Comparison {
    using Element = std::conditional_t<(Index & COMPARE_WIDE) != 0, uint32_t, uint16_t>;
    static constexpr GLenum FUNC = GL_NEVER + Index % COMPARE_FUNC_COUNT;
    // Depths travel as 32-bit fractions of the range. The shift leaves 16 significant bits for the
    // narrow element and 24 for the wide one.
    static constexpr int SHIFT = Index & COMPARE_WIDE ? 8 : 16;

    // The incoming depth is the left operand, so GL_LESS passes when it is smaller than the stored
    // one. The result tells whether the pixel passed, also in the variants that leave the buffer
    // alone.
    static bool CompareDepth(uint32_t value, void* address) {
        auto& stored = *static_cast<Element*>(address);
        if (!Passes(FUNC, Element(value), stored)) return false;
        if constexpr (!(Index & COMPARE_NO_WRITE)) stored = Element(value);
        return true;
    }

    static bool TestDepthPixel(DepthBuffer& buffer, int x, int y, uint32_t z) {
        return CompareDepth(buffer.depthOffset + (z >> SHIFT), buffer.address<Element>(x, y));
    }

    static bool TestDepthSpan(GLContext& ctx) {
        SpanState& span = ctx.span;
        Element* row = ctx.depthBuffer.address<Element>(span.x, span.y);
        // Shifting the offset up front lets the loop add it once per block. With SHIFT 16, offset
        // 3 and z 0x00058000, the sum 0x00088000 shifts down to 8, the same as 3 + 5 in
        // TestDepthPixel.
        const uint32_t offset = ctx.depthBuffer.depthOffset << SHIFT, step = span.zStep;
        // Passing is the common case, which then costs no more than the comparison.
        return TestBlocks<false>(span, [&](int first, int count, uint32_t) {
            // This must give the same depths as SteppedDepth in the span stages, since a span that
            // already has a mask is tested there instead. Unsigned wraparound lets a falling depth
            // use the same addition.
            uint32_t z = offset + span.z + first / MASK_WORD_PIXELS * span.zStep32;
            uint32_t failed = 0;
            // Two pixels a pass share the counting and the test of the loop.
#pragma GCC unroll 2
            for (int i = 0; i < count; i++, z += step)
                if (!CompareDepth(z >> SHIFT, row + first + i)) [[unlikely]]
                    failed |= FIRST_PIXEL_BIT >> i;
            // The bits past `count` come out set, which is harmless because TestBlocks ands the
            // result with the pixels it asked about.
            return ~failed;
        });
    }
};

template <int... Index>
struct ComparisonTables {
    static constexpr std::array PIXEL = {Comparison<Index>::TestDepthPixel...};
    static constexpr std::array COMPARE = {Comparison<Index>::CompareDepth...};
    static constexpr std::array SPAN = {Comparison<Index>::TestDepthSpan...};
};

// Declared only for decltype, which deduces the index list from it; it is never called and needs
// no body.
template <int... Index>
ComparisonTables<Index...> TablesFor(std::integer_sequence<int, Index...>);
using Tables = decltype(TablesFor(std::make_integer_sequence<int, COMPARE_COUNT>()));

constexpr auto& DepthPixelTestTable = Tables::PIXEL;
constexpr auto& SpanDepthCompareTable = Tables::COMPARE;
constexpr auto& DepthSpanTestTable = Tables::SPAN;

template <class Element>
uint32_t FetchDepthPixel(DepthBuffer& buffer, int x, int y) {
    return *buffer.address<Element>(x, y);
}

// Both pointers come from the same index, so single fragments and whole spans follow the same
// comparison.
void PickDepthPixelTest(GLContext&, DepthBuffer& buffer, int index) {
    buffer.testPixel = DepthPixelTestTable[index];
    buffer.testSpan = DepthSpanTestTable[index];
}

void UpdateDepthBufferFunc(DepthBuffer& buffer) { buffer.depthFunc = buffer.ctx->state.depth.func; }

void ClearDepthBuffer(DepthBuffer& buffer) {
    const GLContext& ctx = *buffer.ctx;
    if (!ctx.state.depth.writeMask || ctx.clipBox.empty()) return;
    UpdateDepthBufferFunc(buffer);
    // The value is built in the 32-bit scale and then encoded as the tests do it, shift first and
    // offset after. On a 16-bit buffer a clear value of 1 gives 0xFFFF0000, stored as 0xFFFF plus
    // the offset.
    const uint32_t z = TruncateToUnsigned(buffer.maxDepth * ctx.state.depth.clearValue + 0.5);
    buffer.drawableBuffer->fillRect(*buffer.drawableBuffer, ctx.clipBox,
                                    (z >> buffer.depthShift) + buffer.depthOffset);
}

void AttachDepthBuffer(ContextBuffer& buffer, DrawableBuffer& source, GLContext& ctx) {
    AttachContextBuffer(buffer, source, ctx);
    DepthEncoding& own = static_cast<DepthBuffer&>(buffer);
    DepthEncoding& shared = source.core->depthEncoding;
    // A maxDepth of zero marks a drawable that has no encoding yet. The first buffer attached
    // supplies its own, and later ones adopt it, so that they read the shared values alike.
    if (shared.maxDepth)
        own = shared;
    else
        shared = own;
    MarkDirty(ctx, DIRTY_DEPTH | DIRTY_SCISSOR);
}

// The encoding never changes while attached, so the drawable's copy is already right.
constexpr auto DetachDepthBuffer = DetachContextBuffer;

Storage ResizeDepthBuffer(ContextBuffer& buffer, int width, int height) {
    return AllocateContextBuffer(buffer, AlignedWidth(buffer, width, DEPTH_ROW_ALIGNMENT), height);
}

template <int Size>
void InitDepthBuffer(DepthBuffer& buffer, GLContext& ctx) {
    using Always = Comparison<Size + GL_ALWAYS - GL_NEVER>;
    using Element = typename Always::Element;
    InitContextBuffer(buffer, ctx);
    buffer.attach = AttachDepthBuffer;
    buffer.detach = DetachDepthBuffer;
    buffer.allocate = ResizeDepthBuffer;
    buffer.bytesPerPixel = sizeof(Element);
    buffer.log2BytesPerPixel = FloorLog2(sizeof(Element));
    buffer.bits = 8 * sizeof(Element);

    buffer.writeMaskWord = ~0u;
    buffer.depthOffset = 0;
    buffer.depthShift = Always::SHIFT;
    // For 16 bits this gives maxDepth 0xFFFF0000, valueMask 0xFFFF and scale 65536; for the wide
    // format 0xFFFFFF00, 0x00FFFFFF and 16777216.
    buffer.maxDepth = ~0u << Always::SHIFT;
    buffer.valueMask = ~0u >> Always::SHIFT;
    buffer.depthScale = float(buffer.valueMask + 1);
    buffer.depthFunc = GL_LESS;

    buffer.pickDepthTest = PickDepthPixelTest;
    // Under GL_ALWAYS the test never fails and always stores, which makes it a plain write.
    buffer.writePixel = Always::TestDepthPixel;
    buffer.fetchPixel = FetchDepthPixel<Element>;
    buffer.clear = ClearDepthBuffer;
    PickDepthPixelTest(ctx, buffer, Size + GL_LESS - GL_NEVER);
}

}  // namespace

void InitDepthBuffer16(DepthBuffer& buffer, GLContext& ctx) { InitDepthBuffer<0>(buffer, ctx); }

void InitDepthBuffer32(DepthBuffer& buffer, GLContext& ctx) {
    InitDepthBuffer<COMPARE_WIDE>(buffer, ctx);
}

// Without an initialised depth buffer pickDepthTest is null and nothing is picked. Otherwise one
// index selects the pixel test, the span test and ctx.depthCompare together, so the stages that
// use them cannot disagree.
void PickDepthCompare(GLContext& ctx) {
    DepthBuffer& buffer = ctx.depthBuffer;
    if (!buffer.pickDepthTest) return;
    UpdateDepthBufferFunc(buffer);
    const int index = buffer.depthFunc - GL_NEVER +
                      (ctx.state.depth.writeMask ? 0 : COMPARE_NO_WRITE) +
                      (buffer.valueMask > UINT16_MAX ? COMPARE_WIDE : 0);
    buffer.pickDepthTest(ctx, buffer, index);
    ctx.depthCompare = SpanDepthCompareTable[index];
}

}  // namespace kestrel
