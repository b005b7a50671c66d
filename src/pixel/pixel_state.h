// The pixel state that glPushAttrib does not save, and what the span pipeline derives from it.
#pragma once

#include <cstdint>

#include "core/vectors.h"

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
    Entry defaultEntry;  // the whole table until one is loaded, so that a reset cannot fail
};

inline constexpr int PIXEL_MAP_COUNT = 10;
inline constexpr int BYTE_VALUES = 256;

// What each value of an unsigned byte becomes, in buffer units. Indices are in `r`.
struct ByteLookup {
    bool valid;
    Color entries[BYTE_VALUES];
};

// What each value of a byte contributes to a 16-bit pixel, as its red, green or blue.
struct Pixel16Lookup {
    uint16_t fields[3][BYTE_VALUES];
};

struct Pixel16Lookups {
    bool valid;
    Pixel16Lookup truncating;
    Pixel16Lookup dithering[16];  // as the dither matrix is laid out
};

struct PixelLookups {
    // Whether the transfer differs from the identity.
    bool colorTransfer, indexTransfer, depthTransfer, stencilTransfer;
    Color defaultColor;  // for the channels that a format lacks; transferred, in buffer units
    double inverseChannelMax[4];

    ByteLookup plainBytes;  // without transfer
    // Built on first use.
    ByteLookup byteRgba, byteIndex, indexRgba;
    Pixel16Lookups pixel16;
    const Color* renderLookup;  // for the draw in hand
};

// The working memory of one operation at a time: one block, which grows with the widest row.
struct SpanBuffers {
    static constexpr int SPAN_COUNT = 3;

    int capacity;  // entries of each array
    Color* spans[SPAN_COUNT];
    int32_t* runs;
    int32_t* rowOrder;
};

struct PixelState {
    PixelMap pixelMaps[PIXEL_MAP_COUNT];  // from GL_PIXEL_MAP_I_TO_I on
    PixelStoreModes packModes, unpackModes;
    PixelLookups pixelLookups;
    SpanBuffers spanBuffers;

    float byteToUnit[BYTE_VALUES];  // i / 255; filled with the default state
};

}  // namespace kestrel
