// The chip's texture unit: finds texels in tiled video memory, filters and combines them.
#pragma once

#include <array>
#include <cstdint>

#include "board/chip_bus.h"
#include "board/chip_color.h"
#include "board/chip_registers.h"

namespace machine::chip {

// The on-chip palette keeps its entries until a load is asked for again.
struct Palette {
    std::array<uint16_t, 256> entries;
    bool loadPending;
};

class TextureUnit {
public:
    TextureUnit(const Registers& registers, Palette& palette, ChipBus& bus, const Command& command);

    bool Mipmapped() const { return levelCount_ > 1; }
    float Width() const { return float(levels_[0].width); }
    float Height() const { return float(levels_[0].height); }

    Color Sample(float s, float t, float levelOfDetail) const;
    Color Combine(const Color& fragment, const Color& texel) const;

private:
    static constexpr unsigned MAX_LEVELS = 12;

    enum class Operation { FRAGMENT, TEXEL, MODULATE, DECAL, BLEND };

    struct Level {
        const uint8_t* bytes;
        int width, height;
        int storedWidth, storedHeight;  // after replication
        bool small;                     // at most 4 x 4: one block of 16 texels
    };

    void ChooseCombine(const Registers& registers, const Command& command);
    void PlaceLevels(const Registers& registers, ChipBus& bus, const Command& command);
    unsigned LevelBytes(const Level& level) const;
    unsigned TexelNumber(const Level& level, unsigned x, unsigned y) const;
    Color Decode(uint32_t texel) const;
    Color Border() const;
    Color Fetch(const Level& level, int x, int y) const;
    Color SampleLevel(const Level& level, float s, float t) const;

    const Palette& palette_;
    unsigned format_;
    unsigned bits_;
    unsigned tileWidth_, tileHeight_;
    bool clampS_, clampT_;
    bool filterTexels_, filterLevels_;
    Operation colorOperation_, alphaOperation_;
    Color environment_;
    unsigned levelCount_;
    std::array<Level, MAX_LEVELS> levels_;
};

}  // namespace machine::chip
