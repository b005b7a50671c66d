// Colours inside the chip: four channels of 8.8 fixed point.
#pragma once

#include <array>
#include <cstdint>

namespace machine::chip {

enum Channel { BLUE, GREEN, RED, ALPHA };
using Color = std::array<uint32_t, 4>;

inline constexpr unsigned CHANNEL_FRACTION_BITS = 8;
inline constexpr uint32_t FULL = 255 << CHANNEL_FRACTION_BITS;

// Widens a channel of `bits` bits that lies at `shift`.
constexpr uint32_t Widen(uint32_t word, unsigned shift, unsigned bits) {
    const uint32_t maximum = (1u << bits) - 1;
    return (word >> shift & maximum) * FULL / maximum;
}

constexpr Color FromArgb(uint32_t word) {
    return {Widen(word, 0, 8), Widen(word, 8, 8), Widen(word, 16, 8), Widen(word, 24, 8)};
}

constexpr Color FromRgb565(uint32_t word) {
    return {Widen(word, 0, 5), Widen(word, 5, 6), Widen(word, 11, 5), FULL};
}

constexpr uint32_t Multiply(uint32_t a, uint32_t b) { return (a * b + FULL / 2) / FULL; }

// `from` at weight 0, `to` at weight FULL.
constexpr uint32_t Mix(uint32_t from, uint32_t to, uint32_t weight) {
    return (from * (FULL - weight) + to * weight + FULL / 2) / FULL;
}

constexpr Color Mix(const Color& from, const Color& to, uint32_t weight) {
    return {Mix(from[0], to[0], weight), Mix(from[1], to[1], weight), Mix(from[2], to[2], weight),
            Mix(from[3], to[3], weight)};
}

}  // namespace machine::chip
