// Float conversions that give the same result on the x87 and with SSE, and for every input.
#pragma once

#include <bit>
#include <cstdint>

namespace kestrel {

inline constexpr uint32_t FLOAT_SIGN = 0x80000000;
inline constexpr uint32_t FLOAT_MAGNITUDE = 0x7FFFFFFF;

// 1.5 x 2^23: adding it leaves the nearest integer in the low bits of the mantissa.
inline constexpr float ROUNDING_BIAS = 12582912.0f;

// The largest scale that keeps 1.0 inside 32 bits in single precision, and its inverse.
inline constexpr float UINT_SCALE = 4294964992.0f;
inline constexpr float INVERSE_UINT_SCALE = std::bit_cast<float>(0x2F800005);

inline constexpr float RADIANS_PER_DEGREE = 0.017453292f;

constexpr uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }
constexpr float FloatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }
constexpr bool SignBit(float value) { return FloatBits(value) & FLOAT_SIGN; }

// Drops the excess precision that the x87 keeps in its registers.
inline float RoundToFloat(float value) {
    asm("" : "+m"(value));
    return value;
}

// The nearest integer, ties to even. Meaningful for magnitudes below 2^22, harmless beyond.
constexpr int32_t RoundToInt(float value) {
    return int32_t(FloatBits(value + ROUNDING_BIAS) - FloatBits(ROUNDING_BIAS));
}

// Truncates toward zero. Saturates at the ends of the range; a NaN gives 0.
constexpr int32_t TruncateToInt(double value) {
    if (value >= INT32_MAX) return INT32_MAX;
    if (value <= INT32_MIN) return INT32_MIN;
    return value == value ? int32_t(value) : 0;
}

constexpr uint32_t TruncateToUnsigned(double value) {
    if (value >= UINT32_MAX) return UINT32_MAX;
    return value > 0 ? uint32_t(value) : 0;
}

// The nearest integer, halves away from zero, for a value of any size.
constexpr int32_t RoundHalfAway(double value) {
    return TruncateToInt(value < 0 ? value - 0.5 : value + 0.5);
}

template <class T>
constexpr T Min(T a, T b) {
    return b < a ? b : a;
}

template <class T>
constexpr T Max(T a, T b) {
    return a < b ? b : a;
}

// A NaN gives `low`.
template <class T>
constexpr T Clamp(T value, T low, T high) {
    return value > low ? (value < high ? value : high) : low;
}

// `multiple` is a power of two.
template <class T>
constexpr T RoundUp(T value, int multiple) {
    return (value + T(multiple - 1)) & ~T(multiple - 1);
}

template <class T>
T* AlignUp(void* address, int alignment) {
    return reinterpret_cast<T*>(RoundUp(reinterpret_cast<uintptr_t>(address), alignment));
}

// The index of the highest set bit; 0 for 0.
constexpr int FloorLog2(uint32_t value) { return value ? int(std::bit_width(value)) - 1 : 0; }

// 1 / sqrt(value) for a positive value: an estimate from the bits, then two Newton steps in one.
constexpr float InverseSqrt(float value) {
    constexpr uint32_t ESTIMATE = 0x5F375A00;
    const float y = FloatFromBits(ESTIMATE - (FloatBits(value) >> 1));
    const float q = value * y * y;
    const float r = 3.0f - q;
    return y * r * (12.0f - q * r * r) * 0.0625f;
}

}  // namespace kestrel
