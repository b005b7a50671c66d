// The tests' own reading of the qztc format, which shares nothing with the driver's.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qztc_reference {

using Rgb = std::array<int, 3>;
using Block = std::array<uint32_t, 2>;

// Decodes blocks of 4 x 4 texels into 8-bit colours: Decode finds a texel's block, Palette makes
// four colours from its two ends, and IndexAt picks one. Expand565 repeats the top bits below, so
// 31 and 63 become 255.
inline Rgb Expand565(uint32_t color) {
    const int r = color >> 11 & 31, g = color >> 5 & 63, b = color & 31;
    return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

// The order of the ends chooses the kind of block: if color0 is larger there are two blends at
// thirds, otherwise one at the middle and black as the fourth.
inline std::array<Rgb, 4> Palette(uint32_t color0, uint32_t color1) {
    std::array<Rgb, 4> palette{Expand565(color0), Expand565(color1)};
    for (int c = 0; c < 3; ++c) {
        const int a = palette[0][c], b = palette[1][c];
        palette[2][c] = color0 > color1 ? (2 * a + b + 1) / 3 : (a + b) / 2;
        palette[3][c] = color0 > color1 ? (a + 2 * b + 1) / 3 : 0;
    }
    return palette;
}

inline unsigned IndexAt(const Block& block, int x, int y) {
    return block[1] >> 2 * (4 * y + x) & 3;
}

inline std::vector<Rgb> Decode(const std::vector<Block>& blocks, int width, int height) {
    std::vector<Rgb> image;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Partial blocks count as whole ones, so a width of 10 has 3 blocks in a row.
            const Block& block = blocks.at(y / 4 * ((width + 3) / 4) + x / 4);
            image.push_back(
                Palette(block[0] & 0xFFFF, block[0] >> 16)[IndexAt(block, x % 4, y % 4)]);
        }
    }
    return image;
}

}  // namespace qztc_reference
