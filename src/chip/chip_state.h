// The chip back end's part of a context.
#pragma once

#include <cstdint>

#include "core/buffers.h"

namespace kestrel {

// ChipRegisterShadow::dirty: the register groups to send before the next primitive.
enum : uint32_t {
    CHIP_DIRTY_DRAW_CONTROL = 1 << 0,  // blending, shading, depth writes
    CHIP_DIRTY_PALETTE = 1 << 1,
    CHIP_DIRTY_TEXTURE_CONTROL = 1 << 2,
    CHIP_DIRTY_TEXTURE_ADDRESS = 1 << 4,
    CHIP_DIRTY_COLOR_COMBINE = 1 << 6,
    CHIP_DIRTY_ALPHA_COMBINE = 1 << 7,
    CHIP_DIRTY_TEXTURE_DESCRIPTOR = 1 << 9,
    CHIP_DIRTY_TEXTURE = 0x3FE,  // the whole block
    CHIP_DIRTY_FOG_TABLE = 1 << 10,
    CHIP_DIRTY_FOG = 1 << 11,
    CHIP_DIRTY_STENCIL = 1 << 12,
    CHIP_DIRTY_DEPTH = 1 << 13,
    CHIP_DIRTY_SURFACES = 1 << 15,
    CHIP_DIRTY_SCISSOR_MIN = 1 << 16,  // with the alpha reference
    CHIP_DIRTY_SCISSOR_MAX = 1 << 17,  // with dither and the alpha test
    CHIP_DIRTY_SCISSOR = CHIP_DIRTY_SCISSOR_MIN | CHIP_DIRTY_SCISSOR_MAX,
    CHIP_DIRTY_ENV_COLOR = 1 << 20,
};

// GLContext::chipOptions: three switches from the registry, and the drawable's flags.
enum : uint32_t {
    OPTION_LOCAL_TEXTURES = 0x4,
    OPTION_PAGE_FLIP = 0x400000,
    OPTION_BUFFER_REGIONS = 0x800000,
    DEVICE_FULL_SCREEN = 0x1000000,
    DEVICE_SCREEN_SAVER = 0x2000000,
    DEVICE_UNFOCUSED = 0x4000000,
    DEVICE_UNSUPPORTED_MODE = 0x8000000,
};

// Whether the next triangle continues the open vertex run.
enum StripMode : uint32_t { STRIP_NONE, STRIP_CONTINUES, FAN_CONTINUES };

struct CommandBuffer {
    StripMode stripMode;
};

struct ChipRegisterShadow {
    uint32_t dirty;
};

struct ChipState {
    CommandBuffer commandBuffer;
    ChipRegisterShadow shadow;

    uint32_t chipOptions;
    bool chipPathEnabled;
    bool chipPathLatched;
    bool softwareFallback;
    bool bufferRegionsUnavailable;

    uint8_t* frameBufferBase;
    uint8_t* apertureBase;

    // BUFFER_ masks.
    uint32_t validatedBuffers;
    uint32_t tiledBuffers;
    uint32_t drawLockMask;
    uint32_t drawColorMask;
    uint32_t readColorMask;
    bool drawBothBuffers;

    // Kept by the guards of core/locks.h.
    int drawBufferLockCount;
    int bufferLockCount;

    // Drawable coordinates less this are the chip's, which has pixel centres at the integers: 0.5
    // less the drawable's origin in its surface. The same on every path, memory DCs included.
    struct {
        float x, y;
    } windowBias;
};

}  // namespace kestrel
