// Pixel transfer: scale and bias, shift and offset and the maps, on spans and folded into lookups.
#include <cmath>
#include <limits>

#include "pixel/depth_words.h"
#include "pixel/span_stages.h"

namespace kestrel {
namespace {

// Applies the pixel transfer state to spans, or to all 256 byte values in advance to fill lookups.
// ColorTransfer and IndexTransfer read the state once when built, then convert value by value. The
// Choose functions turn a run-time format or type into a template instance for the span pipeline.
// Depths take their own path, straight from one element type to another. A lookup holds the
// results of the state at the time it was built, and so must be rebuilt after that state changes.
constexpr int WORD_BITS = 32;

class ColorTransfer {
public:
    explicit ColorTransfer(GLContext& ctx)
        : max(ChannelMaxima(ctx)), scale(ctx.state.pixel.scale), bias(ctx.state.pixel.bias) {
        if (ctx.state.pixel.mapColor) {
            // Indexed by channel later, so the R, G, B and A maps must lie in that order.
            maps = &PixelMapOf(ctx, GL_PIXEL_MAP_R_TO_R);
        } else {
            // Without a map the step to buffer units is folded into scale and bias: with a maximum
            // of 255, a scale of 2 turns 0.25 into 510 x 0.25 = 127.5 in one product.
            scale = scale * max;
            bias = bias * max;
        }
    }

    float operator()(int channel, float value) const {
        value = bias[channel] + scale[channel] * value;
        if (!maps) return ClampToRange(value, max[channel]);
        const PixelMap& map = maps[channel];
        // From the exact product: one rounded to a float first can land on the middle of two
        // entries, and the x87 may or may not round it.
        const uint32_t entry = UnitToLevel(ClampToRange(value, 1), uint32_t(map.size - 1));
        return map.entries[entry].color * max[channel];
    }

    Color operator()(const Color& color) const {
        return {(*this)(RED, color.r), (*this)(GREEN, color.g), (*this)(BLUE, color.b),
                (*this)(ALPHA, color.a)};
    }

private:
    Color max;
    Color scale, bias;  // in buffer units unless a map follows
    const PixelMap* maps = nullptr;
};

// The mask needs a size that is a power of two. It wraps any index into the map: with 16 entries,
// 19 gives 3 and -1, as 0xFFFFFFFF, gives 15.
const PixelMap::Entry& EntryAtIndex(const PixelMap& map, uint32_t index) {
    return map.entries[index & (map.size - 1)];
}

// For colour indices and for stencil values.
class IndexTransfer {
public:
    static IndexTransfer ForColors(GLContext& ctx) {
        return {ctx, ctx.visual.indexBits, ctx.state.pixel.mapColor, GL_PIXEL_MAP_I_TO_I};
    }
    static IndexTransfer ForStencil(GLContext& ctx) {
        return {ctx, ctx.visual.stencilBits, ctx.state.pixel.mapStencil, GL_PIXEL_MAP_S_TO_S};
    }

    // Shift and offset, which come before either of the other two.
    uint32_t shifted(float value) const {
        // The cast makes the right shift carry the sign; the offset is added modulo 2^32, so a
        // negative one works too.
        return (int32_t(RoundIndex(value) << left) >> right) + offset;
    }

    int32_t toIndex(uint32_t value) const {
        return map ? EntryAtIndex(*map, value).index : int32_t(value);
    }

    // The index always goes through the four I_TO colour maps here, whether or not mapColor is
    // set.
    Color toColor(uint32_t value) const {
        Color color;
        for (int channel = RED; channel < CHANNEL_COUNT; channel++)
            color[channel] = EntryAtIndex(colorMaps[channel], value).color * max[channel];
        return color;
    }

private:
    IndexTransfer(GLContext& ctx, int bits, bool mapped, GLenum mapName)
        : offset(ctx.state.pixel.indexOffset),
          map(mapped ? &PixelMapOf(ctx, mapName) : nullptr),
          colorMaps(&PixelMapOf(ctx, GL_PIXEL_MAP_I_TO_R)),
          max(ChannelMaxima(ctx)) {
        const int32_t shift = ctx.state.pixel.indexShift;
        // The count stays below 32, as a wider shift is undefined. With 8 index bits a shift of 20
        // becomes 8, which clears the same low 8 bits; 33 wraps to 1.
        left = shift > 0 ? Min(shift % WORD_BITS, bits) : 0;
        // A shift of -40 becomes 31, which leaves just the sign: 0 or -1.
        right = shift < 0 ? -Max(shift, 1 - WORD_BITS) : 0;
    }

    int left, right;
    uint32_t offset;
    const PixelMap* map;
    const PixelMap* colorMaps;
    Color max;
};

template <GLenum Format>
void TransferColorSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out) {
    static constexpr FormatLayout LAYOUT = LayoutOfFormat(Format);
    const ColorTransfer transfer(ctx);
    // Written out without a transfer, so it must already hold the transferred default, in buffer
    // units.
    const Color missing = ctx.pixelLookups.defaultColor;
    const auto* from = static_cast<const float*>(in);
    // Four floats go out for each pixel whatever comes in, so out must not overlap input still to
    // be read.
    auto* to = static_cast<float*>(out);
    for (int left = info.width; left > 0; left--, from += LAYOUT.components) {
#pragma GCC unroll 4
        for (int channel = RED; channel < CHANNEL_COUNT; channel++) {
            const int component = LAYOUT.componentOf[channel];
            *to++ = component == ABSENT ? missing[channel] : transfer(channel, from[component]);
        }
    }
}

void TransferIndices(const IndexTransfer& transfer, int count, const void* in, void* out) {
    const auto* from = static_cast<const float*>(in);
    auto* to = static_cast<float*>(out);
    for (int i = 0; i < count; i++) to[i] = float(transfer.toIndex(transfer.shifted(from[i])));
}

// The lookups shift by multiplying, so they round what a right shift of a span cuts off.
uint32_t ShiftedByte(const PixelModeAttribs& modes, int byte) {
    const double scaled = std::ldexp(byte, modes.indexShift % WORD_BITS);
    // The offset is added before rounding, which by default settles halves to even: 7 shifted by
    // -1 gives 3.5 and so 4, and with an offset of 1 it gives 4.5 and again 4.
    return uint32_t(std::llrint(scaled + modes.indexOffset));
}

template <class Convert>
void FillLookup(ByteLookup& lookup, Convert convert) {
    for (int i = 0; i < BYTE_VALUES; i++) lookup.entries[i] = convert(i);
    lookup.valid = true;
}

}  // namespace

SpanProc ChooseColorTransferStage(GLenum format) {
    return ClientColorFormatsAnd<FORMAT_TWO_COMPONENT>::Pick(
        format, []<GLenum Format> { return TransferColorSpan<Format>; });
}

// From elements of `From` to finished elements of `To`; either may be the depth buffer's levels.
template <GLenum From, GLenum To>
void TransferDepthSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out) {
    const double scale = ctx.state.pixel.depthScale, bias = ctx.state.pixel.depthBias;
    const uint32_t levels = DepthLevels(ctx.depthBuffer);
    const auto* from = static_cast<const DepthElement<From>*>(in);
    auto* to = static_cast<DepthElement<To>*>(out);
    for (int i = 0; i < info.width; i++)
        to[i] = TransferDepth<From, To>(from[i], scale, bias, levels);
}

SpanProc ChooseDepthTransferStage(GLenum from, GLenum to) {
    if (from == TYPE_DEPTH_LEVELS) {
        if (to == TYPE_DEPTH_LEVELS) return TransferDepthSpan<TYPE_DEPTH_LEVELS, TYPE_DEPTH_LEVELS>;
        return DepthTypes::Pick(to,
                                []<GLenum To> { return TransferDepthSpan<TYPE_DEPTH_LEVELS, To>; });
    }
    return to == TYPE_DEPTH_LEVELS
               ? DepthTypes::Pick(
                     from, []<GLenum From> { return TransferDepthSpan<From, TYPE_DEPTH_LEVELS>; })
               : nullptr;
}

void TransferStencilSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out) {
    TransferIndices(IndexTransfer::ForStencil(ctx), info.width, in, out);
}

void TransferIndexSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out) {
    const IndexTransfer transfer = IndexTransfer::ForColors(ctx);
    if (info.dest.format == GL_COLOR_INDEX) return TransferIndices(transfer, info.width, in, out);
    const auto* from = static_cast<const float*>(in);
    auto* to = static_cast<Color*>(out);
    for (int i = 0; i < info.width; i++) to[i] = transfer.toColor(transfer.shifted(from[i]));
}

// Opaque black, for the channels that a format lacks, still gets scale, bias and maps: without
// maps, a red bias of 0.5 makes red half its maximum.
Color TransferDefaultColor(GLContext& ctx) { return ColorTransfer(ctx)({0, 0, 0, 1}); }

void BuildByteRgbaLookup(GLContext& ctx, PixelLookups& lookups) {
    const ColorTransfer transfer(ctx);
    FillLookup(lookups.byteRgba, [&](int byte) {
        // All four channels get the same input, so an entry holds the result of its byte for each
        // channel.
        const float value = ctx.byteToUnit[byte];
        return transfer({value, value, value, value});
    });
}

void BuildByteIndexLookup(GLContext& ctx, PixelLookups& lookups) {
    const IndexTransfer transfer = IndexTransfer::ForColors(ctx);
    FillLookup(lookups.byteIndex, [&](int byte) {
        const int32_t index = transfer.toIndex(ShiftedByte(ctx.state.pixel, byte));
        // The mask keeps the index in the buffer's range, and only the first channel carries it.
        return Color{float(index & IndexMask(ctx)), 0, 0, 0};
    });
}

void BuildIndexRgbaLookup(GLContext& ctx, PixelLookups& lookups) {
    const IndexTransfer transfer = IndexTransfer::ForColors(ctx);
    FillLookup(lookups.indexRgba,
               [&](int byte) { return transfer.toColor(ShiftedByte(ctx.state.pixel, byte)); });
}

}  // namespace kestrel
