// Float conversions that give the same result on the x87 and with SSE, and for every input.
#pragma once

#include <bit>
#include <cstdint>

namespace kestrel {

inline constexpr uint32_t FLOAT_SIGN = 0x80000000;
inline constexpr uint32_t FLOAT_MAGNITUDE = 0x7FFFFFFF;

// 1.5 x 2^23: adding it leaves the nearest integer in the low bits of the mantissa.
inline constexpr float ROUNDING_BIAS = 12582912.0f;

inline constexpr float RADIANS_PER_DEGREE = 0.017453292f;

constexpr uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }
constexpr float FloatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }
constexpr bool SignBit(float value) { return FloatBits(value) & FLOAT_SIGN; }

// Drops the excess precision that the x87 keeps in its registers.
inline float RoundToFloat(float value) {
    asm("" : "+m"(value));
    return value;
}

// The two ways in which the vertex routines compute: each step rounded to a float, as those that
// set single precision do, or at the x87's own precision up to the result, as those that leave it
// alone do. The driver's own word gives the wide steps 64 bits on both builds.
struct FloatSteps {
    using Number = float;
    static float Step(float value) { return RoundToFloat(value); }
};

struct WideSteps {
    using Number = long double;
    static long double Step(long double value) { return value; }
};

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

// The 32-bit integer forms of a value from 0 to 1 (or -1 to 1): GL's mapping of 1.0 to the largest
// integer, 2^32 - 1 or 2^31 - 1, and of -1.0 to -2^31. The product with 2^32 - 1 needs 56 bits,
// more than a double holds, so it is formed from the float's bits in integers: the result is exact
// and the same on the x87 and with SSE. Values beyond the range saturate; a NaN gives 0.
namespace unit_detail {

inline constexpr uint32_t ONE_BITS = 0x3F800000, INFINITY_BITS = 0x7F800000;

struct Scaled {
    uint64_t product;  // the magnitude x (2^32 - 1) x 2^shift
    int shift;
};

// For a magnitude below 1, so that the shift is at least 24.
constexpr Scaled ScaleMagnitude(uint32_t bits, uint32_t max = UINT32_MAX) {
    constexpr int MANTISSA_BITS = 23, EXPONENT_BIAS = 127;
    constexpr uint32_t MANTISSA = (1u << MANTISSA_BITS) - 1;
    const int exponent = int(bits >> MANTISSA_BITS);
    const uint64_t mantissa = exponent ? (bits & MANTISSA) | (MANTISSA + 1) : bits;
    return {mantissa * max, EXPONENT_BIAS + MANTISSA_BITS - Max(exponent, 1)};
}

}  // namespace unit_detail

// The nearest integer to value x `max`, ties to even: a value from 0 to 1 as one of the levels
// 0 to `max`.
constexpr uint32_t UnitToLevel(float value, uint32_t max) {
    using namespace unit_detail;
    const uint32_t bits = FloatBits(value);
    if ((bits & FLOAT_SIGN) || bits > INFINITY_BITS) return 0;
    if (bits >= ONE_BITS) return max;
    const auto [product, shift] = ScaleMagnitude(bits, max);
    if (shift > 56) return 0;  // the product is below 2^56, so this is below one half
    const uint64_t below = product >> shift, rest = product - (below << shift);
    const uint64_t half = uint64_t(1) << (shift - 1);
    return uint32_t(below + (rest > half || (rest == half && (below & 1)) ? 1 : 0));
}

// The nearest integer to value x (2^32 - 1), ties to even.
constexpr uint32_t UnitToUnsigned(float value) { return UnitToLevel(value, UINT32_MAX); }

// The integer nearest to ((2^32 - 1) x value - 1) / 2, halves up: value x (2^32 - 1) / 2 rounded
// down.
constexpr int32_t UnitToInt(float value) {
    using namespace unit_detail;
    const uint32_t bits = FloatBits(value), magnitude = bits & FLOAT_MAGNITUDE;
    const bool negative = bits & FLOAT_SIGN;
    if (magnitude > INFINITY_BITS) return 0;
    if (magnitude >= ONE_BITS) return negative ? INT32_MIN : INT32_MAX;
    const auto [product, shift] = ScaleMagnitude(magnitude);
    if (shift >= 63) return negative && product ? -1 : 0;  // below one half
    const uint64_t halved = product >> (shift + 1);
    if (!negative) return int32_t(halved);
    const bool inexact = product & ((uint64_t(1) << (shift + 1)) - 1);
    return -int32_t(halved + (inexact ? 1 : 0));
}

// The float nearest to magnitude / (2^32 - 1), worked out in integers, so that no precision or
// rounding mode of the x87 can change it. Its binary fraction is the magnitude's 32 bits over and
// over, which never end: the bits after the 24 kept are never exactly one half, so the first of
// them alone decides the rounding.
constexpr float UnitRatio(uint32_t magnitude, bool negative) {
    constexpr int KEPT_BITS = 24, WINDOW_BITS = 64, MANTISSA_BITS = KEPT_BITS - 1;
    constexpr int EXPONENT_BIAS = 127;
    if (magnitude == 0) return 0.0f;
    const int lead = std::countl_zero(magnitude);
    const uint64_t repeated = uint64_t(magnitude) << 32 | magnitude;
    const uint64_t window = lead ? repeated << lead | magnitude >> (32 - lead) : repeated;
    const uint64_t below = window >> (WINDOW_BITS - KEPT_BITS - 1);
    uint64_t kept = (below >> 1) + (below & 1);
    int exponent = -KEPT_BITS - lead;  // of the lowest bit kept
    if (kept >> KEPT_BITS) kept >>= 1, exponent++;
    const uint32_t biased = uint32_t(EXPONENT_BIAS + MANTISSA_BITS + exponent);
    const uint32_t mantissa = uint32_t(kept) & ((1u << MANTISSA_BITS) - 1);
    return std::bit_cast<float>((negative ? FLOAT_SIGN : 0) | biased << MANTISSA_BITS | mantissa);
}

// c / (2^32 - 1), so that the largest integer is exactly 1.
constexpr float UnsignedToUnit(uint32_t c) { return UnitRatio(c, false); }

// (2c + 1) / (2^32 - 1): GL's mapping of the signed integers onto -1 to 1, for every colour or
// normal given as GLint.
constexpr float SignedToUnit(int32_t c) {
    const int64_t odd = 2 * int64_t(c) + 1;
    return UnitRatio(uint32_t(odd < 0 ? -odd : odd), odd < 0);
}

// The nearest integer to value x to / from, for an odd `from`, which leaves no ties: a level of
// one integer scale as a level of another, exactly.
constexpr uint32_t Rescale(uint32_t value, uint32_t from, uint32_t to) {
    return uint32_t((uint64_t(value) * to + (from - 1) / 2) / from);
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
