// Cuts an image into qztc blocks, drives the fit of each and packs it; and decodes blocks again.
#include "chip/qztc.h"

#include <algorithm>
#include <cstring>

#include "chip/qztc_fit.h"
#include "core/protocol.h"

namespace kestrel {
namespace {

using namespace qztc;

// Compression cuts the image into blocks, gathers each block's texels, fits a line through their
// weighted, centred colours or falls back to a single-colour fit, and packs the 5:6:5 ends with a
// 2-bit index per texel. Decoding visits the blocks in the same order and rebuilds each palette
// from the order of its two colours. Both directions share the block walk, the mapping from
// position to index and the index shifts, so a change to one of these changes both.
constexpr int INDEX_BITS = 2;
constexpr uint32_t ABSENT_INDEX = 3;
constexpr uint32_t INDEX_MASK = (1 << INDEX_BITS) - 1;
constexpr uint16_t WHITE = 0xFFFF;

// The ends have indices 0 and 1, and the positions between them follow.
constexpr uint32_t IndexOfPosition(int position, int intervals) {
    // With 3 intervals, positions 0, 1, 2, 3 become indices 0, 2, 3, 1. With 2 intervals,
    // positions 0, 1, 2 become 0, 2, 1, which leaves index 3 free for absent texels.
    return position == 0 ? 0 : position == intervals ? 1 : position + 1;
}

constexpr int IndexShift(int x, int y) { return INDEX_BITS * (QZTC_BLOCK_SIDE * y + x); }

bool IsUniform(const BlockTexels& texels) {
    for (int j = 1; j < texels.count; ++j)
        if (std::memcmp(texels.bytes[j], texels.bytes[0], CHANNELS) != 0) return false;
    return true;
}

bool Contains(const ColorBox& box, const Triple& color) {
    for (int c = 0; c < CHANNELS; ++c)
        if (color[c] < box.low[c] || color[c] > box.high[c]) return false;
    return true;
}

QuantizedFit EncodeQztcBlock(const BlockTexels& texels) {
    Triple mean{};
    for (int j = 0; j < texels.count; ++j)
        for (int c = 0; c < CHANNELS; ++c) mean[c] += texels.bytes[j][c];
    for (int c = 0; c < CHANNELS; ++c) mean[c] /= texels.count;
    // Equal texels have to leave here, because their covariance is zero and ComputeColorCovariance
    // divides by its trace.
    if (IsUniform(texels)) return EncodeQztcSingleColor(mean);

    CenteredTexels centered{texels.count, {}};
    ColorBox box;
    for (int c = 0; c < CHANNELS; ++c) {
        const double scale = WEIGHTS[c] / BYTE_MAX;
        for (int j = 0; j < texels.count; ++j)
            centered.values[j][c] = (texels.bytes[j][c] - mean[c]) * scale;
        // The box is bytes 0 and 255 in the same space as the texels: a green mean of 100 gives
        // about -0.239 to 0.370.
        box.low[c] = -mean[c] * scale;
        box.high[c] = (BYTE_MAX - mean[c]) * scale;
    }

    const Triple axis = ComputeColorCovariance(centered);
    // The free search may put an end beyond the colours that a block can hold; only then is the
    // search run again, from the same axis, with the ends bounded.
    LineFit line = SearchQztcEndpoints(centered, axis, FOUR_COLOR_INTERVALS);
    if (!Contains(box, line.ends[0]) || !Contains(box, line.ends[1]))
        line = RefineQztcEndpoints(centered, axis, FOUR_COLOR_INTERVALS, box);
    // Zero intervals must not go further, since the later steps divide by that number.
    if (line.intervals == 0) return EncodeQztcSingleColor(mean);

    // Undoes the weighting and centring, as the quantizer expects ends on the 0 to 255 scale.
    for (Triple& end : line.ends)
        for (int c = 0; c < CHANNELS; ++c) end[c] = end[c] * BYTE_MAX / WEIGHTS[c] + mean[c];
    return QuantizeQztcEndpoint(texels, line);
}

// Nothing is masked, so each channel must already fit its 5, 6 or 5 bits.
uint16_t Pack565(const uint8_t (&channels)[CHANNELS]) {
    unsigned color = 0;
    for (int c = 0; c < CHANNELS; ++c) color |= channels[c] << CHANNEL_SHIFTS[c];
    return uint16_t(color);
}

// The order of the two colours tells the chip how many there are, so they can never be equal.
QztcBlock PackBlock(QuantizedFit fit, int columns, int rows) {
    QztcBlock block{Pack565(fit.ends[0]), Pack565(fit.ends[1]), 0};
    if (block.color0 == block.color1) {
        // Raising white would wrap to 0, so white lowers color0 instead and shows color1 through
        // position 2. Either way color0 ends up the smaller, which selects three colours.
        const bool white = block.color0 == WHITE;
        white ? --block.color0 : ++block.color1;
        fit.intervals = THREE_COLOR_INTERVALS;
        fit.positions.fill(white ? THREE_COLOR_INTERVALS : 0);
    } else if ((block.color0 > block.color1) != (fit.intervals == FOUR_COLOR_INTERVALS)) {
        // Swapping the ends mirrors the line, so with 3 intervals position 1 becomes 2 and the
        // texel keeps its colour.
        std::swap(block.color0, block.color1);
        for (uint8_t& position : fit.positions) position = uint8_t(fit.intervals - position);
    }

    for (int y = 0; y < QZTC_BLOCK_SIDE; ++y) {
        for (int x = 0; x < QZTC_BLOCK_SIDE; ++x) {
            // Positions are stored without gaps: in a block 3 columns wide, the texel at x 0, y 1
            // is entry 3, not 4.
            const uint32_t index =
                x < columns && y < rows
                    ? IndexOfPosition(fit.positions[y * columns + x], fit.intervals)
                    : ABSENT_INDEX;
            block.indices |= index << IndexShift(x, y);
        }
    }
    return block;
}

// Calls visit(left, top, columns, rows) for each block, in the order in which blocks are stored.
template <class Visit>
void ForEachBlock(int width, int height, Visit visit) {
    // Blocks at the right and bottom edges may be smaller: a width of 10 gives columns of 4, 4 and
    // 2.
    for (int top = 0; top < height; top += QZTC_BLOCK_SIDE)
        for (int left = 0; left < width; left += QZTC_BLOCK_SIDE)
            visit(left, top, std::min(QZTC_BLOCK_SIDE, width - left),
                  std::min(QZTC_BLOCK_SIDE, height - top));
}

}  // namespace

void CompressQztcBlocks(int width, int height, int bitsPerTexel, const uint8_t* texels,
                        QztcByteOrder order, QztcBlock* blocks) {
    const int texelBytes = bitsPerTexel / 8;
    ForEachBlock(width, height, [&](int left, int top, int columns, int rows) {
        BlockTexels block{};
        for (int y = top; y < top + rows; ++y) {
            for (int x = left; x < left + columns; ++x) {
                // Texels are appended row by row, the order on which PackBlock's lookup relies.
                uint8_t* bytes = block.bytes[block.count++];
                std::memcpy(bytes, texels + (y * width + x) * texelBytes, CHANNELS);
                if (order == QztcByteOrder::BGR) std::swap(bytes[0], bytes[2]);
            }
        }
        *blocks++ = PackBlock(EncodeQztcBlock(block), columns, rows);
    });
}

QztcBlock* CompressQztcImage(GLContext& ctx, int width, int height, int bitsPerTexel,
                             const uint8_t* texels, size_t& size, QztcByteOrder order) {
    // The size is set even when the allocation fails.
    size = QztcImageSize(width, height);
    QztcBlock* blocks = Allocate<QztcBlock>(ctx, size / sizeof(QztcBlock));
    if (blocks) CompressQztcBlocks(width, height, bitsPerTexel, texels, order, blocks);
    return blocks;
}

void DecodeQztcImage(int width, int height, const void* blocks, uint8_t* rgb) {
    const auto* source = static_cast<const uint8_t*>(blocks);
    ForEachBlock(width, height, [&](int left, int top, int columns, int rows) {
        QztcBlock block;
        std::memcpy(&block, source, sizeof block);
        source += sizeof block;

        const int intervals =
            block.color0 > block.color1 ? FOUR_COLOR_INTERVALS : THREE_COLOR_INTERVALS;
        // Three-colour blocks leave entry 3 at zero, so an absent texel decodes as black.
        uint8_t palette[INDEX_MASK + 1][CHANNELS] = {};
        for (int c = 0; c < CHANNELS; ++c) {
            const int bits = CHANNEL_BITS[c];
            const int mask = (1 << bits) - 1;
            const int end0 = ExpandChannel(block.color0 >> CHANNEL_SHIFTS[c] & mask, bits);
            const int end1 = ExpandChannel(block.color1 >> CHANNEL_SHIFTS[c] & mask, bits);
            for (int position = 0; position <= intervals; ++position)
                palette[IndexOfPosition(position, intervals)][c] =
                    uint8_t(Interpolate(end0, end1, position, intervals));
        }

        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                std::memcpy(rgb + ((top + y) * width + left + x) * CHANNELS,
                            palette[block.indices >> IndexShift(x, y) & INDEX_MASK], CHANNELS);
    });
}

}  // namespace kestrel
