// Depths in the pixel paths. Every type converts to the levels of a depth buffer and back in one
// step, exactly, to the nearest, with or without a transfer; the frame-buffer spans hold the
// buffer's own levels.
#pragma once

#include <cmath>
#include <limits>

#include "pixel/pixel_formats.h"

namespace kestrel {

using DepthTypes = EnumFamily<GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT,
                              GL_UNSIGNED_INT, GL_FLOAT>;

template <GLenum Type>
using DepthElement =
    std::conditional_t<Type == GL_FLOAT, float,
                       std::conditional_t<Type == TYPE_DEPTH_LEVELS, uint32_t, ElementOf<Type>>>;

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

// What a transfer does to one depth: value x scale + bias, clamped to [0, 1], as an element of
// `To` (the buffer's levels for TYPE_DEPTH_LEVELS) by the rules of LevelToElement. The value's own
// part is formed exactly, in integers, so that a transfer too small to change a depth gives what
// the plain road gives; only what the scale and bias add goes through a double.
template <GLenum From, GLenum To>
DepthElement<To> TransferDepth(DepthElement<From> value, double scale, double bias,
                               uint32_t levels) {
    if constexpr (To == GL_FLOAT) {
        static_assert(From == TYPE_DEPTH_LEVELS);
        const double unit = value / double(levels);
        return float(Clamp(unit + (unit * (scale - 1) + bias), 0.0, 1.0));  // a NaN gives 0
    } else {
        using Unsigned = std::make_unsigned_t<DepthElement<To>>;
        constexpr bool SIGNED = SignedTypes::Has(To);
        const int64_t multiple = To == TYPE_DEPTH_LEVELS ? levels : Unsigned(~0u);
        const double largest = SIGNED ? double(multiple / 2) : double(multiple);
        // The value in units of the result (halves of them for a signed one): whole + fraction,
        // with the fraction from 0 to 1.
        int64_t whole;
        double unit, fraction;
        if constexpr (From == GL_FLOAT) {
            static_assert(To == TYPE_DEPTH_LEVELS);
            const double product = double(value) * multiple;  // 24 by 24 bits: exact
            if (!(value > -2 && value < 2)) {
                const double transferred = Clamp(value * scale + bias, 0.0, 1.0);
                return uint32_t(transferred * multiple + 0.5);
            }
            unit = value;
            whole = int64_t(std::floor(product));
            fraction = product - double(whole);
        } else {
            const int64_t divisor =
                (From == TYPE_DEPTH_LEVELS ? levels
                                           : std::numeric_limits<DepthElement<From>>::max()) *
                (SIGNED ? 2 : 1);
            const int64_t product = int64_t(value) * multiple;  // below 2^57
            whole = product / divisor;
            int64_t rest = product % divisor;
            if (rest < 0) whole--, rest += divisor;
            unit = double(value) / divisor * (SIGNED ? 2 : 1);
            fraction = double(rest) / double(divisor);
        }
        const double added = (unit * (scale - 1) + bias) * double(multiple) / (SIGNED ? 2 : 1);
        const double step = Clamp(fraction + added + (SIGNED ? 0 : 0.5), -2 * largest, 2 * largest);
        return DepthElement<To>(Clamp(double(whole) + std::floor(step), 0.0, largest));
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
