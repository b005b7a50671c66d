// The descriptor of one pixel-rectangle operation, and the procedures that fill it in.
#pragma once

#include "core/context.h"

namespace kestrel {

// The storage layout of luminance-alpha textures: expands to (first, 0, 0, second).
inline constexpr GLenum FORMAT_TWO_COMPONENT = 1;

// One side of an operation, when it lies in memory.
struct ImageSide {
    GLenum format;
    GLenum type;
    uint8_t* base;
    PixelStoreModes modes;  // with the row length filled in

    // Derived by SetupSourceLayout and SetupDestLayout.
    uint8_t* row;
    int32_t rowStride;
    int bytesPerPixel;
    int components;
    int elementSize;
    bool direct;
    int startBit;
};

// Start from `SpanInfo info{}`.
struct SpanInfo {
    ImageSide source, dest;
    float zoomX = 1, zoomY = 1;
    int width, height;
    int readX, readY;
    bool clearAlpha;     // formats without alpha expand to alpha 0
    bool scaled = true;  // intermediate colours are in buffer units
    int dimensions;
};

int PixelComponentCount(GLenum format, GLenum type);
int PixelElementSize(GLenum type);

// The context's store modes into the source or the destination side; the width is already set.
void SetupUnpackModes(GLContext& ctx, SpanInfo& info, bool tight);
void SetupPackModes(GLContext& ctx, SpanInfo& info);

// From a side's format, type, base and modes. False, having recorded GL_OUT_OF_MEMORY, when the
// image could not lie in the address space.
bool SetupSourceLayout(SpanInfo& info);
bool SetupDestLayout(SpanInfo& info);

// Makes the source a rectangle of the read buffer.
void SetupCopyTexSpanInfo(GLContext& ctx, SpanInfo& info, int x, int y, int width, int height);

// Cuts the source rectangle to the drawable and adds what was cut to the destination's skips, so it
// comes before SetupDestLayout. False when nothing remains.
bool ClipReadRect(GLContext& ctx, SpanInfo& info);

}  // namespace kestrel
