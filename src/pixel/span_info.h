// The descriptor of one pixel-rectangle operation, and the procedures that fill it in.
#pragma once

#include "core/context.h"

namespace kestrel {

// The storage layout of luminance-alpha textures: expands to (first, 0, 0, second).
inline constexpr GLenum FORMAT_TWO_COMPONENT = 1;

// The chip's 16-bit texels, as destination types; never accepted from a client.
enum : GLenum { TYPE_TEXEL_565, TYPE_TEXEL_X555, TYPE_TEXEL_1555, TYPE_TEXEL_4444 };

// The depth buffer's own levels, as the type of the depth spans between the frame buffer and a
// transfer; never accepted from a client.
inline constexpr GLenum TYPE_DEPTH_LEVELS = TYPE_TEXEL_4444 + 1;

inline constexpr int MAX_CHAIN_LENGTH = 13;

// One stage of a chain: converts the info's `width` pixels. Between stages, a component, index or
// depth is a float, and a whole colour is four.
using SpanProc = void (*)(GLContext&, const SpanInfo&, const void* in, void* out);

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

    uint8_t* rowAt(int y) const { return row + size_t(y) * rowStride; }
};

inline void SetImage(ImageSide& side, GLenum format, GLenum type, const void* pixels) {
    side.format = format;
    side.type = type;
    side.base = static_cast<uint8_t*>(const_cast<void*>(pixels));  // a source is only read
}

// Where the source pixels of a zoomed image fall along one axis of the drawable. Positions are in
// units of windowYEpsilon, of which every zoom factor is a multiple, so the arithmetic is exact.
struct ZoomAxis {
    int64_t start;  // of source pixel 0; biased, so that rounding down gives a pixel boundary
    int64_t zoom;
    // What clipping left: `count` destination pixels, from `first` on in the direction `step`.
    int first, count, step;

    // The source pixel that covers the `n`th destination pixel.
    int sourceAt(int n) const;
    // How many destination pixels come before those of a source pixel.
    int coveredBefore(int source) const;
};

// Start from `SpanInfo info{}`.
struct SpanInfo {
    ImageSide source, dest;
    float zoomX = 1, zoomY = 1;
    int width, height;
    int readX, readY;    // window coordinates until ClipReadRect, drawable coordinates after it
    bool clearAlpha;     // formats without alpha expand to alpha 0
    bool scaled = true;  // intermediate colours are in buffer units

    // Drawing and copying only.
    ZoomAxis columns, rows;
    int row, rowCount;        // the drawable rows that the span in hand goes to, along `rows.step`
    Fragment rasterFragment;  // the depth or colour that the image does not supply
    const int32_t* runs;  // by span pixel: columns covered, or when shrinking source pixels passed

    ReadSpanProc read;
    SpanProc chain[MAX_CHAIN_LENGTH];
    int chainLength;
    RenderSpanProc render;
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
// comes before SetupDestLayout, and after the BufferLock, which may find the window resized.
// False when nothing remains.
bool ClipReadRect(GLContext& ctx, SpanInfo& info);

}  // namespace kestrel
