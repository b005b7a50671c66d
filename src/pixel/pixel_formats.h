// How the formats and types of images lie in memory, as tables that the stage templates read.
#pragma once

#include <type_traits>

#include "pixel/span_info.h"

namespace kestrel {

// A set of formats or types, over which a template is instantiated.
template <GLenum... Values>
struct EnumFamily {
    static constexpr bool Has(GLenum value) { return ((value == Values) || ...); }

    // What `member` gives for `value` as its template argument; null for a value outside the set.
    template <class Member>
    static constexpr auto Pick(GLenum value, Member member) {
        std::common_type_t<decltype(member.template operator()<Values>())...> picked = nullptr;
        ((value == Values ? void(picked = member.template operator()<Values>()) : void()), ...);
        return picked;
    }
};

template <GLenum... More>
using ClientColorFormatsAnd =
    EnumFamily<GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE,
               GL_LUMINANCE_ALPHA, GL_ABGR_EXT, GL_BGR_EXT, GL_BGRA_EXT, More...>;
using ClientColorFormats = ClientColorFormatsAnd<>;
using ColorFormats = ClientColorFormatsAnd<FORMAT_TWO_COMPONENT, GL_INTENSITY>;
using IndexFormats = EnumFamily<GL_COLOR_INDEX, GL_STENCIL_INDEX>;

using IntegerTypes =
    EnumFamily<GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT, GL_UNSIGNED_INT>;
using SignedTypes = EnumFamily<GL_BYTE, GL_SHORT, GL_INT>;
using PackedTypes = EnumFamily<GL_UNSIGNED_BYTE_3_3_2_EXT, GL_UNSIGNED_SHORT_4_4_4_4_EXT,
                               GL_UNSIGNED_SHORT_5_5_5_1_EXT, GL_UNSIGNED_INT_8_8_8_8_EXT,
                               GL_UNSIGNED_INT_10_10_10_2_EXT>;
using TexelTypes = EnumFamily<TYPE_TEXEL_565, TYPE_TEXEL_X555, TYPE_TEXEL_1555, TYPE_TEXEL_4444>;

enum Channel { RED, GREEN, BLUE, ALPHA, CHANNEL_COUNT };
inline constexpr int ABSENT = -1;

struct FormatLayout {
    int components;
    int componentOf[CHANNEL_COUNT];  // which of them supplies each channel

    // The channel that a component is taken from: red for a luminance or an intensity.
    constexpr int channelOf(int component) const {
        int channel = RED;
        while (channel < ALPHA && componentOf[channel] != component) channel++;
        return channel;
    }
};

constexpr FormatLayout LayoutOfFormat(GLenum format) {
    switch (format) {
        case GL_GREEN: return {1, {ABSENT, 0, ABSENT, ABSENT}};
        case GL_BLUE: return {1, {ABSENT, ABSENT, 0, ABSENT}};
        case GL_ALPHA: return {1, {ABSENT, ABSENT, ABSENT, 0}};
        case GL_LUMINANCE: return {1, {0, 0, 0, ABSENT}};
        case GL_INTENSITY: return {1, {0, 0, 0, 0}};
        case GL_LUMINANCE_ALPHA: return {2, {0, 0, 0, 1}};
        case FORMAT_TWO_COMPONENT: return {2, {0, ABSENT, ABSENT, 1}};
        case GL_RGB: return {3, {0, 1, 2, ABSENT}};
        case GL_BGR_EXT: return {3, {2, 1, 0, ABSENT}};
        case GL_RGBA: return {4, {0, 1, 2, 3}};
        case GL_BGRA_EXT: return {4, {2, 1, 0, 3}};
        case GL_ABGR_EXT: return {4, {3, 2, 1, 0}};
        default: return {1, {0, ABSENT, ABSENT, ABSENT}};
    }
}

// The floats of a span that holds one side's components, packed type or not.
inline int SpanFloats(const SpanInfo& info, const ImageSide& side) {
    return info.width * LayoutOfFormat(side.format).components;
}

// A type that holds a whole pixel in one element. The fields are in the format's order.
struct PackedLayout {
    struct Field {
        int bits, shift;

        constexpr uint32_t max() const { return (1u << bits) - 1; }
    };
    int fieldCount;
    Field fields[CHANNEL_COUNT];
    bool truncates = false;  // rather than rounds, when it is packed
    uint32_t fixedBits = 0;
};

constexpr PackedLayout LayoutOfPackedType(GLenum type) {
    constexpr uint32_t OPAQUE_1555 = 0x8000;
    switch (type) {
        case GL_UNSIGNED_BYTE_3_3_2_EXT: return {3, {{3, 5}, {3, 2}, {2, 0}}};
        case GL_UNSIGNED_SHORT_4_4_4_4_EXT: return {4, {{4, 12}, {4, 8}, {4, 4}, {4, 0}}};
        case GL_UNSIGNED_SHORT_5_5_5_1_EXT: return {4, {{5, 11}, {5, 6}, {5, 1}, {1, 0}}, true};
        case GL_UNSIGNED_INT_8_8_8_8_EXT: return {4, {{8, 24}, {8, 16}, {8, 8}, {8, 0}}};
        case GL_UNSIGNED_INT_10_10_10_2_EXT:
            return {4, {{10, 22}, {10, 12}, {10, 2}, {2, 0}}, true};
        case TYPE_TEXEL_565: return {3, {{5, 11}, {6, 5}, {5, 0}}};
        case TYPE_TEXEL_X555: return {3, {{5, 10}, {5, 5}, {5, 0}}, true, OPAQUE_1555};
        case TYPE_TEXEL_1555: return {4, {{5, 10}, {5, 5}, {5, 0}, {1, 15}}, true};
        case TYPE_TEXEL_4444: return {4, {{4, 8}, {4, 4}, {4, 0}, {4, 12}}};
        default: return {};
    }
}

constexpr int SizeOfType(GLenum type) {
    if (EnumFamily<GL_BYTE, GL_UNSIGNED_BYTE, GL_BITMAP, GL_UNSIGNED_BYTE_3_3_2_EXT>::Has(type))
        return 1;
    if (EnumFamily<GL_SHORT, GL_UNSIGNED_SHORT, GL_UNSIGNED_SHORT_4_4_4_4_EXT,
                   GL_UNSIGNED_SHORT_5_5_5_1_EXT>::Has(type) ||
        TexelTypes::Has(type))
        return 2;
    return IntegerTypes::Has(type) || PackedTypes::Has(type) || type == GL_FLOAT ? 4 : 0;
}

template <int Size>
using UnsignedOfSize =
    std::conditional_t<Size == 1, uint8_t, std::conditional_t<Size == 2, uint16_t, uint32_t>>;

// The element of an integer, packed or texel type.
template <GLenum Type>
using ElementOf =
    std::conditional_t<SignedTypes::Has(Type), std::make_signed_t<UnsignedOfSize<SizeOfType(Type)>>,
                       UnsignedOfSize<SizeOfType(Type)>>;

// The mask, within its byte, of the `bit`th pixel of a bitmap's row.
constexpr uint8_t BitmapMask(unsigned bit, bool lsbFirst) {
    return 1 << (lsbFirst ? bit % 8 : 7 - bit % 8);
}

constexpr int BitmapRowBytes(int width) { return int((unsigned(width) + 7) / 8); }

}  // namespace kestrel
