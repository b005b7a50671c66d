// Reading one texel from a level in system memory, or from a palette.
#pragma once

#include <cstring>

#include "pixel/texture_object.h"

namespace kestrel {

// An index takes red for its low byte and green for its high byte. What a layout lacks is 0.
template <TexelLayout Layout>
inline Texel DecodeTexel(const uint8_t* texels, unsigned index) {
    using enum TexelLayout;
    constexpr int BYTES = Layout == RGBA8                      ? 4
                          : Layout == RGB8                     ? 3
                          : Layout == LA8 || Layout == INDEX16 ? 2
                                                               : 1;
    const uint8_t* at = texels + index * BYTES;
    switch (Layout) {
        case L8: return {at[0], at[0], at[0], 0};
        case LA8: return {at[0], at[0], at[0], at[1]};
        case RGB8: return {at[0], at[1], at[2], 0};
        case RGBA8: {
            Texel texel;
            std::memcpy(&texel, at, sizeof texel);
            return texel;
        }
        case A8: return {0, 0, 0, at[0]};
        case I8: return {at[0], at[0], at[0], at[0]};
        case INDEX8: return {at[0], 0, 0, 0};
        case INDEX16: return {at[0], at[1], 0, 0};
    }
}

// The border colour in bytes, which PickTextureSampling keeps in the context.
Texel BorderTexel(const TextureParams& params);

inline bool IsInsideLevel(const TextureLevel& level, int row, int column) {
    return unsigned(row) < unsigned(level.innerHeight) &&
           unsigned(column) < unsigned(level.innerWidth);
}

// For a level without border texels: the border colour lies all around it.
template <TexelLayout Layout>
inline void FetchTexelRanged(const TextureLevel& level, const Texel& border, int row, int column,
                             Texel& out) {
    if (IsInsideLevel(level, row, column)) [[likely]] {
        out = DecodeTexel<Layout>(level.texels, (row << level.widthLog2) + column);
    } else {
        out = border;
        if (Layout == TexelLayout::INDEX8 || Layout == TexelLayout::INDEX16) out.g = 0;
    }
}

// The colour of an index texel of the valid texture in the context's palette.
void FetchPalettedTexel(const GLContext& ctx, const TextureLevel& level, int row, int column,
                        Texel& out);

}  // namespace kestrel
