// The chip back end's part of a context.
#pragma once

#include <cstdint>

#include "chip/registers.h"
#include "core/buffers.h"

namespace kestrel {

struct DriverSharedArea;
struct DriverWindowArea;
struct HardwareLock;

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
    CHIP_DIRTY_DEPTH_SURFACE = 1 << 14,
    CHIP_DIRTY_SURFACES = 1 << 15,
    CHIP_DIRTY_SCISSOR_MIN = 1 << 16,  // with the alpha reference
    CHIP_DIRTY_SCISSOR_MAX = 1 << 17,  // with dither and the alpha test
    CHIP_DIRTY_SCISSOR = CHIP_DIRTY_SCISSOR_MIN | CHIP_DIRTY_SCISSOR_MAX,
    CHIP_DIRTY_ENV_COLOR = 1 << 20,
    CHIP_DIRTY_ALL = (CHIP_DIRTY_ENV_COLOR << 1) - 1,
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

// The chip's registers are never read back; this is what they hold once the dirty groups are sent.
struct ChipRegisterShadow {
    uint32_t dirty;
    uint32_t words[reg::SHADOW_END - reg::DRAW_CONTROL];
    bool paletted;  // the chip also holds a palette, which is lost with its registers

    static constexpr uint32_t GroupOf(unsigned index) {
        if (index < reg::FOG_TABLE) return CHIP_DIRTY_DRAW_CONTROL << (index - reg::DRAW_CONTROL);
        if (index < reg::FOG_CONTROL) return CHIP_DIRTY_FOG_TABLE;
        return CHIP_DIRTY_FOG << (index - reg::FOG_CONTROL);
    }

    uint32_t Get(reg::Field field) const {
        return field.valueIn(words[field.index - reg::DRAW_CONTROL]);
    }

    // Marks the register's group when its value changes.
    void Set(reg::Field field, uint32_t value) {
        uint32_t& word = words[field.index - reg::DRAW_CONTROL];
        const uint32_t updated = field.with(word, value);
        if (updated != word) dirty |= GroupOf(field.index);
        word = updated;
    }
};

struct CommandBuffer {
    uint32_t bufferId;
    uint32_t freeToken;
    uint32_t sizeBytes;
    bool lent;  // false while the display driver has none to give, and words go nowhere
    uint32_t* start;
    uint32_t* limit;
    uint32_t* writePointer;

    // What the words of this buffer expect the chip to hold, and whether it may not.
    ChipRegisterShadow stateAtStart;
    bool stateInDoubt;

    // The open vertex-run packet. `writePointer` stays at its header until it is closed.
    uint32_t* packetHeader;
    uint32_t* primitiveWritePointer;
    uint32_t* primitiveLimit;
    uint32_t* packetLimit;  // the nearer of `primitiveLimit` and the end of the packet's vertices
    const uint32_t* runStart;  // the run's first vertex, which may be in an earlier packet
    uint32_t wordsPerVertex;
    uint32_t packetVertexCount;
    StripMode stripMode;

    // While active, packets are recorded at `replayStart` and sent once for each clip rectangle.
    bool replayActive;
    uint32_t* replayStart;
    uint8_t* replayBlock;
};

// All that the fog table depends on.
struct FogTableInputs {
    uint32_t mode;
    float density, start, end;
    float depthScale, depthCenter;
    float projection[16];
};

// Where the chip finds a tiled buffer.
struct TiledSurface {
    uint32_t offset;  // in the aperture
    uint32_t pitchInTiles;
};

// What a ContextBuffer held before it was pointed at a linear window.
struct SavedAddress {
    uint8_t* base;
    int pitch, pitchInPixels;
};

struct ChipState {
    CommandBuffer commandBuffer;
    ChipRegisterShadow shadow;
    FogTableInputs fogTableInputs;
    bool fogTableFits;

    DriverSharedArea* driverSharedArea;  // null while the context has no use of the channel
    DriverWindowArea* driverWindowArea;
    HardwareLock* hardwareLock;
    int32_t processId;
    uint32_t registrationId;
    uint32_t driverHandle;

    uint32_t chipOptions;
    bool chipPathEnabled;
    bool chipPathLatched;
    bool softwareFallback;
    uint32_t fallbackReasons;  // kept apart, since a validation may run only some of the picks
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
    ContextBuffer* drawContextBuffer;  // null while drawing into both

    // The locks in hand.
    int lockBitHolds;            // the lock word is ours while this is not 0
    int hardwareLockDepth;       // of the drawing lock; 0 under a full lock
    int lockNesting;             // of the buffer locks of either kind
    uint32_t heldBuffers;        // those that may be drawn or read
    uint32_t lockedDrawBuffers;  // those that unlockDrawBuffers must unlock
    int surfaceLockDepth;
    uint32_t mappedBuffers;
    SavedAddress savedAddresses[3];  // front, back, depth

    TiledSurface backSurface, depthSurface;
    int chipOriginX, chipOriginY;  // the chip's coordinates of the draw buffer's pixel (0, 0)
    // What the surface registers were worked out from: the window's place, and DrawableCore's
    // serial.
    int setupScreenX, setupScreenY;
    uint32_t setupSurfaceSerial;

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
