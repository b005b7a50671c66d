// The chip's registers, their fields, and the codes that the fields take.
#pragma once

#include <cstdint>

namespace kestrel::reg {

// Describes registers as data: a Field names a register, a lowest bit and a width, and its methods
// cut a value out of a word or return the word with a new value in it. The enum numbers the
// registers, and the structs gather the fields that share one. Nothing here holds state or sends
// anything; callers apply the fields to shadow words or command words. A Field made from an index
// alone covers the whole register.
struct Field {
    unsigned index;
    unsigned shift = 0;
    unsigned width = 32;

    // The width must be 1 to 32, since a shift by 32 is undefined. Width 12 at shift 12 gives
    // 0x00FFF000.
    constexpr uint32_t mask() const { return ~0u >> (32 - width) << shift; }
    constexpr uint32_t maximum() const { return mask() >> shift; }
    constexpr uint32_t valueIn(uint32_t word) const { return (word & mask()) >> shift; }
    constexpr uint32_t with(uint32_t word, uint32_t value) const {
        // A value too large for the field loses its high bits and cannot spill into a neighbour:
        // 2048 in an 11-bit field becomes 0.
        return (word & ~mask()) | (value << shift & mask());
    }
};

// The w of each of the chip's three vertex slots; a vertex without a w word keeps what is there.
inline constexpr unsigned VERTEX_W[] = {0x03, 0x0D, 0x17};

// The driver keeps a copy of these.
enum : unsigned {
    // Registers are sent in runs from one name to another, so inserting or reordering names
    // changes what a run covers.
    DRAW_CONTROL = 0x1E,
    PALETTE_ADDRESS,
    TEXTURE_CONTROL,
    SECOND_TEXTURE_CONTROL,
    TEXTURE_ADDRESS,
    SECOND_TEXTURE_ADDRESS,
    COLOR_COMBINE,
    ALPHA_COMBINE,
    SECOND_TEXTURE_DESCRIPTOR,
    TEXTURE_DESCRIPTOR,
    // Takes eight registers, 0x28 to 0x2F, and ends right before FOG_CONTROL.
    FOG_TABLE,
    FOG_CONTROL = 0x30,
    STENCIL_CONTROL,
    DEPTH_CONTROL,
    DEPTH_SURFACE,
    COLOR_SURFACE,
    SCISSOR_MIN,
    SCISSOR_MAX,
    FIRST_TUNING,
    SECOND_TUNING,
    ENV_COLOR,
    // One past the last register, 0x3A.
    SHADOW_END,
};

struct DrawControl {
    static constexpr Field blendDest{DRAW_CONTROL, 0, 3};
    static constexpr Field blendSource{DRAW_CONTROL, 4, 3};
    static constexpr Field depthAfterAlpha{DRAW_CONTROL, 25, 1};
    static constexpr Field depthWrite{DRAW_CONTROL, 27, 1};
    static constexpr Field flat{DRAW_CONTROL, 28, 1};
};

struct TextureControl {
    static constexpr Field filter{TEXTURE_CONTROL, 0, 3};
    static constexpr Field clampS{TEXTURE_CONTROL, 16, 2};
    static constexpr Field clampT{TEXTURE_CONTROL, 18, 2};
    // A different bit from TextureDescriptor::secondStage; setting one does not set the other.
    static constexpr Field secondStage{TEXTURE_CONTROL, 26, 1};
    static constexpr Field blendAlpha{TEXTURE_CONTROL, 30, 1};
};

struct TextureDescriptor {
    // Sizes are kept as exponents: a width of 256 is stored as 8.
    static constexpr Field widthLog2{TEXTURE_DESCRIPTOR, 0, 4};
    static constexpr Field heightLog2{TEXTURE_DESCRIPTOR, 4, 4};
    static constexpr Field format{TEXTURE_DESCRIPTOR, 8, 4};
    static constexpr Field secondStage{TEXTURE_DESCRIPTOR, 24, 1};
    static constexpr Field enable{TEXTURE_DESCRIPTOR, 25, 1};
    static constexpr Field loadPalette{TEXTURE_DESCRIPTOR, 31, 1};
};

inline constexpr unsigned FOG_TABLE_ENTRIES = 32;
// Four entries share a register, lowest byte first: entry 5 is bits 8 to 15 of register 0x29. The
// index must stay below FOG_TABLE_ENTRIES, because 32 would already name FOG_CONTROL.
constexpr Field FogTableEntry(unsigned i) { return {FOG_TABLE + i / 4, 8 * (i % 4), 8}; }

struct FogControl {
    static constexpr Field color{FOG_CONTROL, 0, 24};
    static constexpr Field depthScale{FOG_CONTROL, 24, 3};
    static constexpr Field enable{FOG_CONTROL, 28, 1};
    static constexpr Field perVertex{FOG_CONTROL, 29, 1};
};

struct StencilControl {
    static constexpr Field func{STENCIL_CONTROL, 0, 3};
    static constexpr Field enable{STENCIL_CONTROL, 3, 1};
    static constexpr Field reference{STENCIL_CONTROL, 4, 8};
    static constexpr Field valueMask{STENCIL_CONTROL, 12, 8};
    static constexpr Field fail{STENCIL_CONTROL, 20, 3};
    static constexpr Field depthFail{STENCIL_CONTROL, 23, 3};
    static constexpr Field depthPass{STENCIL_CONTROL, 26, 3};
};

struct DepthControl {
    static constexpr Field func{DEPTH_CONTROL, 0, 3};
    static constexpr Field enable{DEPTH_CONTROL, 5, 1};
    static constexpr Field stencilWriteMask{DEPTH_CONTROL, 16, 8};
};

// Surfaces are addressed, and their pitches counted, in tiles.
struct DepthSurface {
    static constexpr Field tile{DEPTH_SURFACE, 0, 14};
    static constexpr Field pitch{DEPTH_SURFACE, 25, 6};
    static constexpr Field wide{DEPTH_SURFACE, 31, 1};
};

// The tile and pitch fields lie elsewhere than in DepthSurface, so a word made for one register
// does not suit the other.
struct ColorSurface {
    static constexpr Field pitch{COLOR_SURFACE, 0, 7};
    static constexpr Field tile{COLOR_SURFACE, 8, 14};
    static constexpr Field wide{COLOR_SURFACE, 31, 1};
};

struct ScissorMin {
    static constexpr Field x{SCISSOR_MIN, 0, 11};
    static constexpr Field y{SCISSOR_MIN, 12, 12};
    // Shares its register with the scissor's corner, so the alpha reference goes out whenever the
    // scissor does.
    static constexpr Field alphaReference{SCISSOR_MIN, 24, 8};
};

struct ScissorMax {
    // Holds the last column inside the box, not the one after it.
    static constexpr Field x{SCISSOR_MAX, 0, 11};
    static constexpr Field y{SCISSOR_MAX, 12, 12};
    static constexpr Field dither{SCISSOR_MAX, 24, 1};
    static constexpr Field alphaFunc{SCISSOR_MAX, 28, 3};
    static constexpr Field alphaTest{SCISSOR_MAX, 31, 1};
};

// The combine word that passes the fragment on unchanged.
inline constexpr uint32_t COMBINE_FRAGMENT = 0x850405;

}  // namespace kestrel::reg
