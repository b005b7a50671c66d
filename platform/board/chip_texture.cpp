// Texel addressing, texel formats, filters and combine modes of the simulated chip.
#include "board/chip_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace machine::chip {
namespace {

// Turns texture coordinates into colours and merges them with the fragment's. The constructor
// reads the registers, checks them, lays the mipmap levels over video memory and loads the palette
// if that is due; afterwards the object only reads. Sample picks one or two levels, SampleLevel
// one or four texels in each, and Fetch finds a texel through TexelNumber and decodes it. Combine
// then applies the operations chosen at construction. Levels hold plain pointers into the bus's
// memory, which must stay valid as long as the unit is used.
enum Format : unsigned {
    QZTC = 0,
    PALETTE_1555 = 2,
    ARGB_8888 = 3,
    ARGB_1555 = 4,
    ARGB_4444 = 5,
    PALETTE_4444 = 7,
    LUMINANCE_8 = 12,
    LUMINANCE_ALPHA_44 = 13,
    INTENSITY_8 = 14,
    ALPHA_8 = 15,
};

constexpr unsigned WRAP_CLAMP = 1;
constexpr uint32_t NON_LOCAL = 3;  // the low bits of an address register
constexpr int BLOCK = 4;           // side of a small level and of a qztc block
constexpr int BAND_ROWS = 8;       // a tile is made of bands, a band of columns BLOCK wide
constexpr unsigned MAX_TILE_WIDTH = 64;
constexpr int SUBTEXEL_BITS = 8;
constexpr int SUBTEXELS = 1 << SUBTEXEL_BITS;

// Formats not listed are rejected here, so the later switches over format and texel size can give
// their default case to a known format.
unsigned BitsPerTexel(unsigned format, const Command& command) {
    switch (format) {
        case QZTC: return 4;
        case PALETTE_1555:
        case PALETTE_4444:
        case LUMINANCE_8:
        case LUMINANCE_ALPHA_44:
        case INTENSITY_8:
        case ALPHA_8: return 8;
        case ARGB_1555:
        case ARGB_4444: return 16;
        case ARGB_8888: return 32;
        default: command.Reject("unknown texel format");
    }
}

std::span<const uint8_t> MemoryAt(ChipBus& bus, uint32_t address) {
    // Both low bits must be set to select non-local memory, and they are then removed from the
    // address.
    if ((address & NON_LOCAL) == NON_LOCAL) return bus.NonLocalMemory(address & ~NON_LOCAL);
    return bus.LocalMemory(address);
}

template <class Word>
Word Load(const uint8_t* bytes, unsigned index) {
    // Copying works at any alignment. `index` counts words, not bytes.
    Word word;
    std::memcpy(&word, bytes + index * sizeof word, sizeof word);
    return word;
}

// Makes a byte of a channel of five or six bits by repeating its high bits.
uint32_t RepeatBits(uint32_t word, unsigned shift, unsigned bits) {
    // Five bits 10110, or 22, become 176 | 5 = 181. `bits` must be from 4 to 8, or a shift would
    // be negative.
    const uint32_t value = word >> shift & ((1u << bits) - 1);
    return value << (8 - bits) | value >> (2 * bits - 8);
}

Color FromArgb1555(uint32_t word) {
    const auto channel = [word](unsigned shift) { return Widen(RepeatBits(word, shift, 5), 0, 8); };
    return {channel(0), channel(5), channel(10), Widen(word, 15, 1)};
}

Color FromArgb4444(uint32_t word) {
    return {Widen(word, 0, 4), Widen(word, 4, 4), Widen(word, 8, 4), Widen(word, 12, 4)};
}

Color Grey(uint32_t value, uint32_t alpha) { return {value, value, value, alpha}; }

Color DecodeQztc(const uint8_t* block, unsigned column, unsigned row) {
    struct Layout {
        unsigned shift, bits;
    };
    static constexpr Layout CHANNELS[] = {{0, 5}, {5, 6}, {11, 5}};
    // A block is eight bytes: two 5-6-5 colours, then two bits per texel, with the first row in
    // the lowest bits.
    const uint32_t first = Load<uint16_t>(block, 0);
    const uint32_t second = Load<uint16_t>(block, 1);
    const unsigned index = Load<uint32_t>(block, 1) >> 2 * (BLOCK * row + column) & 3;

    Color color = Grey(0, FULL);
    for (int channel : {BLUE, GREEN, RED}) {
        const auto [shift, bits] = CHANNELS[channel];
        const uint32_t a = RepeatBits(first, shift, bits), b = RepeatBits(second, shift, bits);
        // The order of the two stored colours chooses the table. For channel values 255 and 0 the
        // four-colour table holds 255, 0, 170, 85 and the other one 255, 0, 127, 0. The comparison
        // is of the whole words, so all channels of a texel use the same table.
        const uint32_t fourColors[] = {a, b, (2 * a + b + 1) / 3, (a + 2 * b + 1) / 3};
        const uint32_t threeColors[] = {a, b, (a + b) / 2, 0};
        color[channel] = (first > second ? fourColors : threeColors)[index]
                         << CHANNEL_FRACTION_BITS;
    }
    return color;
}

// A texture coordinate in fixed-point texels. Repeating ones are reduced to the stored size, so
// that a level smaller than that is read through its replicas.
int ToSubtexels(float coordinate, int size, int storedSize, bool clamp) {
    constexpr float LIMIT = 0x1p62f;
    float scaled = coordinate * float(size * SUBTEXELS);
    // The negated test also catches NaN, which becomes 0 as large negative values do. Without it
    // the conversion to an integer could be undefined.
    if (!(std::fabs(scaled) < LIMIT)) scaled = scaled > 0 ? LIMIT : 0;
    int64_t position = std::fabs(scaled) < 0x1p30f ? int32_t(scaled) : int64_t(scaled);
    // Conversion truncates towards zero, so a negative value with a fraction is lowered by one to
    // get its floor.
    if (scaled < 0 && float(position) != scaled) --position;
    // The upper limit is one past the last texel. SampleLevel deals with that case.
    if (clamp) return int(std::clamp<int64_t>(position, 0, size * SUBTEXELS));
    // The mask is a modulo that also works for negative positions, provided the stored size is a
    // power of two. For size 8, coordinate -0.25 is -512 subtexels and becomes 1536, which is
    // texel 6.
    return int(position & (storedSize * SUBTEXELS - 1));
}

}  // namespace

// The texel size follows from the format, and the tile's shape from the texel size, so these
// members must stay declared in that order.
TextureUnit::TextureUnit(const Registers& registers, Palette& palette, ChipBus& bus,
                         const Command& command)
    : palette_(palette),
      format_(registers[TEXEL_FORMAT]),
      bits_(BitsPerTexel(format_, command)),
      tileWidth_(std::min(TILE_ROW_BYTES * 8 / bits_, MAX_TILE_WIDTH)),
      tileHeight_(TILE_BYTES * 8 / bits_ / tileWidth_),
      clampS_(registers[WRAP_S] == WRAP_CLAMP),
      clampT_(registers[WRAP_T] == WRAP_CLAMP),
      filterTexels_(registers[FILTER_TEXELS]),
      filterLevels_(registers[FILTER_LEVELS]),
      environment_(FromArgb(registers[ENVIRONMENT_COLOR])) {
    if (registers[WRAP_S] > WRAP_CLAMP || registers[WRAP_T] > WRAP_CLAMP)
        command.Reject("unknown wrap mode");
    ChooseCombine(registers, command);
    PlaceLevels(registers, bus, command);

    // A pending load waits until a texture with a palette format is set up; other formats leave
    // the flag set. The flag is cleared only after the copy, so later textures reuse the entries.
    if (palette.loadPending && (format_ == PALETTE_1555 || format_ == PALETTE_4444)) {
        const auto memory = MemoryAt(bus, registers[PALETTE_ADDRESS]);
        if (memory.size() < sizeof palette.entries)
            command.Reject("the palette lies outside video memory");
        std::memcpy(palette.entries.data(), memory.data(), sizeof palette.entries);
        palette.loadPending = false;
    }
}

void TextureUnit::ChooseCombine(const Registers& registers, const Command& command) {
    using enum Operation;
    struct Mode {
        uint32_t first, second;  // `second` is 0 where the second stage is off
        Operation color, alpha;
    };
    static constexpr Mode MODES[] = {
        {0x850405, 0, FRAGMENT, FRAGMENT},     {0x110011, 0, MODULATE, MODULATE},
        {0x900405, 0, FRAGMENT, TEXEL},        {0x850410, 0, TEXEL, FRAGMENT},
        {0x840410, 0, TEXEL, TEXEL},           {0x852A04, 0, DECAL, FRAGMENT},
        {0x850004, 0x850E02, BLEND, FRAGMENT}, {0x850004, 0x110E02, BLEND, MODULATE},
        {0x040004, 0x1C20E02, BLEND, BLEND},
    };
    // A disabled second stage counts as 0, so whatever its register still holds cannot spoil the
    // match.
    const uint32_t second = registers[SECOND_COMBINE_ON] ? registers[SECOND_COMBINE] : 0;
    for (const Mode& mode : MODES) {
        if (mode.first != registers[FIRST_COMBINE] || mode.second != second) continue;
        colorOperation_ = mode.color;
        alphaOperation_ = mode.alpha;
        return;
    }
    command.Reject("unknown combine mode");
}

void TextureUnit::PlaceLevels(const Registers& registers, ChipBus& bus, const Command& command) {
    const unsigned lastLevel = std::max(registers[WIDTH_LOG2], registers[HEIGHT_LOG2]);
    // This has to come before the loop, which would otherwise write past the end of `levels_`.
    if (lastLevel >= MAX_LEVELS) command.Reject("the texture is too large");
    // The chain goes on until both sides are 1: an 8 x 2 texture has the levels 8 x 2, 4 x 1, 2 x
    // 1 and 1 x 1.
    levelCount_ = registers[MIPMAPPED] ? lastLevel + 1 : 1;

    const auto memory = MemoryAt(bus, registers[TEXTURE_ADDRESS]);
    size_t offset = 0;
    for (unsigned i = 0; i < levelCount_; ++i) {
        Level& level = levels_[i];
        level.width = std::max(1 << registers[WIDTH_LOG2] >> i, 1);
        level.height = std::max(1 << registers[HEIGHT_LOG2] >> i, 1);
        level.small = level.width <= BLOCK && level.height <= BLOCK;
        // An 8 x 2 level is stored as 8 x 8 and a 2 x 1 level as 4 x 4. All sizes are powers of
        // two, which the masks in ToSubtexels and Fetch need.
        level.storedWidth = std::max(level.width, level.small ? BLOCK : BAND_ROWS);
        level.storedHeight = std::max(level.height, level.small ? BLOCK : BAND_ROWS);

        const unsigned size = LevelBytes(level);
        if (offset + size > memory.size()) command.Reject("the texture lies outside video memory");
        level.bytes = memory.data() + offset;
        // A small level takes up twice its size. With 8-bit texels, an 8 x 8 texture has its
        // levels at bytes 0, 64, 96 and 128.
        offset += level.small ? 2 * size : size;
    }
}

// A level lower than a tile still takes whole tiles, except for the last of its row.
unsigned TextureUnit::LevelBytes(const Level& level) const {
    const unsigned width = level.storedWidth, height = level.storedHeight;
    // Levels that fill their tiles, or are no wider than one, have no gaps. Dividing first loses
    // nothing, since at least 16 texels are stored.
    if (height >= tileHeight_ || width <= tileWidth_) return width * height / 8 * bits_;
    return (width / tileWidth_ - 1) * TILE_BYTES + tileWidth_ * height / 8 * bits_;
}

// How many texels of memory lie before texel (x, y) of the level.
unsigned TextureUnit::TexelNumber(const Level& level, unsigned x, unsigned y) const {
    if (level.small) return y * BLOCK + x;

    const unsigned width = level.storedWidth;
    const unsigned bandWidth = std::min(width, tileWidth_);
    // Within a band, memory runs down a column four texels wide before it goes on to the next.
    // Texel (6, 3) is in column 1, so its number is (8 + 3) * 4 + 2 = 46.
    const unsigned column = x % bandWidth / BLOCK;
    const unsigned inBand = (column * BAND_ROWS + y % BAND_ROWS) * BLOCK + x % BLOCK;

    unsigned tile = 0;
    unsigned band = y / BAND_ROWS;  // a narrow level's bands simply follow one another
    if (width > tileWidth_) {
        const unsigned group = x / tileWidth_;
        // A level only one band high, with tiles of the full 64 texels, puts two neighbouring
        // groups into one tile: x = 64 is in band 1 of tile 0, and x = 128 in band 0 of tile 1.
        if (tileWidth_ == MAX_TILE_WIDTH && level.storedHeight == BAND_ROWS) {
            tile = group / 2;
            band = group % 2;
        } else {
            // Otherwise tiles follow one another from left to right and then downward, and the
            // band is counted within its tile.
            tile = y / tileHeight_ * (width / tileWidth_) + group;
            band = y % tileHeight_ / BAND_ROWS;
        }
    }
    return tile * tileWidth_ * tileHeight_ + band * bandWidth * BAND_ROWS + inBand;
}

Color TextureUnit::Decode(uint32_t texel) const {
    // Palette formats have 8-bit texels, so an index cannot exceed the 256 entries. ALPHA_8 gives
    // white, which leaves the fragment's colour alone when modulated.
    switch (format_) {
        case PALETTE_1555: return FromArgb1555(palette_.entries[texel]);
        case PALETTE_4444: return FromArgb4444(palette_.entries[texel]);
        case ARGB_1555: return FromArgb1555(texel);
        case ARGB_4444: return FromArgb4444(texel);
        case LUMINANCE_8: return Grey(Widen(texel, 0, 8), FULL);
        case LUMINANCE_ALPHA_44: return Grey(Widen(texel, 0, 4), Widen(texel, 4, 4));
        case INTENSITY_8: return Grey(Widen(texel, 0, 8), Widen(texel, 0, 8));
        case ALPHA_8: return Grey(FULL, Widen(texel, 0, 8));
        default: return FromArgb(texel);
    }
}

// Beyond a clamped edge lies a texel of zeros. It is not looked up in the palette, and is opaque
// in the formats that always are.
Color TextureUnit::Border() const {
    if (format_ == QZTC || format_ == PALETTE_1555) return Grey(0, FULL);
    return format_ == PALETTE_4444 ? Grey(0, 0) : Decode(0);
}

Color TextureUnit::Fetch(const Level& level, int x, int y) const {
    // Filtering asks for neighbours at -1 or one past the end. On a clamped axis these are border;
    // on a repeating one the masks below wrap them round.
    if ((clampS_ && (x < 0 || x >= level.width)) || (clampT_ && (y < 0 || y >= level.height)))
        return Border();

    // A qztc block cannot repeat within itself.
    const auto period = [this](int size, int storedSize) {
        // A block for a level 2 texels wide is therefore masked with 2, not with the stored 4.
        return format_ == QZTC && size < BLOCK ? size : storedSize;
    };
    x &= period(level.width, level.storedWidth) - 1;
    y &= period(level.height, level.storedHeight) - 1;

    const unsigned number = TexelNumber(level, x, y);
    switch (bits_) {
        case 8: return Decode(level.bytes[number]);
        case 16: return Decode(Load<uint16_t>(level.bytes, number));
        case 32: return Decode(Load<uint32_t>(level.bytes, number));
        default: {
            constexpr unsigned BLOCK_BYTES = 8;
            // Sixteen texels share eight bytes, and TexelNumber keeps each 4 x 4 block together.
            // Texel (5, 6) of a larger level has number 57, so it is in block 3 at column 1, row
            // 2. Small levels hold their rows in reverse, so y = 0 reads row 3.
            const unsigned row = level.small ? BLOCK - 1 - y : y % BLOCK;
            return DecodeQztc(level.bytes + number / (BLOCK * BLOCK) * BLOCK_BYTES, x % BLOCK, row);
        }
    }
}

Color TextureUnit::SampleLevel(const Level& level, float s, float t) const {
    int u = ToSubtexels(s, level.width, level.storedWidth, clampS_);
    int v = ToSubtexels(t, level.height, level.storedHeight, clampT_);
    if (!filterTexels_) {
        const int x = u >> SUBTEXEL_BITS, y = v >> SUBTEXEL_BITS;
        // A clamped coordinate of 1.0 lands one past the last texel and would fetch the border
        // without this.
        return Fetch(level, clampS_ ? std::min(x, level.width - 1) : x,
                     clampT_ ? std::min(y, level.height - 1) : y);
    }

    // Texel centres lie half a texel in, so the shift makes the whole part name the left or upper
    // neighbour. With width 8, s = 0.25 is 512 subtexels, then 384: halfway between texels 1 and
    // 2. At a clamped 0 the result is texel -1, and half the weight goes to the border.
    u -= SUBTEXELS / 2;
    v -= SUBTEXELS / 2;
    const int x = u >> SUBTEXEL_BITS, y = v >> SUBTEXEL_BITS;
    const uint32_t across = (u & (SUBTEXELS - 1)) * (FULL / SUBTEXELS);
    const uint32_t down = (v & (SUBTEXELS - 1)) * (FULL / SUBTEXELS);
    return Mix(Mix(Fetch(level, x, y), Fetch(level, x + 1, y), across),
               Mix(Fetch(level, x, y + 1), Fetch(level, x + 1, y + 1), across), down);
}

Color TextureUnit::Sample(float s, float t, float levelOfDetail) const {
    // Written as a negation so that NaN also takes level 0.
    if (!(levelOfDetail > 0)) return SampleLevel(levels_[0], s, t);
    const unsigned last = levelCount_ - 1;
    // Also covers a texture with one level, and ensures below that level `finer + 1` exists.
    if (levelOfDetail >= float(last)) return SampleLevel(levels_[last], s, t);

    const unsigned finer = unsigned(levelOfDetail);
    const uint32_t weight = uint32_t((levelOfDetail - float(finer)) * FULL);
    // Takes the nearer level: 1.5 still reads level 1, while 1.6 reads level 2.
    if (!filterLevels_) return SampleLevel(levels_[finer + (weight > FULL / 2)], s, t);
    return Mix(SampleLevel(levels_[finer], s, t), SampleLevel(levels_[finer + 1], s, t), weight);
}

Color TextureUnit::Combine(const Color& fragment, const Color& texel) const {
    Color result = fragment;
    for (int c : {BLUE, GREEN, RED, ALPHA}) {
        // Colour and alpha have separate operations. DECAL weights by the texel's alpha, while
        // BLEND uses each texel channel as the weight between fragment and environment colour.
        switch (c == ALPHA ? alphaOperation_ : colorOperation_) {
            case Operation::FRAGMENT: break;
            case Operation::TEXEL: result[c] = texel[c]; break;
            case Operation::MODULATE: result[c] = Multiply(fragment[c], texel[c]); break;
            case Operation::DECAL: result[c] = Mix(fragment[c], texel[c], texel[ALPHA]); break;
            case Operation::BLEND: result[c] = Mix(fragment[c], environment_[c], texel[c]); break;
        }
    }
    return result;
}

}  // namespace machine::chip
