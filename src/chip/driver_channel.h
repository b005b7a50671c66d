// The escapes through which the driver talks to the display driver, and the memory that they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "core/context.h"

namespace kestrel {

enum class Escape : uint32_t {
    OPEN_CHANNEL = 100,
    CLOSE_CHANNEL = 101,
    REGISTER_CONTEXT = 102,
    ALLOCATE_BUFFER = 103,
    FREE_BUFFER = 104,
    SUBMIT_BUFFER = 105,
    WAIT_IDLE = 106,
    UNREGISTER_CONTEXT = 107,
    QUERY_FRAME_BUFFER = 109,
    QUERY_WINDOW_AREA = 110,
    ACQUIRE_HANDLE = 111,
    RELEASE_HANDLE = 112,
    QUERY_VIDEO_MEMORY = 113,
};

// Any positive answer means done, except to the two escapes that lend command buffers.
enum : int { ANSWER_DONE = 1, ANSWER_BUSY = 2, ANSWER_NEW_BUFFER = 3 };

// The chip addresses the aperture. Above it lie the linear windows, in which the CPU sees tiled
// surfaces row by row; the first shows the primary surface, at the frame-buffer base.
inline constexpr uint32_t APERTURE_BYTES = 0x2000000;
inline constexpr int LINEAR_WINDOW_SHIFT = 24;
enum LinearWindow : unsigned { WINDOW_COLOR = 1, WINDOW_DEPTH = 3, WINDOW_COUNT };

// What one linear window shows.
struct SurfaceTableEntry {
    static constexpr uint32_t ADDRESS_UNIT = 32;

    uint32_t address : 20;
    uint32_t pitchInTiles : 6;
    uint32_t reserved : 4;
    uint32_t wide : 1;  // 32 bits a pixel
    uint32_t mapped : 1;
};

struct DriverSharedArea {
    uint8_t reserved[0x48C40];
    volatile uint32_t surfaceTable[WINDOW_COUNT];
};

// How a context tells the display driver what a swap is to present.
struct DriverWindowArea {
    uint32_t tiled;
    uint32_t pitch;
    uint32_t backBuffer;  // its offset in the aperture if tiled, else its address; 0 for none
    int32_t originX, originY;
    uint32_t swapHintCount;
    Box swapHintBounds;
    uint32_t bufferRegionBytes;
};
static_assert(offsetof(DriverWindowArea, bufferRegionBytes) == 0x28);

inline uint32_t AddressWord(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

template <class T>
T* WordAddress(uint32_t word) {
    return reinterpret_cast<T*>(word);
}

// Sends on the DC of the context's handle, and returns the display driver's answer.
int SendEscape(GLContext& ctx, Escape subCode, std::initializer_list<uint32_t> arguments = {},
               std::span<uint32_t> output = {});

// For giving something back: the handle's DC may be gone by then, so the screen's is tried too.
bool SendReleaseEscape(GLContext& ctx, Escape subCode, std::initializer_list<uint32_t> arguments);

void CloseDriverChannel(GLContext& ctx);
bool RegisterContextWithDriver(GLContext& ctx);
void UnregisterContextWithDriver(GLContext& ctx);
bool AcquireDriverHandle(GLContext& ctx);
bool ReleaseDriverHandle(GLContext& ctx);

}  // namespace kestrel
