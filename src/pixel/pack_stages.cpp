// The stages that take a span into memory: reducing RGBA to a format, and packing to a type.
#include <cstring>
#include <limits>

#include "pixel/span_stages.h"

namespace kestrel {
namespace {

// ---- Reducing

// The reciprocals are doubles, so that a channel's maximum gives exactly 1.
template <GLenum Format, bool Scaled, bool SumLuminance = false>
void ReduceSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out) {
    // Reads four floats a pixel and writes one for each component of the format. A format that
    // reorders channels needs `out` apart from `in`: GL_BGRA_EXT would write blue over the red it
    // has still to read.
    static constexpr FormatLayout LAYOUT = LayoutOfFormat(Format);
    const auto* from = static_cast<const float*>(in);
    auto* to = static_cast<float*>(out);
    const auto unit = [&](int channel) {
        return Scaled ? float(from[channel] * ctx.pixelLookups.inverseChannelMax[channel])
                      : from[channel];
    };
    for (int left = info.width; left > 0; left--, from += CHANNEL_COUNT) {
#pragma GCC unroll 4
        for (int component = 0; component < LAYOUT.components; component++) {
            // Only component 0 is the sum, held to 1: channels of 0.5, 0.4 and 0.3 give 1, not
            // 1.2. The alpha of GL_LUMINANCE_ALPHA takes the other branch.
            if (SumLuminance && component == 0)
                *to++ = Min(unit(RED) + unit(GREEN) + unit(BLUE), 1.0f);
            else
                *to++ = unit(LAYOUT.channelOf(component));
        }
    }
}

// ---- Packing

template <GLenum Type>
ElementOf<Type> UnitToComponent(float value) {
    using Element = ElementOf<Type>;
    constexpr auto MAX = std::numeric_limits<Element>::max();
    // The 32-bit types have conversions of their own: a float's 24 bits times 32 can need 56, more
    // than the 53 of a double.
    if constexpr (Type == GL_UNSIGNED_INT)
        return UnitToUnsigned(value);
    else if constexpr (Type == GL_INT)
        return UnitToInt(value);
    else if constexpr (SignedTypes::Has(Type))
        return Element(TruncateToInt(value * (MAX + 0.5)));  // exact in a double
    else
        return Element(UnitToLevel(value, MAX));  // from the exact product, not a rounded one
}

// A field of a packed type as GL packs it: the integer nearest to the exact product. The texel
// types, which are the driver's own storage, keep the float product's level, which their fetches
// and the chip's upload are matched with.
template <GLenum Type>
uint32_t Level(float component, uint32_t max, bool truncates) {
    // A component of 0.6 in a 5-bit field is 18.6: a type that truncates stores 18, the others 19.
    if (!TexelTypes::Has(Type) && !truncates) return UnitToLevel(component, max);
    const float value = RoundToFloat(component * float(max));
    return truncates ? TruncateToInt(value) : RoundToInt(value);
}

// Expects components from 0 to 1, in the order of the type's fields.
template <GLenum Type>
ElementOf<Type> PackPixel(const float* components, int count) {
    static constexpr PackedLayout LAYOUT = LayoutOfPackedType(Type);
    uint32_t pixel = LAYOUT.fixedBits;
#pragma GCC unroll 4
    for (int i = 0; i < LAYOUT.fieldCount; i++) {
        const PackedLayout::Field field = LAYOUT.fields[i];
        // A field beyond the format's components is filled with 1, so RGB packed into
        // TYPE_TEXEL_1555 comes out opaque.
        const float component = i < count ? components[i] : 1;
        const uint32_t level = Level<Type>(component, field.max(), LAYOUT.truncates);
        // The mask keeps a level that is out of range from spilling into its neighbours. Pure red
        // in TYPE_TEXEL_565 is 31 << 11 = 0xF800.
        pixel |= (level & field.max()) << field.shift;
    }
    return ElementOf<Type>(pixel);
}

// The destination's format gives the number of floats for each pixel. Ten RGB pixels are 30
// floats, which become 30 elements of an integer type but 10 of a packed one.
template <GLenum Type>
void PackColorSpan(GLContext&, const SpanInfo& info, const void* in, void* out) {
    const auto* from = static_cast<const float*>(in);
    auto* to = static_cast<ElementOf<Type>*>(out);
    if constexpr (IntegerTypes::Has(Type)) {
        for (int left = SpanFloats(info, info.dest); left > 0; left--)
            *to++ = UnitToComponent<Type>(*from++);
    } else {
        const int components = LayoutOfFormat(info.dest.format).components;
        for (int left = info.width; left > 0; left--, from += components)
            *to++ = PackPixel<Type>(from, components);
    }
}

template <GLenum Type>
void PackIndexSpan(GLContext&, const SpanInfo& info, const void* in, void* out) {
    using Element = ElementOf<Type>;
    const auto* from = static_cast<const float*>(in);
    auto* to = static_cast<Element*>(out);
    // Indices wrap to the element's positive range rather than saturate: 300 gives 300 & 255 = 44
    // as GL_UNSIGNED_BYTE, and 200 gives 200 & 127 = 72 as GL_BYTE, so a signed element never
    // turns negative.
    for (int left = info.width; left > 0; left--)
        *to++ = Element(RoundIndex(*from++) & std::numeric_limits<Element>::max());
}

// The other bits of the first and last byte keep their values.
void PackBitmapSpan(GLContext&, const SpanInfo& info, const void* in, void* out) {
    const auto* from = static_cast<const float*>(in);
    auto* to = static_cast<uint8_t*>(out);
    for (int i = 0; i < info.width; i++) {
        // Bits are counted from the start of the row's first byte. With a start bit of 5, pixel 4
        // is bit 9: byte 1, mask 0x40, or 0x02 when the lowest bit comes first.
        const unsigned bit = info.dest.startBit + i;
        const uint8_t mask = BitmapMask(bit, info.dest.modes.lsbFirst);
        // Only the lowest bit of the index counts: 3 sets the pixel and 2 clears it.
        to[bit / 8] = TruncateIndex(from[i]) & 1 ? to[bit / 8] | mask : to[bit / 8] & ~mask;
    }
}

// ---- From bytes in one step

// To RGB bytes, or to a texel type by dropping the low bits.
template <GLenum Format, GLenum Type>
void ConvertByteSpan(GLContext&, const SpanInfo& info, const void* in, void* out) {
    static constexpr FormatLayout SOURCE = LayoutOfFormat(Format);
    static constexpr PackedLayout TEXEL = LayoutOfPackedType(Type);
    const auto* from = static_cast<const uint8_t*>(in);
    auto* to = static_cast<ElementOf<Type>*>(out);
    for (int left = info.width; left > 0; left--, from += SOURCE.components) {
        // This branch takes red, green and blue from the first three bytes, so it suits only
        // sources that start in that order, such as GL_RGBA.
        if constexpr (Type == GL_UNSIGNED_BYTE) {
            *to++ = from[RED];
            *to++ = from[GREEN];
            *to++ = from[BLUE];
        } else {
            uint32_t texel = TEXEL.fixedBits;
#pragma GCC unroll 4
            // Texel fields run red, green, blue, alpha, so `channel` indexes both layouts; a
            // luminance source gives its one byte to all three colours. A green of 200 in
            // TYPE_TEXEL_565 becomes 200 >> 2 = 50, shifted up by 5.
            for (int channel = RED; channel < TEXEL.fieldCount; channel++) {
                const PackedLayout::Field field = TEXEL.fields[channel];
                texel |= from[SOURCE.componentOf[channel]] >> (8 - field.bits) << field.shift;
            }
            *to++ = uint16_t(texel);
        }
    }
}

// The source must supply a channel for every field. Texels with alpha therefore leave out GL_RGB
// and GL_LUMINANCE, whose ABSENT alpha would index the byte before the pixel.
template <GLenum Type>
SpanProc ChooseTexelByteConverter(GLenum sourceFormat) {
    using Sources = std::conditional_t<LayoutOfPackedType(Type).fieldCount == CHANNEL_COUNT,
                                       EnumFamily<GL_LUMINANCE_ALPHA, GL_RGBA>,
                                       EnumFamily<GL_LUMINANCE, GL_RGB, GL_RGBA>>;
    return Sources::Pick(sourceFormat, []<GLenum Format> { return ConvertByteSpan<Format, Type>; });
}

}  // namespace

void NormalizeRgbaSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out) {
    ReduceSpan<GL_RGBA, true>(ctx, info, in, out);
}

// Null for unscaled GL_RGBA means that the span already has the wanted form; for a format outside
// ColorFormats it means that no stage exists.
SpanProc ChooseReduceStage(GLenum format, bool scaled, bool sumLuminance) {
    if (format == GL_RGBA) return scaled ? NormalizeRgbaSpan : nullptr;
    // The summing stages exist only in scaled form, so they take channels in the buffer's levels
    // and do not consult `scaled`. Without a sum, a luminance is the red channel alone.
    if (sumLuminance && format == GL_LUMINANCE) return ReduceSpan<GL_LUMINANCE, true, true>;
    if (sumLuminance && format == GL_LUMINANCE_ALPHA)
        return ReduceSpan<GL_LUMINANCE_ALPHA, true, true>;
    return ColorFormats::Pick(format, [scaled]<GLenum Format> {
        return scaled ? ReduceSpan<Format, true> : ReduceSpan<Format, false>;
    });
}

// The count comes from the destination's format, so this belongs after the span has been reduced
// to that format's components.
void ClampFloatSpan(GLContext&, const SpanInfo& info, const void* in, void* out) {
    ClampToUnit(static_cast<const float*>(in), static_cast<float*>(out),
                SpanFloats(info, info.dest));
}

// Replaces only what has its sign bit set, which turns -0 into 0 as well. Values above 1 pass
// unchanged.
void ClampSignedSpan(GLContext&, const SpanInfo& info, const void* in, void* out) {
    const auto* from = static_cast<const float*>(in);
    auto* to = static_cast<float*>(out);
    for (int left = SpanFloats(info, info.dest); left > 0; left--, from++)
        *to++ = SignBit(*from) ? 0 : *from;
}

// A GL_FLOAT destination also gets null, being in neither the integer nor the packed types: the
// span is made of floats already.
SpanProc ChoosePackStage(const ImageSide& dest) {
    // Tested before the index formats, since GL_BITMAP is not an integer type and would find no
    // stage among theirs.
    if (dest.type == GL_BITMAP) return PackBitmapSpan;
    if (dest.format == GL_DEPTH_COMPONENT) return nullptr;  // finished by the read or transfer
    if (IndexFormats::Has(dest.format))
        return IntegerTypes::Pick(dest.type, []<GLenum Type> { return PackIndexSpan<Type>; });
    const auto member = []<GLenum Type> { return PackColorSpan<Type>; };
    if (TexelTypes::Has(dest.type)) return TexelTypes::Pick(dest.type, member);
    return PackedTypes::Has(dest.type) ? PackedTypes::Pick(dest.type, member)
                                       : IntegerTypes::Pick(dest.type, member);
}

// Measures the row by whole bytes per pixel, so it does not suit bitmaps, which CopyImageRows
// gives to CopyBitmapRow. The two rows may overlap.
void CopySpan(GLContext&, const SpanInfo& info, const void* in, void* out) {
    std::memmove(out, in, size_t(info.width) * info.source.bytesPerPixel);
}

// Null when no single step leads from the source's bytes to the destination. For a texel type only
// the source's format and the type decide; `dest.format` is not looked at.
SpanProc ChooseByteConverter(GLenum sourceFormat, const ImageSide& dest) {
    if (dest.type == GL_UNSIGNED_BYTE && sourceFormat == GL_RGBA && dest.format == GL_RGB)
        return ConvertByteSpan<GL_RGBA, GL_UNSIGNED_BYTE>;
    return TexelTypes::Pick(
        dest.type, [=]<GLenum Type> { return ChooseTexelByteConverter<Type>(sourceFormat); });
}

}  // namespace kestrel
