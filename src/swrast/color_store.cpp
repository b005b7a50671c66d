// Writing into the colour buffers. Dithering, blending, the logic operation and the write mask are
// applied here and nowhere else.
#include "swrast/color_buffer.h"
#include "swrast/coverage.h"
#include "swrast/pixel_rules.h"

namespace kestrel {
namespace {

// What is added to a channel before it is truncated.
float StoreOffset(uint32_t features, const Fragment& fragment) {
    // The half turns truncation into rounding to nearest, so 12.3 gives 12 and 12.7 gives 13.
    // Dithering moves that threshold with the pixel's position, so equal colours can round
    // differently from one pixel to the next.
    return features & FEATURE_DITHER ? 0.5f + DitherBias(fragment.x, fragment.y) : 0.5f;
}

// The order matters: the logic operation sees the whole source and the whole old pixel, and only
// its result is cut down by the write mask.
template <class Pixel>
void MergePixel(ColorBuffer& buffer, const Fragment& fragment, uint32_t source) {
    const GLContext& ctx = *buffer.ctx;
    Pixel& pixel = *buffer.address<Pixel>(fragment.x, fragment.y);
    if (ctx.featureFlags & FEATURE_LOGIC_OP)
        source = ApplyLogicOp(ctx.state.color.logicOp, source, pixel);
    // With writeMask 0xF800 and keepMask 0x07FF, source 0x1234 over pixel 0xABCD gives 0x1000 |
    // 0x03CD = 0x13CD. Bits that are in neither mask are stored as zero.
    source &= buffer.writeMask;
    if (buffer.keepMask) source |= pixel & buffer.keepMask;
    pixel = Pixel(source);
}

template <class Pixel, bool HasAlpha>
void StoreRgbFragment(ColorBuffer& buffer, const Fragment& fragment) {
    GLContext& ctx = *buffer.ctx;
    // Only 16-bit pixels are dithered here; 32-bit ones round plainly even with the feature on.
    const float offset = sizeof(Pixel) == 2 ? StoreOffset(ctx.featureFlags, fragment) : 0.5f;
    const Color* color = &fragment.color;
    Color blended;
    if (ctx.featureFlags & FEATURE_BLEND) {
        ctx.blendFragment(ctx, buffer, fragment, blended);
        color = &blended;
    }
    // Colours arrive already scaled to the channel's own range, so rounding and shifting complete
    // the packing. A five-bit red of 30.7 at shift 11 becomes 31 << 11 = 0xF800.
    const auto channel = [&](int i) {
        return uint32_t(TruncateChannel((*color)[i] + offset)) << buffer.channelShift[i];
    };
    MergePixel<Pixel>(buffer, fragment,
                      channel(0) | channel(1) | channel(2) | (HasAlpha ? channel(3) : 0));
}
constexpr auto StoreRgbFragment16 = StoreRgbFragment<uint16_t, false>;
constexpr auto StoreRgbFragment32 = StoreRgbFragment<uint32_t, false>;
constexpr auto StoreRgbFragment32Alpha = StoreRgbFragment<uint32_t, true>;

template <class Pixel>
void StoreIndexFragment(ColorBuffer& buffer, const Fragment& fragment) {
    // Double keeps the added half exact for large indices: as a float, 16777215 + 0.5 would
    // already round up to 16777216.
    const double index = double(fragment.color.r) + StoreOffset(buffer.ctx->featureFlags, fragment);
    // Negative indices take the signed conversion and the others the unsigned one, which also
    // reaches indices above INT32_MAX. Either way MergePixel gets 32 bits and masks them down to
    // the index's width.
    MergePixel<Pixel>(buffer, fragment,
                      index < 0 ? TruncateToInt(index) : TruncateToUnsigned(index));
}

// By the base-2 logarithm of the pixel size.
constexpr StoreFragmentProc IndexStoreTable[] = {
    StoreIndexFragment<uint8_t>, StoreIndexFragment<uint16_t>, StoreIndexFragment<uint32_t>};

constexpr SpanStage StoreRgbSpan = StorePixels<SpanWalker, false>;
constexpr SpanStage StoreRgbSpanMasked = StorePixels<SpanWalker, true>;
// Index spans can share the RGB stages because StorePixels leaves the pixel format to the buffer's
// storeFragment.
constexpr SpanStage StoreIndexSpan = StoreRgbSpan;
constexpr SpanStage StoreIndexSpanMasked = StoreRgbSpanMasked;

// Flattening pulls the whole fragment store into the loop. The call bypasses buffer.storeFragment,
// and with it any visibility test installed there, so this stage is picked only for buffers that
// are not clipped.
[[gnu::flatten]] bool StoreRgbSpan16(GLContext& ctx) {
    const SpanState& span = ctx.span;
    for (int i = 0; i < span.length; i++)
        StoreRgbFragment16(*span.targetBuffer, {span.x + i, span.y, 0, span.colorArray[i]});
    return false;
}

// Overwrites pixels without reading them: no blending, logic operation or write mask is applied.
// PickRgb16StoreProcs therefore selects it only after StoresDirectly has agreed.
template <bool Dither, bool Rgb565, bool Masked>
bool PackSpan16(GLContext& ctx) {
    const SpanState& span = ctx.span;
    const Rgb16Packer<Rgb565> pack(*span.targetBuffer);
    const auto& bias = DITHER_BIAS[unsigned(span.y) % DITHER_PERIOD];
    uint16_t* row = span.targetBuffer->address<uint16_t>(span.x, span.y);
    const Color* colors = span.colorArray;
    const int length = span.length;
    // Dithered, the pixels go by their column of the matrix, each pass with its own bias.
    constexpr int STRIDE = Dither ? DITHER_PERIOD : 1;
    // Pass `column` visits column, column + STRIDE and so on, so the passes together touch each
    // pixel once. Undithered, there is a single pass over the whole span, and the bias goes
    // unused.
    for (int column = 0; column < STRIDE; column++) {
        const float columnBias = bias[unsigned(span.x + column) % DITHER_PERIOD];
        // Two pixels a pass share the counting and the test of the loop.
#pragma GCC unroll 2
        for (int i = column; i < length; i += STRIDE)
            if (IsCovered<Masked>(span, i))
                row[i] = Dither ? pack(colors[i], columnBias) : pack(colors[i]);
    }
    return false;
}
// By whether the layout is 5:6:5.
template <bool Dither>
constexpr StagePair PACKED_SPAN_STORES[] = {
    {PackSpan16<Dither, false, false>, PackSpan16<Dither, false, true>},
    {PackSpan16<Dither, true, false>, PackSpan16<Dither, true, true>}};
constexpr auto& StoreRgbSpan16Packed = PACKED_SPAN_STORES<false>;
constexpr auto& StoreRgbSpan16Dithered = PACKED_SPAN_STORES<true>;

void SetSpanStores(ColorBuffer& buffer, StagePair stores) {
    buffer.storeSpan = stores.plain;
    buffer.storeSpanMasked = stores.masked;
}

// The two masks split usedBits between them. If usedBits is 0xFFFF and only 0x07E0 is enabled,
// writeMask is 0x07E0 and keepMask 0xF81F. A keepMask of zero thus means that every used bit gets
// written, which the choice of clear relies on.
void SetWriteMask(const GLContext& ctx, ColorBuffer& buffer, uint32_t usedBits, uint32_t enabled) {
    buffer.writeMask = ctx.state.color.drawBuffer == GL_NONE ? 0 : usedBits & enabled;
    buffer.keepMask = usedBits & ~buffer.writeMask;
}

void PickRgbMaskAndClear(const GLContext& ctx, ColorBuffer& buffer) {
    uint32_t usedBits = 0, enabled = 0;
    for (int i = 0; i < 4; i++) {
        usedBits |= ctx.visual.channelMask[i];
        if (ctx.state.color.colorMask[i]) enabled |= ctx.visual.channelMask[i];
    }
    SetWriteMask(ctx, buffer, usedBits, enabled);
    buffer.clear = buffer.keepMask ? ClearRgbBufferMasked : ClearRgbBufferFast;
}

}  // namespace

void PickRgbStoreProcs(GLContext& ctx, ColorBuffer& buffer) {
    PickRgbMaskAndClear(ctx, buffer);
    SetSpanStores(buffer, {StoreRgbSpan, StoreRgbSpanMasked});

    const int32_t* shift = buffer.channelShift;
    const bool chipOrder = shift[0] == 16 && shift[1] == 8 && shift[2] == 0;
    // Reset first, since the branches below set a format only when the channel shifts match one
    // exactly; a format left from an earlier pick would otherwise survive.
    buffer.chipPixelFormat = CHIP_FORMAT_NONE;
    if (ctx.visual.colorBits != 32) {
        buffer.storeVisible = DoNothing;
    } else if (ctx.visual.channelMask[3]) {
        buffer.storeVisible = StoreRgbFragment32Alpha;
        if (chipOrder && shift[3] == 24) buffer.chipPixelFormat = CHIP_FORMAT_ARGB32;
    } else {
        buffer.storeVisible = StoreRgbFragment32;
        if (chipOrder) buffer.chipPixelFormat = CHIP_FORMAT_XRGB32;
    }
    PickVisibilityTest(buffer);
}

// The span stores go from general to fast: clipped buffers go through storeFragment for every
// pixel, unclipped ones that need per-pixel work call the 16-bit store directly, and the rest pack
// whole pixels. In the middle case the masked stage stays the general one.
void PickRgb16StoreProcs(GLContext& ctx, ColorBuffer& buffer) {
    PickRgbMaskAndClear(ctx, buffer);
    buffer.chipPixelFormat = CHIP_FORMAT_RGB16;
    buffer.storeVisible = StoreRgbFragment16;
    PickVisibilityTest(buffer);

    // When both buffers are drawn, the back buffer's span stores serve the front buffer too.
    if (IsClipped(buffer) || (ctx.featureFlags & FEATURE_CLIPPED_FRONT))
        SetSpanStores(buffer, {StoreRgbSpan, StoreRgbSpanMasked});
    else if (!StoresDirectly(ctx, buffer))
        SetSpanStores(buffer, {StoreRgbSpan16, StoreRgbSpanMasked});
    else if (ctx.featureFlags & FEATURE_DITHER)
        SetSpanStores(buffer, StoreRgbSpan16Dithered[IsRgb565(buffer)]);
    else
        SetSpanStores(buffer, StoreRgbSpan16Packed[IsRgb565(buffer)]);
}

void PickIndexStoreProcs(GLContext& ctx, ColorBuffer& buffer) {
    // An index occupies the pixel from bit 0 up, so its largest value doubles as the mask of used
    // bits.
    SetWriteMask(ctx, buffer, buffer.channelMax[0], ctx.state.color.indexMask);
    SetSpanStores(buffer, {StoreIndexSpan, StoreIndexSpanMasked});
    buffer.storeVisible = DoNothing;
    // Holds only for sizes that are a power of two. A three-byte pixel has no whole logarithm, so
    // it keeps DoNothing.
    if (buffer.bytesPerPixel == 1 << buffer.log2BytesPerPixel)
        buffer.storeVisible = IndexStoreTable[buffer.log2BytesPerPixel];
    PickVisibilityTest(buffer);

    const bool bytes = buffer.bytesPerPixel == 1;
    buffer.chipPixelFormat = bytes ? CHIP_FORMAT_INDEX8 : CHIP_FORMAT_NONE;
    // The two quick clears need byte pixels, no bits to preserve and an unclipped buffer; failing
    // any one of these selects the generic clear, dithered or not.
    if (!bytes || buffer.keepMask || IsClipped(buffer))
        buffer.clear = ClearIndexBufferGeneric;
    else if (ctx.featureFlags & FEATURE_DITHER)
        buffer.clear = ClearIndexBufferDithered;
    else
        buffer.clear = ClearIndexBufferFast;
}

}  // namespace kestrel
