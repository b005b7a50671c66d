// The qztc compressed texture format: blocks of 4 x 4 texels in 8 bytes, their compressor and their
// decoder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel {

struct GLContext;

inline constexpr int QZTC_BLOCK_SIDE = 4;
inline constexpr int QZTC_BLOCK_TEXELS = QZTC_BLOCK_SIDE * QZTC_BLOCK_SIDE;

// Two 5:6:5 colours and a 2-bit index for each texel, the first texel in the lowest bits. With
// color0 > color1, indices 2 and 3 are the colours at the thirds between them; otherwise 2 is the
// colour half way and 3 a texel that is absent.
struct QztcBlock {
    uint16_t color0;
    uint16_t color1;
    uint32_t indices;
};
static_assert(sizeof(QztcBlock) == 8);

// The order of the first three bytes of a texel that is to be compressed.
enum class QztcByteOrder { RGB = 0, BGR = 4 };

constexpr int QztcBlocksAcross(int texels) {
    return (texels + QZTC_BLOCK_SIDE - 1) / QZTC_BLOCK_SIDE;
}

constexpr size_t QztcImageSize(int width, int height) {
    return size_t(QztcBlocksAcross(width)) * QztcBlocksAcross(height) * sizeof(QztcBlock);
}

// Compresses tight rows of 24- or 32-bit texels into QztcImageSize() bytes. Alpha is ignored.
void CompressQztcBlocks(int width, int height, int bitsPerTexel, const uint8_t* texels,
                        QztcByteOrder order, QztcBlock* blocks);

// The same into a new block of `size` bytes, which the caller frees; null when there is no memory.
QztcBlock* CompressQztcImage(GLContext& ctx, int width, int height, int bitsPerTexel,
                             const uint8_t* texels, size_t& size, QztcByteOrder order);

// Expands blocks, which need not be aligned, into tight rows of red, green and blue bytes.
void DecodeQztcImage(int width, int height, const void* blocks, uint8_t* rgb);

}  // namespace kestrel
