// Where the chip expects each texel of a texture level, and each level of a mipmap chain.
//
// A level is cut into tiles of 2048 bytes. A tile holds bands of 8 rows, and a band holds columns
// that are 4 texels wide. Levels too short or too narrow for a tile are folded so as to fill it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kestrel {

inline constexpr unsigned TEXTURE_TILE_BYTES = 2048;
inline constexpr unsigned TILE_BAND_ROWS = 8;
inline constexpr unsigned TILE_COLUMN_TEXELS = 4;
inline constexpr unsigned WIDEST_TILE = 64;
inline constexpr unsigned SMALL_LEVEL_SIDE = 4;
inline constexpr unsigned LARGE_LEVEL_MIN_SIDE = 8;

// The layout of a level whose sizes are powers of two. Compressed levels have 4 bits a texel and
// are addressed by the first texel of a block.
//
// The offset of texel (x, y) is RowOffset(y) + ColumnOffset(x), folded or not.
class TiledLayout {
public:
    constexpr TiledLayout(unsigned width, unsigned height, unsigned bitsPerTexel)
        : bits(bitsPerTexel),
          tileWidth(bitsPerTexel == 32 ? WIDEST_TILE / 2 : WIDEST_TILE),
          tileHeight(TEXTURE_TILE_BYTES * 8 / (bitsPerTexel * tileWidth)),
          oneBlock(width <= SMALL_LEVEL_SIDE && height <= SMALL_LEVEL_SIDE),
          storedWidth(std::max(width, oneBlock ? SMALL_LEVEL_SIDE : LARGE_LEVEL_MIN_SIDE)),
          storedHeight(std::max(height, oneBlock ? SMALL_LEVEL_SIDE : LARGE_LEVEL_MIN_SIDE)) {}

    constexpr bool IsSmall() const { return oneBlock; }

    // A level is repeated until it fills these sizes.
    constexpr unsigned StoredWidth() const { return storedWidth; }
    constexpr unsigned StoredHeight() const { return storedHeight; }

    // Of a row of tiles that the level does not fill, only the last tile is cut short.
    constexpr uint32_t Size() const {
        if (storedHeight >= tileHeight) return Bytes(storedWidth * storedHeight);
        const unsigned wholeTiles = (storedWidth - 1) / tileWidth;
        return wholeTiles * TEXTURE_TILE_BYTES +
               Bytes((storedWidth - wholeTiles * tileWidth) * storedHeight);
    }

    // The bands of a narrow level lie side by side, so that they simply follow each other.
    constexpr uint32_t RowOffset(unsigned y) const {
        const unsigned bandTexels = std::min(storedWidth, tileWidth) * TILE_BAND_ROWS;
        return Bytes(y / tileHeight * tileHeight * storedWidth +
                     y % tileHeight / TILE_BAND_ROWS * bandTexels +
                     y % TILE_BAND_ROWS * TILE_COLUMN_TEXELS);
    }

    // A level of one band puts every second run of 64 texels below the run before it.
    constexpr uint32_t ColumnOffset(unsigned x) const {
        const bool paired = tileWidth == WIDEST_TILE && storedHeight == TILE_BAND_ROWS;
        const unsigned run = paired ? 2 * tileWidth : tileWidth;
        const unsigned inRun = x % run;
        return x / run * TEXTURE_TILE_BYTES +
               Bytes(inRun / TILE_COLUMN_TEXELS * TILE_COLUMN_TEXELS * TILE_BAND_ROWS +
                     inRun % TILE_COLUMN_TEXELS);
    }

private:
    constexpr uint32_t Bytes(unsigned texels) const { return texels * bits / 8; }

    unsigned bits;
    unsigned tileWidth;
    unsigned tileHeight;
    bool oneBlock;
    unsigned storedWidth;
    unsigned storedHeight;
};

// From the start of a level to the start of the next. A small level leaves a gap of its own size.
constexpr uint32_t MipmapStride(const TiledLayout& layout) {
    return layout.IsSmall() ? 2 * layout.Size() : layout.Size();
}

}  // namespace kestrel
