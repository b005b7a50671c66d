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

// Pushes one row of the matrix at ecx times the position on the x87 stack. A diagonal matrix only
// scales and translates.
void EmitRowProduct(Generator& a, int row, bool diagonal) {
    const int size = a.plan.vertexSize;
    int terms = 0;
    for (int column = 0; column < size; ++column) {
        if (diagonal && column != row && column != W) continue;
        a.fld(At(position)[column]);
        a.fmul(At(ecx)[ElementAt(row, column)]);
        if (terms++) a.faddp(st(1));
    }
    if (size <= W) a.fadd(At(ecx)[ElementAt(row, W)]);
}

// Stores x', y' and z' at `to`, and leaves w' on the x87 stack unless it is known to be 1. A z'
// that is the same for every vertex is not computed. `interleave` may put integer instructions
// among the floating-point ones.
void EmitTransform(Generator& a, Memory to, const Matrix& matrix, MatrixKind kind,
                   void (*interleave)(Generator&)) {
    const int size = a.plan.vertexSize;
    const bool planar = kind >= MATRIX_PLANAR, diagonal = kind >= MATRIX_SCALE_TRANSLATE;
    a.mov(ecx, AddressOf(matrix.m));
    for (int row : {X, Y, Z}) {
        if (row == Z && planar && size == 2) break;
        EmitRowProduct(a, row, diagonal);
        a.fstp(to[row]);
        if (row == X && interleave) interleave(a);
    }
    if (!planar)
        EmitRowProduct(a, W, false);
    else if (size == 4)
        a.fld(At(position)[W]);
}

void EmitVertexFlagsInit(Generator& a) {
    const RoutinePlan& plan = a.plan;
    uint32_t initial = VertexSizeCode(plan.vertexSize);
    if (plan.inlineLighting) initial |= VERTEX_FRONT_LIT;
    // Texture generation still wants completion to transform the normal.
    if (plan.inlineLighting && !plan.texGen) initial |= VERTEX_NORMAL;
    if (StoresClipCoordinates(plan)) initial |= VERTEX_WINDOW;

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
    a.mov(ebx, distance);
    a.sar(ebx, SIGN_SHIFT);
    a.and_(ebx, code);
    a.or_(flags, ebx);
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
    if (stores) a.mov(field::clip[W], clipW);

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
    const Memory eye = At(eax), distance = eye[4];
    a.mov(eax, AddressOf(a.scratch.vector));
    EmitTransform(a, eye, a.ctx.modelviewStack.top->matrix, MATRIX_GENERAL, nullptr);
    a.fstp(eye[W]);

    a.mov(ecx, AddressOf(a.ctx.state.transform.clipPlanes));
    for (int plane = 0; plane < MAX_CLIP_PLANES; ++plane) {
        if (!(a.plan.clipPlanes & 1u << plane)) continue;
        a.Dot(eye, At(ecx, plane * sizeof(Vec4)), 4);
        a.fstp(distance);
        EmitCodeFromSign(a, distance, CLIP_USER_PLANE0 << plane);
    }
}

// Leaves the window coordinate on the x87 stack.
void EmitProject(Generator& a, int axis, const float& scale, const float& center) {
    a.fld(At(&a.scratch.clip)[axis]);
    a.fmul(At(&scale));
    if (!a.plan.affine) a.fmul(At(&a.scratch.invW));
    a.fadd(At(&center));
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
    if (plan.normalPointerLive) a.pop(normal);
}

// For a w that is not positive, where magnitudes say nothing: each plane's own distance decides.
void EmitSlowClipBlock(Generator& a, const SlowClipLabels& slowClip) {
    const Memory clip = At(&a.scratch.clip), distances = At(a.scratch.vector);
    a.Bind(slowClip.entry);
    if (StoresClipCoordinates(a.plan)) a.CopyWords(field::clip, clip, 4);
    a.fld(clip[W]);
    a.fadd(a.Constant(0));  // turns -0 into +0, so that no distance comes out as -0
    a.fstp(clip[W]);
    for (int axis : {X, Y, Z}) {
        const Memory toBelow = distances[2 * axis], toAbove = distances[2 * axis + 1];
        a.fld(clip[W]);
        a.fadd(clip[axis]);
        a.fstp(toBelow);
        a.fld(clip[W]);
        a.fsub(clip[axis]);
        a.fstp(toAbove);
        EmitCodeFromSign(a, toBelow, AXIS_CODES[axis].below);
        EmitCodeFromSign(a, toAbove, AXIS_CODES[axis].above);
    }
    a.and_(clipW, FLOAT_MAGNITUDE);
    a.cmp(clipW, FLOAT_INFINITY);
    a.jbe(slowClip.resume);
    a.or_(flags, CLIP_RIGHT | CLIP_TOP | CLIP_FAR);  // not a number: outside, whatever its sign
    a.jmp(slowClip.resume);
}

void EmitWindowCoordinates(Generator& a) {
    const WindowTransform& window = a.ctx.windowTransform;
    EmitProject(a, X, window.xScale, window.xCenter);
    a.fstp(field::window[X]);
    EmitProject(a, Y, window.yScale, window.yCenter);
    a.fstp(field::window[Y]);
    if (!a.plan.windowDepth) return;

    EmitProject(a, Z, window.zScale, window.zCenter);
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
