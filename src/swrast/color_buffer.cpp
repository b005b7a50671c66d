// The colour buffers' set-up from the pixel format, and the procedures that read them.
#include "swrast/color_buffer.h"

#include "core/protocol.h"
#include "swrast/pixel_rules.h"

namespace kestrel {
namespace {

constexpr int RGB_ROW_ALIGNMENT = 16;
constexpr int INDEX_ROW_ALIGNMENT = 4;
// The alpha maximum assumed when the format stores no alpha, so that colours keep a usable alpha
// scale.
constexpr int32_t IMPLIED_ALPHA_MAX = 255;

template <int Alignment>
Storage ResizeColorBuffer(ContextBuffer& buffer, int width, int height) {
    // Widens the row to the alignment before allocating, so the allocated width can exceed the
    // drawable's.
    return AllocateContextBuffer(buffer, AlignedWidth(buffer, width, Alignment), height);
}

template <class Pixel, bool HasAlpha>
void FetchRgbPixel(ColorBuffer& buffer, int x, int y, Color& out) {
    const uint32_t pixel = *buffer.address<Pixel>(x, y);
    const auto channel = [&](int i) {
        // Shifting first and masking second removes the channels above. In a 5-6-5 format with red
        // on top, 0xF800 shifted by 11 and masked with 31 gives 31.
        return float(int32_t(pixel >> buffer.channelShift[i]) & buffer.channelMax[i]);
    };
    // Without stored alpha the pixel reads as fully opaque, which makes the destination alpha
    // factor 1 in blending.
    out = {channel(0), channel(1), channel(2), HasAlpha ? channel(3) : buffer.channelMaxFloat.a};
}
constexpr auto FetchRgbPixel16 = FetchRgbPixel<uint16_t, false>;
constexpr auto FetchRgbPixel32 = FetchRgbPixel<uint32_t, false>;
constexpr auto FetchRgbPixel32Alpha = FetchRgbPixel<uint32_t, true>;

template <class Pixel>
void FetchIndexPixel(ColorBuffer& buffer, int x, int y, Color& out) {
    // Sets only `r`, which carries the colour index; the other three components keep what the
    // caller had in them.
    out.r = float(*buffer.address<Pixel>(x, y));
}
constexpr auto FetchIndexPixel8 = FetchIndexPixel<uint8_t>;
constexpr auto FetchIndexPixel16 = FetchIndexPixel<uint16_t>;
constexpr auto FetchIndexPixel32 = FetchIndexPixel<uint32_t>;

void FetchNothing(ColorBuffer&, int, int, Color& out) { out = {}; }

void FetchIfVisible(ColorBuffer& buffer, int x, int y, Color& out) {
    // Uses drawableCore without a null check. That holds because PickVisibilityTest installs this
    // procedure only when IsClipped is true, which requires a drawableCore.
    if (buffer.ctx->drawableCore->isVisible(x, y))
        buffer.fetchVisible(buffer, x, y, out);
    else
        out = {};
}

void StoreIfVisible(ColorBuffer& buffer, const Fragment& fragment) {
    if (buffer.ctx->drawableCore->isVisible(fragment.x, fragment.y))
        buffer.storeVisible(buffer, fragment);
}

void ReadSpan(ColorBuffer& buffer, int x, int y, Color* out, int count) {
    // Goes through fetchPixel for each pixel, so a clipped front buffer yields zeros for its
    // hidden pixels.
    for (int i = 0; i < count; i++) buffer.fetchPixel(buffer, x + i, y, out[i]);
}

bool ReadDestSpan(GLContext& ctx) {
    const SpanState& span = ctx.span;
    // Takes its whole request from ctx.span, where the caller has set the buffer, position and
    // length, and leaves the colours in destArray.
    span.targetBuffer->readSpan(*span.targetBuffer, span.x, span.y, span.destArray, span.length);
    return false;
}

void StoreAccumSpan(ColorBuffer& buffer, int x, int y, const AccumPixel* row, float value,
                    int count) {
    GLContext& ctx = *buffer.ctx;
    // Only the scissor, dithering and the write masks apply to returned colours.
    const ScopedValue plainStore(ctx.featureFlags,
                                 ctx.featureFlags & ~(FEATURE_BLEND | FEATURE_LOGIC_OP));
    // Undoes the scaling of the load and applies the caller's value in one factor. With a channel
    // maximum of 255, a stored 16383 and a value of 1 come back as about 127.5.
    const Color scale = ctx.accumBuffer.inverseScale * value;
    for (int i = 0; i < count; i++) {
        const int16_t* stored = row[i].channel;
        const Color color = {float(stored[0]), float(stored[1]), float(stored[2]),
                             float(stored[3])};
        Fragment fragment = {x + i, y, 0, {}};
        // Accumulated values can be negative or, with a large `value`, exceed the maximum, so they
        // are limited before they reach the store.
        ClampColorToMax(ctx, fragment.color, color * scale);
        buffer.storeFragment(buffer, fragment);
    }
}

void InitColorBuffer(ColorBuffer& buffer, GLContext& ctx, int pixelBits) {
    InitContextBuffer(buffer, ctx);
    // Rounds up to whole bytes: 15 bits take 2 bytes, 4 bits take 1, and zero bits still count as
    // 1.
    buffer.bytesPerPixel = Max((pixelBits + 7) / 8, 1);
    buffer.log2BytesPerPixel = FloorLog2(buffer.bytesPerPixel);
    buffer.fetchVisible = FetchNothing;  // stays for pixels of a size that is never drawn
    buffer.readSpan = ReadSpan;
    buffer.readDestSpan = ReadDestSpan;
    buffer.storeAccumSpan = StoreAccumSpan;
}

}  // namespace

void PickVisibilityTest(ColorBuffer& buffer) {
    // Decides once per pick whether pixels need the visibility test, so unclipped buffers pay
    // nothing for it. It must run again whenever storeVisible, fetchVisible or the clipped state
    // changes, or the old procedures stay in use.
    const bool clipped = IsClipped(buffer);
    buffer.storeFragment = clipped ? StoreIfVisible : buffer.storeVisible;
    buffer.fetchPixel = clipped ? FetchIfVisible : buffer.fetchVisible;
}

void ClampColorToMax(const GLContext& ctx, Color& out, const Color& color) {
    // Both buffers are limited by the front buffer's maxima. Unlike Saturate in blending, this
    // also cuts off negative values.
    for (int i = 0; i < 4; i++) out[i] = Clamp(color[i], 0.0f, ctx.frontBuffer.channelMaxFloat[i]);
}

void InitRgbColorBuffer(ColorBuffer& buffer, GLContext& ctx) {
    const Visual& visual = ctx.visual;
    InitColorBuffer(buffer, ctx, visual.colorBits);
    buffer.allocate = ResizeColorBuffer<RGB_ROW_ALIGNMENT>;

    uint32_t usedBits = 0;
    for (int i = 0; i < 4; i++) {
        const uint32_t mask = visual.channelMask[i];
        usedBits |= mask;
        // countr_zero of an empty mask is 32, and shifting a 32-bit value by that is undefined, so
        // a missing channel gets shift 0. A mask of 0xF800 gives shift 11 and maximum 31.
        buffer.channelShift[i] = mask ? std::countr_zero(mask) : 0;
        buffer.channelMax[i] = int32_t(mask >> buffer.channelShift[i]);
    }
    // Must be read before the implied maximum is filled in, or each format would seem to have
    // alpha.
    const bool hasAlpha = buffer.channelMax[3];
    if (!hasAlpha) buffer.channelMax[3] = IMPLIED_ALPHA_MAX;
    for (int i = 0; i < 4; i++) {
        buffer.channelMaxFloat[i] = float(buffer.channelMax[i]);
        // The lower limit of 1 avoids a division by zero for a colour channel that the format
        // lacks.
        buffer.inverseMax[i] = 1.0f / float(Max(buffer.channelMax[i], 1));
    }
    // Counted from the masks and not from the maxima, so the implied alpha adds no bits.
    buffer.bits = std::popcount(usedBits);

    buffer.pickStoreProcs = PickRgbStoreProcs;
    if (visual.colorBits == 16) {
        buffer.pickStoreProcs = PickRgb16StoreProcs;
        buffer.fetchVisible = FetchRgbPixel16;
    } else if (visual.colorBits == 32) {
        buffer.fetchVisible = hasAlpha ? FetchRgbPixel32Alpha : FetchRgbPixel32;
    }
    // Comes last because PickVisibilityTest copies fetchVisible into fetchPixel; a picker that
    // uses it needs the final choice.
    buffer.pickStoreProcs(ctx, buffer);
}

void InitIndexColorBuffer(ColorBuffer& buffer, GLContext& ctx) {
    const int bits = ctx.visual.indexBits;
    InitColorBuffer(buffer, ctx, bits);
    buffer.allocate = ResizeColorBuffer<INDEX_ROW_ALIGNMENT>;
    buffer.bits = bits;
    // Shifting 1u by 32 would be undefined, so a full-width index is handled apart. Eight bits
    // give 255.
    buffer.channelMax[0] = int32_t(bits < 32 ? (1u << bits) - 1 : ~0u);
    // An index is not a fraction of a maximum, so scaling by these values leaves it unchanged.
    buffer.channelMaxFloat = buffer.inverseMax = {1, 1, 1, 1};
    // A three-byte pixel matches no case and keeps FetchNothing from InitColorBuffer.
    switch (buffer.bytesPerPixel) {
        case 1: buffer.fetchVisible = FetchIndexPixel8; break;
        case 2: buffer.fetchVisible = FetchIndexPixel16; break;
        case 4: buffer.fetchVisible = FetchIndexPixel32; break;
    }
    buffer.pickStoreProcs = PickIndexStoreProcs;
    buffer.pickStoreProcs(ctx, buffer);
}

}  // namespace kestrel
