// Matrices, their stacks, and the transform to the window.
#pragma once

#include "core/limits.h"
#include "core/vertex.h"

namespace kestrel {

// Kinds are tracked through every operation, never read off the elements.
enum MatrixKind : int32_t {
    MATRIX_GENERAL,
    MATRIX_AFFINE,
    MATRIX_PLANAR,
    MATRIX_SCALE_TRANSLATE,
    MATRIX_IDENTITY,
    MATRIX_PIXEL_ORTHO,
};

struct Matrix;

// Reads 2, 3 or 4 floats and writes all four of `out`, which may be the source.
using TransformProc = void (*)(Vec4& out, const float* source, const Matrix&);

struct Matrix {
    float m[16];  // column-major
    MatrixKind kind;
    uint16_t orthoWidth, orthoHeight;
    TransformProc transform2, transform3, transform4;

    TransformProc transform(int coordinates) const {
        return coordinates == 2 ? transform2 : coordinates == 3 ? transform3 : transform4;
    }
};

struct MatrixStackEntry {
    Matrix matrix;
    // The modelview stack only.
    Matrix inverse;  // transposed, so that it takes normals and planes to eye space
    Matrix composite;
    Matrix cullTranspose, cullInverse;
    bool inverseStale;
    // The projection that `composite` was built from, or that this entry is.
    uint32_t projectionSerial;
    bool centredProjection;
};

template <int Depth>
struct MatrixStack {
    MatrixStackEntry* top;
    MatrixStackEntry entries[Depth];

    int depth() const { return int(top - entries) + 1; }
};

// window = normalised device coordinate x scale + centre. While the draw buffers are locked, the x
// and y centres are the unbiased ones less GLContext::windowBias.
struct WindowTransform {
    float xScale, xCenter, yScale, yCenter, zScale, zCenter;
    float unbiasedXCenter, unbiasedYCenter;
};

struct TransformState {
    // Window depth runs from 0 to this; the depth buffer scales it to its own range.
    static constexpr float depthMaximum = 1.0f;
    // Keeps the flipped y of a top-down drawable off the pixel boundaries.
    static constexpr float windowYEpsilon = 1.0f / 2048;

    MatrixStack<MAX_MODELVIEW_STACK_DEPTH> modelviewStack;
    MatrixStack<MAX_PROJECTION_STACK_DEPTH> projectionStack;
    MatrixStack<MAX_TEXTURE_STACK_DEPTH> textureStack;
    uint32_t projectionSerial;

    WindowTransform windowTransform;
    Box clipBox;  // the drawable cut by the scissor box, in drawable coordinates

    Vec4 cullPosition;  // the one in use, in object space
};

}  // namespace kestrel
