// Converts software texels and palette entries into the chip's formats, and tiles them.
#include "chip/texture_formats.h"

#include <cstring>

#include "chip/qztc.h"
#include "chip/texture.h"
#include "core/protocol.h"

namespace kestrel {
namespace {

// Converts software texels into the chip's formats and lays them out in tiles. A reader turns
// stored bytes into a Texel and a writer packs that into a chip texel; each pair of them becomes a
// row of TexelFormatTable or a palette converter. ChooseChipTextureFormat picks the row,
// SetChipFormat ties it to a level, and LayoutTextureLevel allocates the tiled copy and fills it
// through the row's storeImage. Later changes to part of an image go through storeSubImage.
// Compressed levels take their own path, through StoreCompressedBlocks.
constexpr uint8_t FULL = 0xFF;

// Readers of the software layouts.
template <int R, int G, int B, int A>
struct Source {
    // Bytes per stored texel, from the highest index in use: 3 for Rgb, 1 for Alpha. Green is left
    // out of the comparison, being nowhere the highest in the layouts below.
    static constexpr int SIZE = Max(Max(R, B), A) + 1;

    // A channel at -1 is not stored, and is full.
    static Texel Read(const uint8_t* bytes) {
        auto channel = [&](int index) { return index < 0 ? FULL : bytes[index]; };
        return {channel(R), channel(G), channel(B), channel(A)};
    }
};
using Luminance = Source<0, 0, 0, -1>;
using LuminanceAlpha = Source<0, 0, 0, 1>;
using Rgb = Source<0, 1, 2, -1>;
using Rgba = Source<0, 1, 2, 3>;
using Alpha = Source<-1, -1, -1, 0>;
using Byte = Source<0, 0, 0, 0>;

// Writers of the chip's texels.
uint32_t To8888(Texel t) { return uint32_t(t.a) << 24 | t.r << 16 | t.g << 8 | t.b; }
// Keeps the top four bits of each channel: red 0x12, green 0x34, blue 0x56 and alpha 0xFF give
// 0xF135.
uint16_t To4444(Texel t) { return t.a >> 4 << 12 | t.r >> 4 << 8 | t.g >> 4 << 4 | t.b >> 4; }
// Alpha becomes one bit, set from 128 upwards.
uint16_t To1555(Texel t) { return t.a >> 7 << 15 | t.r >> 3 << 10 | t.g >> 3 << 5 | t.b >> 3; }
// Luminance is read from red, since the luminance readers put the same byte in red, green and
// blue.
uint8_t To44(Texel t) { return t.a >> 4 << 4 | t.r >> 4; }
uint8_t To8(Texel t) { return t.r; }

template <class From, auto To>
auto ConvertTexel(const uint8_t* bytes) {
    return To(From::Read(bytes));
}

// The texels of one column of a band are neighbours, so an address is worked out once for them.
template <class From, auto To>
void StoreTiledRow(const TiledLayout& layout, uint8_t* row, const uint8_t* source, unsigned x,
                   unsigned end) {
    while (x < end) {
        auto* out = reinterpret_cast<decltype(To({}))*>(row + layout.ColumnOffset(x));
        // Runs to the end of the column or of the row, whichever is first. With columns of, say, 8
        // texels, 5 to 20 would go as 5-7, 8-15 and 16-19.
        for (const unsigned stop = Min(RoundUp(x + 1, TILE_COLUMN_TEXELS), end); x < stop; ++x) {
            *out++ = ConvertTexel<From, To>(source);
            source += From::SIZE;
        }
    }
}

// Writes a rectangle into every replica of the level.
template <class From, auto To>
void StoreTiledSubImage(TextureLevel& level, const Box& box) {
    // The stored size can exceed the level's, and the loops below then repeat the image at steps
    // of its width and height. Every copy has to be written, or the replicas would differ after a
    // partial update.
    const TiledLayout layout(level.width, level.height, 8 * sizeof To({}));
    for (int y = box.y0; y < box.y1; ++y) {
        // Source rows follow each other without padding, level.width texels apart.
        const uint8_t* source = level.texels + (y * level.width + box.x0) * From::SIZE;
        for (unsigned row = y; row < layout.StoredHeight(); row += level.height)
            for (unsigned left = 0; left < layout.StoredWidth(); left += level.width)
                StoreTiledRow<From, To>(layout, level.tiled + layout.RowOffset(row), source,
                                        left + box.x0, left + box.x1);
    }
}

bool StoreTiledLevel(GLContext&, TextureLevel& level) {
    // The whole level is stored as one sub-image, so full and partial stores share the same
    // conversion.
    level.chipFormat->storeSubImage(level, {0, 0, level.width, level.height});
    return true;
}

bool StoreCompressedLevel(GLContext& ctx, TextureLevel& level) {
    size_t size;
    QztcBlock* blocks =
        CompressQztcImage(ctx, level.width, level.height, level.storageFormat->bitsPerTexel,
                          level.texels, size, QztcByteOrder::RGB);
    // A failure reaches LayoutTextureLevel, which gives up the tiled copy.
    if (!blocks) return false;
    StoreCompressedBlocks(level, blocks);
    Free(ctx, blocks);
    return true;
}

// The chip reads the rows of a small level's one block in the opposite order.
QztcBlock ConvertTexelCompressedLevel(QztcBlock block) {
    // Each byte holds the indices of one row, so swapping the bytes turns the rows round and
    // leaves the order within a row alone.
    block.indices = __builtin_bswap32(block.indices);
    return block;
}

template <class From, auto To>
constexpr TexelFormat Tiled(uint32_t code) {
    // The texel's size comes from the writer's return type: To4444 returns uint16_t, so 16 bits.
    // Changing that type changes the layout too.
    return {8 * sizeof To({}), code, StoreTiledLevel, StoreTiledSubImage<From, To>};
}

// These index TexelFormatTable, so the two lists must keep the same order; a missing table entry
// would be zero-filled without an error.
enum TexelFormatRow {
    ROW_L8,
    ROW_LA_8888,
    ROW_L4A4,
    ROW_RGB_8888,
    ROW_RGB_4444,
    ROW_RGB_1555,
    ROW_QZTC,
    ROW_RGBA_8888,
    ROW_RGBA_4444,
    ROW_RGBA_1555,
    ROW_A8,
    ROW_A_8888,
    ROW_A_4444,
    ROW_I8,
    ROW_INDEX8,
    ROW_COUNT,
};

constexpr unsigned QZTC_BITS_PER_TEXEL = 8 * sizeof(QztcBlock) / QZTC_BLOCK_TEXELS;
constexpr auto& SkipCompressedSubImage = DoNothing;
constexpr auto& StoreTiledSubImageRgb8 = StoreTiledSubImage<Rgb, To8888>;
constexpr auto& StoreTiledSubImageRgba8 = StoreTiledSubImage<Rgba, To8888>;

constexpr TexelFormat TexelFormatTable[ROW_COUNT] = {
    Tiled<Byte, To8>(TEXEL_CODE_L8),
    Tiled<LuminanceAlpha, To8888>(TEXEL_CODE_8888),
    Tiled<LuminanceAlpha, To44>(TEXEL_CODE_L4A4),
    {32, TEXEL_CODE_8888, StoreTiledLevel, StoreTiledSubImageRgb8},
    Tiled<Rgb, To4444>(TEXEL_CODE_4444),
    Tiled<Rgb, To1555>(TEXEL_CODE_1555),
    {QZTC_BITS_PER_TEXEL, TEXEL_CODE_QZTC, StoreCompressedLevel, SkipCompressedSubImage},
    {32, TEXEL_CODE_8888, StoreTiledLevel, StoreTiledSubImageRgba8},
    Tiled<Rgba, To4444>(TEXEL_CODE_4444),
    Tiled<Rgba, To1555>(TEXEL_CODE_1555),
    Tiled<Byte, To8>(TEXEL_CODE_A8),
    Tiled<Alpha, To8888>(TEXEL_CODE_8888),
    Tiled<Alpha, To4444>(TEXEL_CODE_4444),
    Tiled<Byte, To8>(TEXEL_CODE_I8),
    Tiled<Byte, To8>(TEXEL_CODE_PALETTE_4444),
};

// A texture of no particular depth need be no deeper than a dithered 16-bit frame buffer.
bool PrefersShortTexels(const GLContext& ctx) {
    // Reads the dither state of the moment, so the same request can get another format after
    // dithering is switched.
    return ctx.visual.colorBits == 16 && ctx.visual.channelBits[0] == 5 &&
           (ctx.state.enables & ENABLE_DITHER);
}

TexelFormatRow ChooseRgbRow(const GLContext& ctx, GLenum requestedFormat) {
    switch (requestedFormat) {
        // A bare component count, the older way to ask for GL_RGB, is treated alike.
        case 3:
        case GL_RGB: return PrefersShortTexels(ctx) ? ROW_RGB_1555 : ROW_RGB_8888;
        case GL_R3_G3_B2:
        case GL_RGB5: return ROW_RGB_4444;
        case GL_RGB4:
        case GL_RGB8: return ROW_RGB_1555;
        default: return IsQztcFormat(requestedFormat) ? ROW_QZTC : ROW_RGB_8888;
    }
}

TexelFormatRow ChooseRgbaRow(const GLContext& ctx, GLenum requestedFormat) {
    switch (requestedFormat) {
        case 4:
        case GL_RGBA: return PrefersShortTexels(ctx) ? ROW_RGBA_4444 : ROW_RGBA_8888;
        case GL_RGBA2:
        case GL_RGBA4: return ROW_RGBA_4444;
        case GL_RGB5_A1: return ROW_RGBA_1555;
        default: return ROW_RGBA_8888;
    }
}

struct PaletteFormat {
    GLenum baseFormat;
    uint32_t code;
    uint16_t (*convertEntry)(const uint8_t*);
};

// Formats without alpha use 1555, where one bit is enough for full alpha and colours get five;
// those with alpha use 4444. A luminance of 0x80 becomes 0xC210.
constexpr PaletteFormat PALETTE_FORMATS[] = {
    {GL_ALPHA, TEXEL_CODE_PALETTE_4444, ConvertTexel<Alpha, To4444>},
    {GL_LUMINANCE, TEXEL_CODE_PALETTE_1555, ConvertTexel<Luminance, To1555>},
    {GL_LUMINANCE_ALPHA, TEXEL_CODE_PALETTE_4444, ConvertTexel<LuminanceAlpha, To4444>},
    {GL_INTENSITY, TEXEL_CODE_PALETTE_4444, ConvertTexel<Byte, To4444>},
    {GL_RGB, TEXEL_CODE_PALETTE_1555, ConvertTexel<Rgb, To1555>},
    {GL_RGBA, TEXEL_CODE_PALETTE_4444, ConvertTexel<Rgba, To4444>},
};

}  // namespace

const TexelFormat* ChooseChipTextureFormat(const GLContext& ctx,
                                           const TextureStorageFormat& storage,
                                           GLenum requestedFormat) {
    switch (storage.layout) {
        case TexelLayout::A8: return &TexelFormatTable[ROW_A8];
        case TexelLayout::L8: return &TexelFormatTable[ROW_L8];
        case TexelLayout::I8: return &TexelFormatTable[ROW_I8];
        case TexelLayout::INDEX8: return &TexelFormatTable[ROW_INDEX8];
        case TexelLayout::RGB8: return &TexelFormatTable[ChooseRgbRow(ctx, requestedFormat)];
        case TexelLayout::RGBA8: return &TexelFormatTable[ChooseRgbaRow(ctx, requestedFormat)];
        case TexelLayout::LA8:
            return &TexelFormatTable[requestedFormat == GL_LUMINANCE4_ALPHA4 ? ROW_L4A4
                                                                             : ROW_LA_8888];
        // With no chip format, LayoutTextureLevel makes no tiled copy and returns false.
        default: return nullptr;
    }
}

void ChooseTexelConverter(ColorTable& table) {
    for (const PaletteFormat& format : PALETTE_FORMATS) {
        // A base format that is not listed leaves the table's code and converter as they were.
        if (format.baseFormat != table.baseFormat) continue;
        table.chipFormatCode = format.code;
        table.convertEntry = format.convertEntry;
    }
}

void StoreCompressedBlocks(TextureLevel& level, const void* blocks) {
    const TiledLayout layout = LayoutOf(level);
    const unsigned across = QztcBlocksAcross(level.width);
    const unsigned down = QztcBlocksAcross(level.height);
    for (unsigned y = 0; y < layout.StoredHeight(); y += QZTC_BLOCK_SIDE) {
        for (unsigned x = 0; x < layout.StoredWidth(); x += QZTC_BLOCK_SIDE) {
            const unsigned index =
                y / QZTC_BLOCK_SIDE % down * across + x / QZTC_BLOCK_SIDE % across;
            QztcBlock block;
            // Copied bytewise, as `blocks` comes without a type and so without a promise of
            // alignment.
            std::memcpy(&block, static_cast<const uint8_t*>(blocks) + index * sizeof block,
                        sizeof block);
            if (layout.IsSmall()) block = ConvertTexelCompressedLevel(block);
            std::memcpy(level.tiled + layout.RowOffset(y) + layout.ColumnOffset(x), &block,
                        sizeof block);
        }
    }
}

void SetChipFormat(GLContext& ctx, TextureLevel& level, const TexelFormat* format) {
    // Setting the same format again keeps the tiled copy; a different one frees it, because its
    // texels are laid out for the old format.
    if (format == level.chipFormat) return;
    Free(ctx, level.tiled);
    level.chipFormat = format;
    level.chipFormatCode = format ? format->code : 0;
}

bool LayoutTextureLevel(GLContext& ctx, TextureLevel& level, const void* blocks) {
    // An existing copy is left as it is, even when `blocks` are given, so a caller who wants it
    // remade has to free it first.
    if (level.tiled || !level.chipFormat) return level.tiled;
    level.tiled = Allocate<uint8_t>(ctx, LayoutOf(level).Size());
    if (!level.tiled) return false;
    if (blocks)
        StoreCompressedBlocks(level, blocks);
    else if (!level.chipFormat->storeImage(ctx, level))
        Free(ctx, level.tiled);
    // Read after a possible Free, which has to leave the pointer null for a failed store to be
    // reported as false.
    return level.tiled;
}

}  // namespace kestrel
