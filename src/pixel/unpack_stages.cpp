// The stages that bring a row out of memory: gathering, unpacking to floats, expanding to RGBA.
#include <cstring>
#include <limits>

#include "pixel/span_stages.h"

namespace kestrel {
namespace {

// ---- Moving elements as they are

template <int Size, bool Swap>
void CopyElements(const uint8_t* from, uint8_t* to, int count) {
    // The count is of elements, not pixels. Input and output must not overlap, since a swap in
    // place would read bytes it has already overwritten; 12 34 56 78 comes out as 78 56 34 12.
    for (; count > 0; count--, from += Size, to += Size) {
        if constexpr (Swap)
            for (int i = 0; i < Size; i++) to[i] = from[Size - 1 - i];
        else
            std::memcpy(to, from, Size);
    }
}

// A row is copied through memcpy or single bytes, so the source needs no alignment, and the next
// stage can read the output as whole elements.
template <int Size, bool Swap, bool Shrink>
void RealignSourceSpan(GLContext&, const SpanInfo& info, const void* in, void* out) {
    const auto* from = static_cast<const uint8_t*>(in);
    auto* to = static_cast<uint8_t*>(out);
    const int components = info.source.components;
    if constexpr (!Shrink) return CopyElements<Size, Swap>(from, to, info.width * components);
    // The first pixel of each run stands for all of it: with runs of 2, 1 and 3, source pixels 0,
    // 2 and 3 are copied. The width counts output pixels.
    for (int i = 0; i < info.width; i++) {
        CopyElements<Size, Swap>(from, to, components);
        from += info.runs[i] * components * Size;
        to += components * Size;
    }
}

template <int Size>
constexpr SpanProc ShrinkSpan = RealignSourceSpan<Size, false, true>;
constexpr SpanProc GatherByteSpan = ShrinkSpan<1>;

template <int Size, bool Swap>
void RealignDestSpan(GLContext&, const SpanInfo& info, const void* in, void* out) {
    CopyElements<Size, Swap>(static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out),
                             info.width * info.dest.components);
}

bool NeedsRealignment(const ImageSide& side) {
    // Single bytes have neither order nor alignment. A base of 0x1002 suits 2-byte elements, but
    // leaves a remainder of 2 for 4-byte ones.
    return side.elementSize > 1 &&
           (side.modes.swapBytes || reinterpret_cast<uintptr_t>(side.base) % side.elementSize);
}

template <int Size>
SpanProc ChooseWideGatherStage(const ImageSide& source, bool shrink) {
    if (source.modes.swapBytes)
        return shrink ? RealignSourceSpan<Size, true, true> : RealignSourceSpan<Size, true, false>;
    // The shrinking copy handles a misaligned source as well, so that needs no test here. Null
    // means the elements can be read where they are.
    if (shrink) return ShrinkSpan<Size>;
    return NeedsRealignment(source) ? RealignSourceSpan<Size, false, false> : nullptr;
}

// ---- Unpacking

template <GLenum Type>
float ComponentToUnit(const GLContext& ctx, ElementOf<Type> value) {
    // In the last case the product is made in double and rounded to float once. Signed types are
    // divided by their positive maximum, so a byte of 127 gives 1 and -128 gives about -1.008,
    // below the unit range.
    if constexpr (Type == GL_UNSIGNED_BYTE)
        return ctx.byteToUnit[value];
    else if constexpr (Type == GL_UNSIGNED_INT)
        return UnsignedToUnit(value);
    else
        return float(value * (1.0 / std::numeric_limits<ElementOf<Type>>::max()));
}

template <GLenum Type>
void UnpackColorSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out) {
    const auto* from = static_cast<const ElementOf<Type>*>(in);
    auto* to = static_cast<float*>(out);
    if constexpr (PackedTypes::Has(Type)) {
        static constexpr PackedLayout LAYOUT = LayoutOfPackedType(Type);
        for (int left = info.width; left > 0; left--) {
            const uint32_t pixel = *from++;
#pragma GCC unroll 4
            for (int i = 0; i < LAYOUT.fieldCount; i++) {
                // The shift binds before the mask. A 5-bit field has a max of 31, so 31 gives 1
                // and 16 gives about 0.516.
                const PackedLayout::Field field = LAYOUT.fields[i];
                *to++ = float(int(pixel >> field.shift & field.max()) * (1.0 / field.max()));
            }
        }
    } else {
        for (int left = SpanFloats(info, info.source); left > 0; left--)
            *to++ = ComponentToUnit<Type>(ctx, *from++);
    }
}

template <GLenum Type>
void UnpackIndexSpan(GLContext&, const SpanInfo& info, const void* in, void* out) {
    const auto* from = static_cast<const ElementOf<Type>*>(in);
    auto* to = static_cast<float*>(out);
    // Indices keep their value, 200 becoming 200.0; above 2^24 a float can no longer hold every
    // integer.
    for (int left = info.width; left > 0; left--) *to++ = float(*from++);
}

template <bool Shrink>
void UnpackBitmapSpan(GLContext&, const SpanInfo& info, const void* in, void* out) {
    const auto* from = static_cast<const uint8_t*>(in);
    auto* to = static_cast<float*>(out);
    // A row may start inside a byte, so the position is counted in bits: bit 10 lies in byte 1.
    unsigned bit = info.source.startBit;
    for (int i = 0; i < info.width; i++) {
        to[i] = from[bit / 8] & BitmapMask(bit, info.source.modes.lsbFirst) ? 1.0f : 0.0f;
        bit += Shrink ? info.runs[i] : 1;
    }
}

// ---- Expanding

template <GLenum Format, bool Scaled>
void ExpandSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out) {
    static constexpr FormatLayout LAYOUT = LayoutOfFormat(Format);
    // Scaled output is in buffer units; a missing alpha then becomes the alpha maximum, so such a
    // pixel stays opaque.
    const Color max = Scaled ? ChannelMaxima(ctx) : Color{1, 1, 1, 1};
    const auto* from = static_cast<const float*>(in);
    auto* to = static_cast<float*>(out);
    for (int left = info.width; left > 0; left--, from += LAYOUT.components) {
#pragma GCC unroll 4
        for (int channel = RED; channel < CHANNEL_COUNT; channel++) {
            const int component = LAYOUT.componentOf[channel];
            if (component != ABSENT)
                *to++ = from[component] * max[channel];
            else
                *to++ = channel == ALPHA ? max.a : 0;
        }
    }
}

// A format that has all four channels is only put in order, and scaled.
template <GLenum Format, bool Scaled>
constexpr SpanProc ReorderSpan =
    Format == GL_RGBA && !Scaled ? nullptr : ExpandSpan<Format, Scaled>;

}  // namespace

SpanProc ChooseGatherStage(const ImageSide& source, bool shrink) {
    if (source.elementSize == 2) return ChooseWideGatherStage<2>(source, shrink);
    if (source.elementSize == 4) return ChooseWideGatherStage<4>(source, shrink);
    // What is left is gathered as single bytes. Bitmaps are excluded because UnpackBitmapSpan
    // follows the runs itself, bit by bit.
    return shrink && source.type != GL_BITMAP ? GatherByteSpan : nullptr;
}

SpanProc ChooseRealignDestStage(const ImageSide& dest) {
    if (!NeedsRealignment(dest)) return nullptr;
    // NeedsRealignment rules out single bytes, so what is not 2 is taken as 4.
    if (dest.elementSize == 2)
        return dest.modes.swapBytes ? RealignDestSpan<2, true> : RealignDestSpan<2, false>;
    return dest.modes.swapBytes ? RealignDestSpan<4, true> : RealignDestSpan<4, false>;
}

SpanProc ChooseUnpackStage(const ImageSide& source, bool shrink) {
    // Bitmaps go first: they come with an index format, which the test further down would
    // otherwise take for plain integers.
    if (source.type == GL_BITMAP) return shrink ? UnpackBitmapSpan<true> : UnpackBitmapSpan<false>;
    // The render and transfer stages of depths take the elements as they are.
    if (source.format == GL_DEPTH_COMPONENT) return nullptr;
    if (IndexFormats::Has(source.format))
        return IntegerTypes::Pick(source.type, []<GLenum Type> { return UnpackIndexSpan<Type>; });
    const auto member = []<GLenum Type> { return UnpackColorSpan<Type>; };
    return PackedTypes::Has(source.type) ? PackedTypes::Pick(source.type, member)
                                         : IntegerTypes::Pick(source.type, member);
}

void ClampUnpackedSpan(GLContext&, const SpanInfo& info, const void* in, void* out) {
    // Negative results of the signed types become 0 here. The count covers all components, not
    // pixels.
    ClampToUnit(static_cast<const float*>(in), static_cast<float*>(out),
                SpanFloats(info, info.source));
}

SpanProc ChooseExpandStage(GLenum format, bool scaled) {
    // For unscaled GL_RGBA the result is null, as the pixels already have the right form.
    return ColorFormats::Pick(format, [scaled]<GLenum Format> {
        if constexpr (LayoutOfFormat(Format).components == CHANNEL_COUNT)
            return scaled ? ReorderSpan<Format, true> : ReorderSpan<Format, false>;
        else
            return scaled ? ExpandSpan<Format, true> : ExpandSpan<Format, false>;
    });
}

void ClearAlphaSpan(GLContext&, const SpanInfo& info, const void* in, void* out) {
    const auto* from = static_cast<const Color*>(in);
    auto* to = static_cast<Color*>(out);
    // Each pixel is read whole before it is written, so in and out may be the same row.
    for (int i = 0; i < info.width; i++) to[i] = {from[i].r, from[i].g, from[i].b, 0};
}

}  // namespace kestrel
