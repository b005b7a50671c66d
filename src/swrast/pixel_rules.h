// The arithmetic that every way to a pixel shares: comparisons, dithering, packing, logic
// operations.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "swrast/swrast.h"

namespace kestrel {

inline constexpr int COMPARE_FUNC_COUNT = GL_ALWAYS - GL_NEVER + 1;

template <class T>
constexpr bool Passes(GLenum func, T value, T reference) {
    switch (func) {
        case GL_NEVER: return false;
        case GL_LESS: return value < reference;
        case GL_EQUAL: return value == reference;
        case GL_LEQUAL: return value <= reference;
        case GL_GREATER: return value > reference;
        case GL_NOTEQUAL: return value != reference;
        case GL_GEQUAL: return value >= reference;
        default: return true;
    }
}

// Saturates as TruncateToInt does.
constexpr int32_t FloorToInt(double value) {
    const int32_t truncated = TruncateToInt(value);
    return truncated - (truncated > value && truncated != INT32_MIN);
}

// Truncates a colour channel without switching the x87's rounding mode. A value within 2^-13 below
// an integer counts as that integer, which is where scaling by an inexact 1 / 255 leaves it.
constexpr int32_t TruncateChannel(float value) {
    constexpr int KEPT_BITS = 12;
    constexpr float BIAS = ROUNDING_BIAS / (1 << KEPT_BITS);
    return int32_t(FloatBits(value + BIAS) - FloatBits(BIAS)) >> KEPT_BITS;
}

inline constexpr int DITHER_PERIOD = 4;

// The matrix as offsets to add before rounding to nearest.
inline constexpr auto DITHER_BIAS = [] {
    std::array<std::array<float, DITHER_PERIOD>, DITHER_PERIOD> bias{};
    for (int i = 0; i < DITHER_PERIOD * DITHER_PERIOD; i++)
        bias[i / DITHER_PERIOD][i % DITHER_PERIOD] = (DitherMatrix4x4[i] + 0.5f) / 16 - 0.5f;
    return bias;
}();

constexpr float DitherBias(int x, int y) {
    return DITHER_BIAS[unsigned(y) % DITHER_PERIOD][unsigned(x) % DITHER_PERIOD];
}

// The channel shifts of red, green and blue in the commonest 16-bit layout, 5:6:5.
inline constexpr int32_t RGB565_SHIFTS[] = {11, 5, 0};

inline bool IsRgb565(const ColorBuffer& buffer) {
    return std::equal(std::begin(RGB565_SHIFTS), std::end(RGB565_SHIFTS), buffer.channelShift);
}

// Rounds red, green and blue into a 16-bit pixel, in the buffer's layout or in 5:6:5, whose shifts
// are then constants. Made outside a loop, it keeps the buffer's layout out of reach of the loop's
// stores.
template <bool Rgb565 = false>
class Rgb16Packer {
public:
    explicit Rgb16Packer(const ColorBuffer& buffer)
        : red(1 << Shift(buffer, 0)), green(1 << Shift(buffer, 1)), blue(1 << Shift(buffer, 2)) {}

    uint16_t operator()(const Color& color) const {
        return uint16_t(Round(color.r) * red + Round(color.g) * green + Round(color.b) * blue);
    }
    uint16_t operator()(const Color& color, float bias) const {
        return (*this)({color.r + bias, color.g + bias, color.b + bias, 0});
    }

private:
    // Right in the low 16 bits, which are all that is kept.
    static uint32_t Round(float channel) { return FloatBits(channel + ROUNDING_BIAS); }

    static int32_t Shift(const ColorBuffer& buffer, int channel) {
        return Rgb565 ? RGB565_SHIFTS[channel] : buffer.channelShift[channel];
    }

    uint32_t red, green, blue;
};

// The low four bits of the operation's enum are its truth table.
constexpr uint32_t ApplyLogicOp(GLenum op, uint32_t s, uint32_t d) {
    const auto when = [op](int row) { return 0u - (op >> row & 1); };
    return (when(0) & s & d) | (when(1) & s & ~d) | (when(2) & ~s & d) | (when(3) & ~s & ~d);
}
static_assert(ApplyLogicOp(GL_AND_REVERSE, 0b1100, 0b1010) == 0b0100);

// The width to which a row must grow to be a multiple of `alignment` bytes.
inline int AlignedWidth(const ContextBuffer& buffer, int width, int alignment) {
    return RoundUp(width * buffer.bytesPerPixel, alignment) / buffer.bytesPerPixel;
}

}  // namespace kestrel
