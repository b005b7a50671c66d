// The chip's texel and palette formats, and the procedures that write a level's tiled copy in them.
#pragma once

#include "chip/texture_tiling.h"
#include "pixel/texture_object.h"

namespace kestrel {

// The format field of the texture descriptor register.
enum : uint32_t {
    TEXEL_CODE_QZTC = 0,
    TEXEL_CODE_PALETTE_1555 = 2,
    TEXEL_CODE_8888 = 3,
    TEXEL_CODE_1555 = 4,
    TEXEL_CODE_4444 = 5,
    TEXEL_CODE_PALETTE_4444 = 7,
    TEXEL_CODE_L8 = 12,
    TEXEL_CODE_L4A4 = 13,
    TEXEL_CODE_I8 = 14,
    TEXEL_CODE_A8 = 15,
};

inline constexpr int CHIP_PALETTE_ENTRIES = 256;

// A row of the TexelFormatTable. Its procedures read a level's software texels and write the tiled
// ones, which are there already.
struct TexelFormat {
    unsigned bitsPerTexel;
    uint32_t code;                                  // for indices, the palette's counts instead
    bool (*storeImage)(GLContext&, TextureLevel&);  // false when it lacks memory
    void (*storeSubImage)(TextureLevel&, const Box&);
};

// Null when the chip has no format for the storage.
const TexelFormat* ChooseChipTextureFormat(const GLContext& ctx,
                                           const TextureStorageFormat& storage,
                                           GLenum requestedFormat);

inline TiledLayout LayoutOf(const TextureLevel& level) {
    return {unsigned(level.width), unsigned(level.height), level.chipFormat->bitsPerTexel};
}

// Fills the tiled copy of a qztc level from its blocks, which need not be aligned.
void StoreCompressedBlocks(TextureLevel& level, const void* blocks);

// The tiled copy of a level that another context may hold is made, written and dropped under the
// TextureTableLock: an upload gives each level of a chain the chip format of level 0.

// Gives a level another chip format, or none, and drops the tiled copy if it was in another.
void SetChipFormat(GLContext& ctx, TextureLevel& level, const TexelFormat* format);

// Makes the tiled copy unless it is there: from qztc blocks if they are given, else from the
// software texels. False without a chip format or without memory.
bool LayoutTextureLevel(GLContext& ctx, TextureLevel& level, const void* blocks = nullptr);

}  // namespace kestrel
