// The software rasterizer's state: the buffers as the CPU sees them, and the span and line in hand.
#pragma once

#include "core/buffers.h"
#include "core/context_procs.h"
#include "state/attrib_state.h"

namespace kestrel {

// The chip's codes for surface layouts.
enum ChipPixelFormat : int32_t {
    CHIP_FORMAT_NONE = 0,
    CHIP_FORMAT_INDEX8 = 1,
    CHIP_FORMAT_RGB16 = 5,
    CHIP_FORMAT_XRGB32 = 10,
    CHIP_FORMAT_ARGB32 = 13,
};

// One pixel of the accumulation buffer: red, green, blue, alpha.
struct AccumPixel {
    int16_t channel[4];
};

// The procedures honour the visible region of a clipped front buffer, and check no other bounds.
// Arrays are in the order red, green, blue, alpha. Dithering goes by drawable coordinates; the chip
// knows only those of the surface, so its pattern may be out of phase with this one.
struct ColorBuffer : ContextBuffer {
    int32_t channelMax[4];  // alpha is 255 without alpha bits; the index mask in colour-index mode
    Color channelMaxFloat;  // 1.0 each in colour-index mode
    int32_t channelShift[4];
    uint32_t writeMask;  // the bits of a pixel that a store replaces
    uint32_t keepMask;   // and those of its channels that it must keep
    ChipPixelFormat chipPixelFormat;

    void (*pickStoreProcs)(GLContext&, ColorBuffer&);
    StoreFragmentProc storeFragment;
    void (*fetchPixel)(ColorBuffer&, int x, int y, Color& out);
    void (*readSpan)(ColorBuffer&, int x, int y, Color* out, int count);
    void (*clear)(ColorBuffer&);
    void (*storeAccumSpan)(ColorBuffer&, int x, int y, const AccumPixel*, float value, int count);
    SpanStage storeSpan, storeSpanMasked;
    SpanStage readDestSpan;

    Color inverseMax;  // 1 / channelMaxFloat
    // What storeFragment and fetchPixel do with a pixel that can be seen.
    StoreFragmentProc storeVisible;
    void (*fetchVisible)(ColorBuffer&, int x, int y, Color& out);
};

struct DepthBuffer : ContextBuffer, DepthEncoding {
    GLenum depthFunc;
    float depthScale;

    void (*pickDepthTest)(GLContext&, DepthBuffer&, int index);
    bool (*testPixel)(DepthBuffer&, int x, int y, uint32_t z);
    bool (*writePixel)(DepthBuffer&, int x, int y, uint32_t z);
    uint32_t (*fetchPixel)(DepthBuffer&, int x, int y);  // the stored element
    void (*clear)(DepthBuffer&);
    SpanStage testSpan;  // a whole span, with the comparison built in
};

inline constexpr int STENCIL_VALUES = 256;

struct StencilBuffer : ContextBuffer {
    ContextProc pickState;  // run by the general validation step
    void (*writePixel)(StencilBuffer&, int x, int y, uint8_t value);
    uint8_t (*fetchPixel)(StencilBuffer&, int x, int y);
    void (*clear)(StencilBuffer&);

    // By the stored value: whether it passes, and what each outcome makes of it.
    bool test[STENCIL_VALUES];
    uint8_t onFail[STENCIL_VALUES], onDepthFail[STENCIL_VALUES], onDepthPass[STENCIL_VALUES];
    StencilAttribs tabulated;  // the state that the tables stand for
};

struct AccumBuffer : ContextBuffer {
    Color scale, inverseScale;  // from buffer units to stored values, and back

    void (*clear)(AccumBuffer&);
    using Operation = void (*)(AccumBuffer&, float value);
    Operation accumulate, load, returnToColor, multiply, add;
};

// Whether a fragment passes, by its alpha in the colour scale.
inline constexpr int ALPHA_TEST_TABLE_SIZE = 256;
using AlphaTestTable = uint8_t[ALPHA_TEST_TABLE_SIZE];

// An index can only lie below, at or above the reference, however many bits it has.
struct IndexTestTable {
    int64_t reference;
    bool passes[3];
};

inline constexpr int MAX_SPAN_LENGTH = MAX_VIEWPORT_SIZE;
inline constexpr int MASK_WORD_PIXELS = 32;
inline constexpr int MASK_WORDS = MAX_SPAN_LENGTH / MASK_WORD_PIXELS;

// Edges and lines keep the part of a pixel in 31 bits, so that bit 31 is the carry.
inline constexpr int FRACTION_BITS = 31;
inline constexpr uint32_t FRACTION_CARRY = 1u << FRACTION_BITS;

// Follows a triangle's edge from row to row. `x` is the first pixel to the right of the edge.
struct EdgeWalker {
    int32_t step;
    uint32_t increment;
    int32_t x;
    uint32_t error;

    void advance() {
        error += increment;
        x += step + int32_t(error >> FRACTION_BITS);
        error &= ~FRACTION_CARRY;
    }
};

// What is interpolated over a primitive. The texture terms are divided by w. LOD is the texture's
// scale, in texels a pixel, times Q squared: perspective bends the scale itself sharply, but leaves
// this product constant along a line and nearly linear over a triangle.
enum Interpolant {
    INTERP_RED,
    INTERP_GREEN,
    INTERP_BLUE,
    INTERP_ALPHA,
    INTERP_DEPTH,
    INTERP_FOG,
    INTERP_S,
    INTERP_T,
    INTERP_Q,
    INTERP_LOD,
    INTERP_COUNT
};

// In double precision, since the gradients of a sliver are huge and must still cancel.
struct AttributePlane {
    double atOrigin, perX, perY;

    double at(double dx, double dy) const { return atOrigin + perX * dx + perY * dy; }
};

struct TextureTerms {
    float s, t, q, r;  // r is the level-of-detail term, INTERP_LOD
};

struct SpanState {
    // The primitive. A line is taken as one row, with x counting its pixels.
    EdgeWalker leftEdge, rightEdge;
    double originX, originY;
    AttributePlane planes[INTERP_COUNT];

    // The span: values at its first pixel, and their changes from one pixel to the next.
    int32_t x, y, length;
    Color color, colorStep;
    TextureTerms tex, texStep;
    float fog, fogStep;
    uint32_t z, zStep, zStep32;  // the steps are modulo 2^32
    double unclampedZ;           // polygon offset can take it out of the depth range

    Color* colorArray;
    Color* destArray;
    uint32_t maskWords[MASK_WORDS];  // bit 31 is the first pixel of its word
    bool allDead;
    ColorBuffer* targetBuffer;
};

// A pixel of a line, and the way from it to the next.
struct LineWalker {
    int32_t x, y;
    int32_t stepX, stepY;  // along the major axis
    int32_t dirX, dirY;    // diagonally, when the error carries
    uint32_t error;
    int64_t increment;  // the slope: a whole carry either way on a diagonal

    // True for a diagonal step.
    bool advance() {
        error += uint32_t(increment);
        const bool carry = error & FRACTION_CARRY;
        error &= ~FRACTION_CARRY;
        x += carry ? dirX : stepX;
        y += carry ? dirY : stepY;
        return carry;
    }

    // Any number of steps at once, also backwards.
    LineWalker advanced(int steps) const {
        const int64_t sum = error + steps * increment;
        const int32_t minor = int32_t(sum >> FRACTION_BITS);
        LineWalker moved = *this;
        moved.x += stepX ? steps * stepX : minor;
        moved.y += stepY ? steps * stepY : minor;
        moved.error = uint32_t(sum) & ~FRACTION_CARRY;
        return moved;
    }
};

// The walker stands at the first pixel of the span in hand.
struct LineState : LineWalker {
    int32_t stippleBit, stippleRepeat;
    bool yMajor;
    int32_t count;   // pixels along the major axis
    double offset;   // along the major axis, from the first vertex to the first pixel's centre
    double length;   // along the major axis
    double slope;    // of the minor coordinate, for each pixel
    int32_t passes;  // side by side

    // Antialiased lines only.
    double startX, startY;  // the first vertex, with pixel centres at the integers
    double unitX, unitY;
    double trueLength;
};

struct SwrastState {
    ColorBuffer frontBuffer, backBuffer;
    StencilBuffer stencilBuffer;
    DepthBuffer depthBuffer;
    AccumBuffer accumBuffer;
    ColorBuffer* drawColorBuffer;  // never null: the back buffer for both, the front for none
    ColorBuffer* readColorBuffer;

    Color colorToBuffer;   // from the colour scale to buffer units
    Color fogColorScaled;  // buffer units

    AlphaTestTable alphaTestTable;
    IndexTestTable indexTestTable;
    uint32_t stippleWords[32];  // bit 31 is column 0

    SpanState span;
    LineState line;
};

}  // namespace kestrel
