// Depths as integers. Every type converts to the levels of a depth buffer and back in one step,
// exactly, to the nearest. The spans of a pixel transfer hold GL's 32-bit unsigned form, the levels
// 0 to 2^32 - 1, which a transfer that changes no depth hands on unchanged.
#pragma once

#include <limits>

#include "pixel/pixel_formats.h"

namespace kestrel {

using DepthTypes = EnumFamily<GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT,
                              GL_UNSIGNED_INT, GL_FLOAT>;

template <GLenum Type>
using DepthElement = std::conditional_t<Type == GL_FLOAT, float, ElementOf<Type>>;

// A depth as one of the levels 0 to `levels` (odd: 2^n - 1), the nearest. A signed value c stands
// for c / (2^(bits - 1) - 1), and nothing below 0.
template <GLenum Type>
constexpr uint32_t ElementToLevel(DepthElement<Type> value, uint32_t levels) {
    if constexpr (Type == GL_FLOAT) {
        return UnitToLevel(value, levels);
    } else {
        constexpr uint32_t MAX = std::numeric_limits<ElementOf<Type>>::max();
        if constexpr (SignedTypes::Has(Type))
            return value > 0 ? Rescale(value, MAX, levels) : 0;
        else
            return Rescale(value, MAX, levels);
    }
}

// The element nearest to a level; a signed one is the unit value x (2^bits - 1) / 2 rounded down,
// as for colours.
template <GLenum Type>
constexpr DepthElement<Type> LevelToElement(uint32_t level, uint32_t levels) {
    if constexpr (Type == GL_FLOAT) {
        return float(level / double(levels));
    } else {
        using Element = ElementOf<Type>;
        constexpr uint32_t TYPE_LEVELS = std::numeric_limits<std::make_unsigned_t<Element>>::max();
        if constexpr (SignedTypes::Has(Type))
            return Element(uint64_t(level) * TYPE_LEVELS / (2 * uint64_t(levels)));
        else
            return Element(Rescale(level, levels, TYPE_LEVELS));
    }
}

// The largest stored depth: 2^16 - 1 or 2^24 - 1.
inline uint32_t DepthLevels(const DepthBuffer& buffer) {
    return buffer.maxDepth >> buffer.depthShift;
}

// The window depth of a fragment whose depth the buffer stores as `level`.
inline uint32_t LevelToWindowDepth(const DepthBuffer& buffer, uint32_t level) {
    return level << buffer.depthShift;
}

}  // namespace kestrel
