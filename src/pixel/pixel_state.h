// The pixel state that glPushAttrib does not save, and what the span pipeline derives from it.
#pragma once

#include <cstdint>

namespace kestrel {

struct PixelStoreModes {
    bool swapBytes;
    bool lsbFirst;
    int32_t rowLength;
    int32_t skipRows;
    int32_t skipPixels;
    int32_t alignment;
};

// The first two maps hold integers, the others floats from 0 to 1.
struct PixelMap {
    union Entry {
        int32_t index;
        float color;
    };
    int32_t size;
    Entry* entries;
};

inline constexpr int PIXEL_MAP_COUNT = 10;

struct PixelPathState {
    PixelMap pixelMaps[PIXEL_MAP_COUNT];  // from GL_PIXEL_MAP_I_TO_I on
    PixelStoreModes packModes, unpackModes;

    float byteToUnit[256];  // i / 255; filled with the default state
};

}  // namespace kestrel
