// What the simulated chip can reach: video memory, by the addresses in its registers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace machine {

// Colour and depth surfaces are addressed in tiles of 128 bytes by 16 rows.
inline constexpr unsigned TILE_ROW_BYTES = 128;
inline constexpr unsigned TILE_ROWS = 16;
inline constexpr unsigned TILE_BYTES = TILE_ROW_BYTES * TILE_ROWS;

// The part of a colour or depth surface that lies right of and below one of its tiles.
struct Plane {
    uint8_t* pixels;  // the tile's top left pixel
    int pitch;        // bytes from one row of `pixels` to the next
    int width;
    int height;
};

class ChipBus {
public:
    // Empty unless `offset` is a tile of a live surface with this pitch and pixel size.
    virtual std::optional<Plane> RenderTarget(uint32_t offset, unsigned pitchInTiles,
                                              unsigned bytesPerPixel) = 0;

    // The bytes from an address to the end of the live surface that holds it; empty if none does.
    virtual std::span<const uint8_t> LocalMemory(uint32_t offset) = 0;
    virtual std::span<const uint8_t> NonLocalMemory(uint32_t address) = 0;

protected:
    ~ChipBus() = default;
};

}  // namespace machine
