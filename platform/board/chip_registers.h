// The chip's register file, the fields that it acts on, and how it refuses a stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace machine::chip {

// Gives names to bit fields within an array of 32-bit register words. Indexing Registers with a
// Field shifts and masks the value out, so the rasterizer and the texture unit never handle raw
// positions. Several fields share a word, and values come back unsigned and unscaled. Command
// carries the way out for settings the chip does not take.
inline constexpr unsigned REGISTER_COUNT = 0x3B;

// `width` must be from 1 to 32, since the mask is made by shifting right by 32 - width.
struct Field {
    unsigned index;
    unsigned shift;
    unsigned width;
};

inline constexpr Field BLEND_DESTINATION{0x1E, 0, 3};
inline constexpr Field BLEND_SOURCE{0x1E, 4, 3};
inline constexpr Field DEPTH_AFTER_ALPHA{0x1E, 25, 1};
inline constexpr Field DEPTH_WRITE{0x1E, 27, 1};
inline constexpr Field FLAT_SHADING{0x1E, 28, 1};
inline constexpr Field PALETTE_ADDRESS{0x1F, 0, 32};
inline constexpr Field FILTER_TEXELS{0x20, 0, 1};
inline constexpr Field FILTER_LEVELS{0x20, 1, 1};
inline constexpr Field MIPMAPPED{0x20, 2, 1};
inline constexpr Field WRAP_S{0x20, 16, 2};
inline constexpr Field WRAP_T{0x20, 18, 2};
inline constexpr Field TEXTURE_ADDRESS{0x22, 0, 32};
// Both combine words are compared whole with a table of known modes, and the second counts only
// while SECOND_COMBINE_ON is set.
inline constexpr Field FIRST_COMBINE{0x24, 0, 32};
inline constexpr Field SECOND_COMBINE{0x25, 0, 32};
inline constexpr Field WIDTH_LOG2{0x27, 0, 4};
inline constexpr Field HEIGHT_LOG2{0x27, 4, 4};
inline constexpr Field TEXEL_FORMAT{0x27, 8, 4};
inline constexpr Field SECOND_COMBINE_ON{0x27, 24, 1};
inline constexpr Field TEXTURE_ON{0x27, 25, 1};
inline constexpr Field LOAD_PALETTE{0x27, 31, 1};
// Only 24 bits, so the alpha of the converted colour is 0.
inline constexpr Field FOG_COLOR{0x30, 0, 24};
inline constexpr Field FOG_DEPTH_SCALE{0x30, 24, 3};
inline constexpr Field FOG_ON{0x30, 28, 1};
inline constexpr Field FOG_PER_VERTEX{0x30, 29, 1};
inline constexpr Field STENCIL_ON{0x31, 3, 1};
inline constexpr Field DEPTH_FUNC{0x32, 0, 3};
inline constexpr Field DEPTH_ON{0x32, 5, 1};
// Counts tiles, not bytes; the rasterizer multiplies it by TILE_BYTES.
inline constexpr Field DEPTH_TILE{0x33, 0, 14};
inline constexpr Field DEPTH_PITCH{0x33, 25, 6};
inline constexpr Field DEPTH_IS_32{0x33, 31, 1};
inline constexpr Field COLOR_PITCH{0x34, 0, 7};
inline constexpr Field COLOR_TILE{0x34, 8, 14};
inline constexpr Field COLOR_IS_32{0x34, 31, 1};
inline constexpr Field SCISSOR_MIN_X{0x35, 0, 11};
inline constexpr Field SCISSOR_MIN_Y{0x35, 12, 12};
inline constexpr Field ALPHA_REFERENCE{0x35, 24, 8};
inline constexpr Field SCISSOR_MAX_X{0x36, 0, 11};
inline constexpr Field SCISSOR_MAX_Y{0x36, 12, 12};
inline constexpr Field DITHER_ON{0x36, 24, 1};
inline constexpr Field ALPHA_FUNC{0x36, 28, 3};
inline constexpr Field ALPHA_TEST_ON{0x36, 31, 1};
inline constexpr Field ENVIRONMENT_COLOR{0x39, 0, 32};

inline constexpr unsigned FOG_TABLE_ENTRIES = 32;
// Four entries share a word: entry 13 is in word 0x2B at bit 8. An `i` of 32 or more would run
// into the fog colour's word.
constexpr Field FogTableEntry(unsigned i) { return {0x28 + i / 4, 8 * (i % 4), 8}; }

struct Registers {
    uint32_t operator[](Field field) const {
        return words[field.index] >> field.shift & ~0u >> (32 - field.width);
    }

    std::array<uint32_t, REGISTER_COUNT> words;
};

// The command being executed, for the message with which the chip stops the program.
struct Command {
    // Callers rely on this not returning: they go on to use what they have just checked, with no
    // path for failure.
    [[noreturn]] void Reject(const char* reason) const;

    size_t position;
    uint32_t header;
};

}  // namespace machine::chip
