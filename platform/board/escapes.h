// The display driver's side of its protocol with the GL driver: the escapes and the shared memory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace machine {

inline constexpr int KESTREL_ESCAPE = 0x1100;

// Word 0 of a request. Three zero words follow, then the arguments.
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
inline constexpr unsigned ESCAPE_HEADER_WORDS = 4;

enum EscapeAnswer { ANSWER_FAILED, ANSWER_DONE, ANSWER_BUSY, ANSWER_NEW_BUFFER };

struct HardwareLock {
    uint32_t bits;  // 0 when free
    int32_t owner;  // the process whose state is in the chip
};
inline constexpr int32_t OWNER_STATE_LOST = -2;

// Entry i of the surface table describes what linear window i shows.
struct SharedArea {
    uint8_t reserved[0x48C40];
    uint32_t surfaceTable[4];
};

// How a context tells the display driver what SwapBuffers is to present.
struct WindowArea {
    uint32_t tiled;
    uint32_t pitch;
    uint32_t backBuffer;  // an offset in video memory if tiled, else an address; 0 for none
    int32_t originX;
    int32_t originY;
    uint32_t swapHintCount;
    RECT swapHintBounds;
    uint32_t bufferRegionBytes;
};
static_assert(offsetof(WindowArea, bufferRegionBytes) == 0x28);

}  // namespace machine
