// The middle of a vertex routine: the cull-vertex test, the transform, clip codes and window
// coordinates. Signs and magnitudes are compared on bit patterns, in the integer registers.
#include <limits>

#include "core/primitive.h"
#include "vertexgen/generator.h"

namespace kestrel::x86 {
namespace {

constexpr int SIGN_SHIFT = 31;
constexpr uint32_t FLOAT_INFINITY = FloatBits(std::numeric_limits<float>::infinity());
constexpr Register clipW = eax;  // during the quick clip tests

struct AxisCodes {
    uint32_t below, above;
};
constexpr AxisCodes AXIS_CODES[] = {
    {CLIP_LEFT, CLIP_RIGHT}, {CLIP_BOTTOM, CLIP_TOP}, {CLIP_NEAR, CLIP_FAR}};

constexpr int ElementAt(int row, int column) { return 4 * column + row; }

// Array draws cannot come back for a vertex cheaply, so their records keep what the clipper needs.
bool StoresClipCoordinates(const RoutinePlan& plan) { return plan.clipCodes && !plan.immediate; }

// Pushes one coordinate of the position times an element of the matrix at ecx on the x87 stack.
void EmitProduct(Generator& a, int row, int column) {
    a.fld(column < a.plan.vertexSize ? At(position)[column] : a.Constant(0));
    a.fmul(At(ecx)[ElementAt(row, column)]);
}

// Pushes the position's products with two rows, `first` on top. The two sums take turns, so that
// neither waits for its own last step.
void EmitRowPair(Generator& a, int first, int second) {
    const bool hasW = a.plan.vertexSize > W;
    EmitProduct(a, first, X);
    EmitProduct(a, second, X);
    for (int column = Y; column <= (hasW ? W : Z); ++column) {
        EmitProduct(a, first, column);
        EmitProduct(a, second, column);
        a.fxch(st(1));
        a.faddp(st(3));
        a.faddp(st(1));
    }
    if (!hasW) a.fadd(At(ecx)[ElementAt(second, W)]);
    a.fxch(st(1));
    if (!hasW) a.fadd(At(ecx)[ElementAt(first, W)]);
}

// Pushes one coordinate, for a matrix that only scales and translates.
void EmitDiagonalRow(Generator& a, int row) {
    EmitProduct(a, row, row);
    if (a.plan.vertexSize <= W) return a.fadd(At(ecx)[ElementAt(row, W)]);
    EmitProduct(a, row, W);
    a.faddp(st(1));
}

// Stores x', y' and z' at `to`, and leaves w' on the x87 stack unless it is known to be 1. A matrix
// that only scales and translates gives no z' for two coordinates. `interleave` may put integer
// instructions among the floating-point ones.
void EmitTransform(Generator& a, Memory to, const Matrix& matrix, MatrixKind kind,
                   void (*interleave)(Generator&)) {
    const int size = a.plan.vertexSize;
    const bool diagonal = kind >= MATRIX_SCALE_TRANSLATE;
    a.mov(ecx, AddressOf(matrix.m));
    if (diagonal)
        for (int row : {Y, X}) EmitDiagonalRow(a, row);
    else
        EmitRowPair(a, X, Y);
    a.fstp(to[X]);
    if (interleave) interleave(a);
    a.fstp(to[Y]);

    if (!diagonal) {
        EmitRowPair(a, Z, W);
        a.fstp(to[Z]);
        if (kind == MATRIX_PLANAR && size <= W) a.fstp(st(0));
    } else if (size > Z) {
        EmitDiagonalRow(a, Z);
        a.fstp(to[Z]);
        if (size > W) a.fld(At(position)[W]);
    }
}

void EmitVertexFlagsInit(Generator& a) {
    const RoutinePlan& plan = a.plan;
    uint32_t initial = VertexSizeCode(plan.vertexSize);
    if (plan.inlineLighting) initial |= VERTEX_FRONT_LIT;
    // Texture generation still wants completion to transform the normal.
    if (plan.inlineLighting && !plan.texGen) initial |= VERTEX_NORMAL;

    if (plan.normalPointerLive) a.push(normal);
    a.mov(flags, initial);
}

// From a coordinate in ebx to its code, for a positive w.
void EmitAxisCode(Generator& a, int axis) {
    const auto [below, above] = AXIS_CODES[axis];
    a.mov(ecx, ebx);
    a.and_(ebx, FLOAT_MAGNITUDE);
    a.sar(ecx, SIGN_SHIFT);
    a.cmp(clipW, ebx);
    a.sbb(ebx, ebx);  // all ones when the magnitude is above w
    a.xor_(ecx, above);
    a.and_(ecx, below | above);  // the side that the sign points to
    a.and_(ebx, ecx);
}

// Sets `code` in the flags word when the float at `distance` has its sign bit set.
void EmitCodeFromSign(Generator& a, Memory distance, uint32_t code) {
    a.mov(ecx, distance);
    a.sar(ecx, SIGN_SHIFT);
    a.and_(ecx, code);
    a.or_(flags, ecx);
}

void EmitClipCodes(Generator& a, const SlowClipLabels& slowClip) {
    const RoutinePlan& plan = a.plan;
    const Memory clip = At(&a.scratch.clip);
    const bool stores = StoresClipCoordinates(plan);
    if (plan.affine) {
        a.mov(clipW, FLOAT_ONE);
    } else {
        a.mov(clipW, clip[W]);
        a.lea(ecx, At(clipW).Plus(-1));
        a.cmp(ecx, FLOAT_INFINITY);
        a.jae(slowClip.entry);  // zero, negative or not a number
    }
    if (stores) {
        a.mov(field::clip[W], clipW);
        a.or_(flags, VERTEX_WINDOW);
    }

    if (!plan.constantZ) {
        for (int axis : {X, Y, Z}) {
            a.mov(ebx, clip[axis]);
            if (stores) a.mov(field::clip[axis], ebx);
            EmitAxisCode(a, axis);
            a.or_(flags, ebx);
        }
        a.Bind(slowClip.resume);
        return;
    }

    const Label inside = a.ShortLabel();
    if (stores) a.CopyWords(field::clip, clip, 3);
    a.mov(ecx, clip[X]);
    a.or_(ecx, clip[Y]);
    a.and_(ecx, FLOAT_MAGNITUDE);
    a.cmp(ecx, FLOAT_ONE);
    a.jl(inside);
    for (int axis : {X, Y}) {
        a.mov(ebx, clip[axis]);
        EmitAxisCode(a, axis);
        a.or_(flags, ebx);
    }
    a.Bind(inside);
    a.or_(flags, At(&a.scratch.constantZCode));
}

void EmitUserPlaneCodes(Generator& a) {
    const Memory eye = At(ebx), distance = eye[4];
    a.mov(ebx, AddressOf(a.scratch.vector));
    EmitTransform(a, eye, a.ctx.modelviewStack.top->matrix, MATRIX_GENERAL, nullptr);
    a.fstp(eye[W]);

    a.mov(eax, AddressOf(a.ctx.state.transform.clipPlanes));
    for (int plane = 0; plane < MAX_CLIP_PLANES; ++plane) {
        if (!(a.plan.clipPlanes & 1u << plane)) continue;
        a.Dot(eye, At(eax, plane * sizeof(Vec4)), 4);
        a.fstp(distance);
        EmitCodeFromSign(a, distance, CLIP_USER_PLANE0 << plane);
    }
}

// Pushes a window coordinate, less the centre, on the x87 stack.
void EmitProject(Generator& a, int axis, const float& scale) {
    a.fld(At(&a.scratch.clip)[axis]);
    a.fmul(At(&scale));
    if (!a.plan.affine) a.fmul(At(&a.scratch.invW));
}

}  // namespace

void EmitConstantZ(Generator& a) {
    a.mov(ebx, At(&a.ctx.modelviewStack.top->composite.m[ElementAt(Z, W)]));
    a.mov(At(&a.scratch.clip)[Z], ebx);
    a.mov(clipW, FLOAT_ONE);
    EmitAxisCode(a, Z);
    a.mov(At(&a.scratch.constantZCode), ebx);
}

void EmitCullTest(Generator& a, Label culled) {
    const Memory eye = At(&a.ctx.cullPosition);
    for (int axis : {X, Y, Z}) {
        a.fld(eye[axis]);
        if (a.plan.cullEyeIsPoint && axis < a.plan.vertexSize) a.fsub(At(position)[axis]);
        a.fmul(At(normal)[axis]);
        if (axis != X) a.faddp(st(1));
    }
    a.fadd(a.Constant(0));  // turns -0 into +0
    a.fstp(At(&a.scratch.temporary));
    a.mov(eax, At(&a.scratch.temporary));
    a.dec(eax);
    a.shr(eax, SIGN_SHIFT);  // 1 when the vertex faces away
    a.mov(eax, At(a.ctx.arrays.cullCodes)[eax]);
    a.test(eax, eax);
    a.jne(culled);
}

void EmitTransformAndClip(Generator& a, const SlowClipLabels& slowClip) {
    const RoutinePlan& plan = a.plan;
    const Matrix& composite = a.ctx.modelviewStack.top->composite;
    const Memory clip = At(&a.scratch.clip);
    EmitTransform(a, clip, composite, composite.kind, EmitVertexFlagsInit);
    if (!plan.affine) {
        a.fst(clip[W]);
        a.fdivr(a.Constant(1));  // the integer work below runs beside the division
    }
    if (plan.clipCodes) EmitClipCodes(a, slowClip);
    if (plan.clipPlanes) EmitUserPlaneCodes(a);

    if (plan.affine) {
        a.mov(field::invW, FLOAT_ONE);
    } else {
        a.fst(At(&a.scratch.invW));
        a.fstp(field::invW);
    }
    a.mov(field::flags, flags);
    a.mov(eax, flags);
}

// For a w that is not positive, where magnitudes say nothing: each plane's own distance decides.
void EmitSlowClipBlock(Generator& a, const SlowClipLabels& slowClip) {
    constexpr struct {
        Axis axis;
        bool above;
    } PLANES[] = {{X, false}, {Z, false}, {Y, true}, {Y, false}, {X, true}, {Z, true}};
    const Memory clip = At(&a.scratch.clip), distances = At(edi);

    a.Bind(slowClip.entry);
    if (StoresClipCoordinates(a.plan)) {
        a.or_(flags, VERTEX_WINDOW);
        a.CopyWords(field::clip, clip, 4);
    }
    a.fld(clip[W]);
    a.fadd(a.Constant(0));  // turns -0 into +0, so that no distance comes out as -0
    a.fstp(clip[W]);
    a.push(edi);
    a.mov(edi, AddressOf(a.scratch.vector));
    for (int i = 0; const auto [axis, above] : PLANES) {
        a.fld(clip[W]);
        above ? a.fsub(clip[axis]) : a.fadd(clip[axis]);
        a.fstp(distances[i++]);
    }
    for (int i = 0; const auto [axis, above] : PLANES)
        EmitCodeFromSign(a, distances[i++],
                         above ? AXIS_CODES[axis].above : AXIS_CODES[axis].below);
    a.pop(edi);
    a.and_(clipW, FLOAT_MAGNITUDE);
    a.cmp(clipW, FLOAT_INFINITY);
    a.jbe(slowClip.resume);
    a.or_(flags, CLIP_RIGHT | CLIP_TOP | CLIP_FAR);  // not a number: outside, whatever its sign
    a.jmp(slowClip.resume);
}

void EmitWindowCoordinates(Generator& a) {
    const WindowTransform& window = a.ctx.windowTransform;
    EmitProject(a, X, window.xScale);
    EmitProject(a, Y, window.yScale);
    a.fxch(st(1));
    a.fadd(At(&window.xCenter));
    a.fstp(field::window[X]);
    a.fadd(At(&window.yCenter));
    a.AdvancePosition();
    a.fstp(field::window[Y]);
    if (!a.plan.windowDepth) return;

    EmitProject(a, Z, window.zScale);
    a.fadd(At(&window.zCenter));
    if (a.plan.polygonOffset) {
        const PolygonAttribs& polygon = a.ctx.state.polygon;
        a.fld(At(&polygon.offsetUnits));
        a.fadd(At(&polygon.offsetFactor));
        a.fmul(a.Constant(PolygonOffsetScale(a.ctx)));
        a.faddp(st(1));
    }
    a.fstp(field::window[Z]);
}

}  // namespace kestrel::x86
