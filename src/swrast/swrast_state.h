// The software rasterizer's state: the buffers as the CPU sees them, and the span and line in hand.
#pragma once

#include "core/buffers.h"
#include "core/context_procs.h"

namespace kestrel {

// The chip's codes for surface layouts.
enum ChipPixelFormat : int32_t {
    CHIP_FORMAT_NONE = 0,
    CHIP_FORMAT_INDEX8 = 1,
    CHIP_FORMAT_RGB16 = 5,
    CHIP_FORMAT_XRGB32 = 10,
    CHIP_FORMAT_ARGB32 = 13,
};

// The procedures honour the visible region of a clipped front buffer, and check no other bounds.
// Arrays are in the order red, green, blue, alpha.
struct ColorBuffer : ContextBuffer {
    int32_t channelMax[4];  // alpha is 255 without alpha bits; the index mask in colour-index mode
    Color channelMaxFloat;  // 1.0 each in colour-index mode
    int32_t channelShift[4];
    uint32_t writeMask;
    uint32_t keepMask;
    ChipPixelFormat chipPixelFormat;

    void (*pickStoreProcs)(GLContext&, ColorBuffer&);
    StoreFragmentProc storeFragment;
    void (*fetchPixel)(ColorBuffer&, int x, int y, Color& out);
    void (*readSpan)(ColorBuffer&, int x, int y, Color* out, int count);
    void (*clear)(ColorBuffer&);
};

struct DepthBuffer : ContextBuffer, DepthEncoding {
    GLenum depthFunc;
    float depthScale;

    void (*pickDepthTest)(GLContext&, DepthBuffer&, int index);
    bool (*testPixel)(DepthBuffer&, int x, int y, uint32_t z);
    bool (*writePixel)(DepthBuffer&, int x, int y, uint32_t z);
    uint32_t (*fetchPixel)(DepthBuffer&, int x, int y);  // the stored element
    void (*clear)(DepthBuffer&);
};

struct StencilBuffer : ContextBuffer {
    ContextProc pickState;  // run by the general validation step
    void (*writePixel)(StencilBuffer&, int x, int y, uint8_t value);
    uint8_t (*fetchPixel)(StencilBuffer&, int x, int y);
    void (*clear)(StencilBuffer&);
};

struct AccumBuffer : ContextBuffer {
    void (*clear)(AccumBuffer&);
};

inline constexpr int ALPHA_TEST_TABLE_SIZE = 256;

struct SpanState {};

struct SwrastState {
    ColorBuffer frontBuffer, backBuffer;
    StencilBuffer stencilBuffer;
    DepthBuffer depthBuffer;
    AccumBuffer accumBuffer;
    ColorBuffer* drawColorBuffer;  // never null: the back buffer for both, the front for none
    ColorBuffer* readColorBuffer;

    Color colorToBuffer;   // from the colour scale to buffer units
    Color fogColorScaled;  // buffer units

    uint8_t alphaTestTable[ALPHA_TEST_TABLE_SIZE];  // by alpha in the colour scale
    uint32_t stippleWords[32];                      // bit 31 is column 0

    SpanState span;
};

}  // namespace kestrel
