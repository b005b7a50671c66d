// The tiled layout's offsets against a model that folds first and then interleaves address bits.
#include <gtest/gtest.h>

#include "chip/texture_tiling.h"

namespace {

using kestrel::TiledLayout;

// The model turns a texel's position into a byte offset, and the first test compares it with the
// sum of the layout's row and column offsets, for power-of-two levels. Tiles hold 2048 bytes at
// each depth, such as 32 x 16 texels of 32 bits.
unsigned ModelOffset(unsigned bits, unsigned width, unsigned height, unsigned x, unsigned y) {
    const unsigned tileWidth = bits == 32 ? 32 : 64;
    const unsigned tileHeight = bits == 4 ? 64 : bits == 8 ? 32 : 16;
    const unsigned stored = std::max(width, 8u);
    if (tileWidth == 64 && stored > 64 && height <= 8) {
        // In each pair of 64-texel columns the second moves below the first: x = 70, y = 1 becomes
        // x = 6, y = 9.
        y += 8 * (x / 64 % 2);
        x = x % 64 + 64 * (x / 128);
    } else if (stored <= tileWidth / 2) {
        // Bands of 8 rows go side by side; x must move first, as it needs the unfolded y.
        x += stored * (y / 8) % tileWidth;
        y = 8 * (y / (8 * tileWidth / stored)) + y % 8;
    }
    const unsigned tile = (stored + tileWidth - 1) / tileWidth * (y / tileHeight) + x / tileWidth;
    x %= tileWidth;
    y %= tileHeight;
    if (bits == 4) return 2048 * tile + 8 * ((y >> 2 & 1) | x >> 2 << 1 | y >> 3 << 5);
    // At 16 bits, folded x = 5, y = 9 gives 1 | 4 | 32 | 512 = 549 texels, or byte 1098.
    return 2048 * tile +
           bits / 8 * ((x & 3) | (y & 7) << 2 | x >> 2 << 5 | y >> 3 << (bits == 32 ? 8 : 9));
}

TEST(Tiling, EveryTexelLiesInItsPlaceInsideTheLevel) {
    for (const unsigned bits : {4, 8, 16, 32}) {
        for (unsigned width = 1; width <= 2048; width *= 2) {
            for (unsigned height = 1; height <= 2048 && width * height <= 65536; height *= 2) {
                const TiledLayout layout(width, height, bits);
                const unsigned step = bits == 4 ? 4 : 1;
                for (unsigned y = 0; y < layout.StoredHeight(); y += step) {
                    for (unsigned x = 0; x < layout.StoredWidth(); x += step) {
                        const unsigned offset = layout.RowOffset(y) + layout.ColumnOffset(x);
                        // At 4 bits a step covers a 4 x 4 block of 8 bytes, which must also end
                        // inside the level.
                        if (offset == ModelOffset(bits, width, height, x, y) &&
                            offset + step * step * bits / 8 <= layout.Size())
                            continue;
                        FAIL() << width << " x " << height << " x " << bits << " at " << x << ", "
                               << y;
                    }
                }
            }
        }
    }
}

TEST(Tiling, LevelSizes) {
    EXPECT_EQ(TiledLayout(2, 2, 32).Size(), 64u);
    EXPECT_EQ(TiledLayout(1, 4, 4).Size(), 8u);
    EXPECT_EQ(TiledLayout(8, 1, 8).Size(), 64u);
    EXPECT_EQ(TiledLayout(16, 16, 32).Size(), 1024u);
    // Folding puts these texels in the first two tiles, yet the size still counts three and a
    // half.
    EXPECT_EQ(TiledLayout(256, 4, 16).Size(), 3 * 2048u + 1024);
    EXPECT_EQ(TiledLayout(2048, 2048, 32).Size(), 16u << 20);
}

}  // namespace
