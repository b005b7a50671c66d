// The memory behind surfaces and the screen, and the chip's way to it.
//
// Textures lie in video memory as raw bytes. A colour or depth surface only reserves its range
// there: its pixels are kept in a file at the pitch of the linear windows, so that a window can map
// them.
//
// All of this needs the machine lock.
#pragma once

#include <memory>
#include <optional>

#include "board/aperture.h"
#include "board/chip_bus.h"
#include "common/guarded_memory.h"
#include "common/pixels.h"
#include "machine.h"

namespace machine {

inline constexpr unsigned MAX_PITCH_IN_TILES = 63;

enum class Pool { LOCAL, NON_LOCAL, SYSTEM };

struct Storage {
    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage();

    size_t RowBytes() const { return size_t(rows.pitch) * rows.height; }

    Pool pool = Pool::LOCAL;
    std::optional<LinearWindow> window;  // none for a surface that is reached by a plain pointer
    PixelRows rows{};                    // where the machine itself finds the pixels
    uint32_t offset = 0;                 // in video memory, if local
    uint32_t bytes = 0;                  // taken from the pool
    unsigned videoPitch = 0;
    int file = -1;
    std::optional<GuardedMemory> plainMemory;
};

// Null if the pool has no room, or the window cannot show a surface of this size.
std::unique_ptr<Storage> AllocateStorage(Pool pool, std::optional<LinearWindow> window, int width,
                                         int height, int bytesPerPixel);

// The surface that holds an offset of video memory, or null.
const Storage* LocalStorageAt(uint32_t offset);
// The bytes from an address to the end of the plain-pointer surface that holds it.
std::span<uint8_t> PlainSurfaceBytes(const void* address);

unsigned TotalVideoMemory();
bool HasNonLocalMemory();
ChipBus& Bus();

// The screen lies at offset 0. A new mode takes all of video memory away from its surfaces.
const Storage& Screen();
void SetScreenMode(DisplayMode mode);
ColorMasks ScreenMasks();

// Leaves rubbish in every local and non-local surface, and blanks the screen.
void SpoilVideoMemory();

}  // namespace machine
