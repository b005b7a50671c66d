// Clip codes, window coordinates and plane cuts: what the clippers do to single vertices.
#include <cmath>

#include "core/primitive.h"
#include "geometry/batch.h"
#include "geometry/clip.h"
#include "geometry/geometry.h"
#include "geometry/matrix.h"

namespace kestrel {
namespace {

// In the order of the clip-code bits.
constexpr Vec4 FRUSTUM[FRUSTUM_PLANES] = {{1, 0, 0, 1},  {-1, 0, 0, 1}, {0, 1, 0, 1},
                                          {0, -1, 0, 1}, {0, 0, 1, 1},  {0, 0, -1, 1}};

// A NaN counts as beyond the upper plane.
uint32_t AxisCode(float value, float w, uint32_t below, uint32_t above) {
    return (-w > value ? below : 0) | (w >= value ? 0 : above);
}

uint32_t SideCodes(const Vec4& clip) {
    return AxisCode(clip.x, clip.w, CLIP_LEFT, CLIP_RIGHT) |
           AxisCode(clip.y, clip.w, CLIP_BOTTOM, CLIP_TOP);
}

uint32_t FrustumCodes(const Vec4& clip) {
    return SideCodes(clip) | AxisCode(clip.z, clip.w, CLIP_NEAR, CLIP_FAR);
}

// a x b x c + centre, each step rounded to a float.
float ProjectAxis(float clip, float b, float c, float center) {
    return RoundToFloat(RoundToFloat(RoundToFloat(clip * b) * c) + center);
}

// Feedback and selection report depths without the polygon offset.
bool AddsOffset(const GLContext& ctx) {
    return ctx.renderMode == GL_RENDER && ctx.featureFlags & FEATURE_OFFSET;
}

// Each step rounded to a float, by the given order of the factors.
template <class Axis>
void ProjectBy(const GLContext& ctx, Vertex& v, Axis axis) {
    const WindowTransform& to = ctx.windowTransform;
    v.window = {axis(v.clip.x, to.xScale, to.xCenter), axis(v.clip.y, to.yScale, to.yCenter),
                axis(v.clip.z, to.zScale, to.zCenter)};
    if (AddsOffset(ctx)) v.window.z = RoundToFloat(v.window.z + PolygonDepthOffset(ctx));
}

// Where w' is 1 the routine leaves the x87's precision alone and rounds each coordinate once.
void ProjectAffine(const GLContext& ctx, Vertex& v) {
    using Wide = long double;
    const WindowTransform& to = ctx.windowTransform;
    const PolygonAttribs& polygon = ctx.state.polygon;
    const Wide offset = AddsOffset(ctx) ? (Wide(polygon.offsetUnits) + polygon.offsetFactor) *
                                              PolygonOffsetScale(ctx)
                                        : 0;
    v.window = {float(Wide(v.clip.x) * to.xScale + to.xCenter),
                float(Wide(v.clip.y) * to.yScale + to.yCenter),
                float(Wide(v.clip.z) * to.zScale + to.zCenter + offset)};
}

// In the order of the vertex routine and rounded as it rounds, so that a vertex has one place
// whichever road it came by.
template <bool Affine>
void Project(const GLContext& ctx, Vertex& v) {
    if constexpr (Affine) return ProjectAffine(ctx, v);
    ProjectBy(ctx, v, [&](float clip, float scale, float center) {
        return ProjectAxis(clip, scale, v.invW, center);
    });
}

template <bool Affine>
uint32_t ProjectIfInside(const GLContext& ctx, Vertex& v, float invW, uint32_t codes) {
    v.flags |= VERTEX_WINDOW;
    v.invW = RoundToFloat(invW);
    if (!codes) Project<Affine>(ctx, v);
    return codes;
}

template <bool Affine>
uint32_t ClipAndProject(GLContext& ctx, Vertex& v) {
    return ProjectIfInside<Affine>(ctx, v, 1 / v.clip.w, FrustumCodes(v.clip));
}

// For when the matrix makes w 1 and keeps z inside.
uint32_t ClipAndProjectFlat(GLContext& ctx, Vertex& v) {
    return ProjectIfInside<true>(ctx, v, v.clip.w, SideCodes(v.clip));
}

template <int Size, bool Affine>
uint32_t ClipAndProjectWithPlanes(GLContext& ctx, Vertex& v) {
    if constexpr (Size < 3) v.object.z = 0;
    if constexpr (Size < 4) v.object.w = 1;
    ctx.completeVertex[Size - 1](ctx, v, VERTEX_EYE);

    uint32_t codes = FrustumCodes(v.clip);
    for (uint32_t planes = ctx.state.clipPlaneEnables; planes; planes &= planes - 1) {
        const int i = std::countr_zero(planes);
        if (!(Dot(ctx.state.transform.clipPlanes[i], v.eye) >= 0)) codes |= CLIP_USER_PLANE0 << i;
    }
    return ProjectIfInside<Affine>(ctx, v, 1 / v.clip.w, codes);
}

// For four coordinates under a matrix that keeps w, where w' is w: a vertex whose w is 1 is one of
// three coordinates from here on, to completion and lighting too.
template <ClipAndProjectProc ThreeCoordinates, ClipAndProjectProc FourCoordinates>
uint32_t ClipAndProjectByW(GLContext& ctx, Vertex& v) {
    if (RoutineSize(ctx.modelviewStack.top->composite, 4, v.clip.w) == 4)
        return FourCoordinates(ctx, v);
    v.flags = (v.flags & ~VERTEX_SIZE_MASK) | VertexSizeCode(3);
    return ThreeCoordinates(ctx, v);
}

float ClampAround(float value, float center, float scale) {
    return Clamp(value, center - std::fabs(scale), center + std::fabs(scale));
}

// A vertex that was found inside stays so, at the very place where its other primitives are drawn.
void ProcessForClipping(GLContext& ctx, Vertex& v) {
    const bool inside = !(v.flags & CLIP_CODE_MASK);
    const Vec3 window = v.window;
    ctx.arrays.processOne(ctx, v, RecordElementIndex(ctx, v));
    if (!inside) return;
    v.flags &= ~CLIP_CODE_MASK;
    v.window = window;
}

}  // namespace

// Each projects as the vertex routine for its number of coordinates does.
void PickClipAndProjectProcs(GLContext& ctx) {
    const Matrix& composite = ctx.modelviewStack.top->composite;
    const bool planar = IsAffineRoutine(composite, 3);
    if (ctx.state.clipPlaneEnables) {
        ctx.clipAndProject[0] =
            planar ? ClipAndProjectWithPlanes<2, true> : ClipAndProjectWithPlanes<2, false>;
        ctx.clipAndProject[1] =
            planar ? ClipAndProjectWithPlanes<3, true> : ClipAndProjectWithPlanes<3, false>;
        ctx.clipAndProject[2] = planar ? ClipAndProjectByW<ClipAndProjectWithPlanes<3, true>,
                                                           ClipAndProjectWithPlanes<4, false>>
                                       : ClipAndProjectWithPlanes<4, false>;
        return;
    }
    constexpr int Z_TRANSLATION = 14;
    const bool flat = planar && std::fabs(composite.m[Z_TRANSLATION]) <= 1;
    ctx.clipAndProject[0] = flat     ? ClipAndProjectFlat
                            : planar ? ClipAndProject<true>
                                     : ClipAndProject<false>;
    ctx.clipAndProject[1] = planar ? ClipAndProject<true> : ClipAndProject<false>;
    ctx.clipAndProject[2] = planar ? ClipAndProjectByW<ClipAndProject<true>, ClipAndProject<false>>
                                   : ClipAndProject<false>;
}

ClipPlane::ClipPlane(const GLContext& ctx, uint32_t& codes) : user(codes & CLIP_USER_PLANE_MASK) {
    const int bit = std::countr_zero(user ? codes & CLIP_USER_PLANE_MASK : codes);
    const int index = bit - std::countr_zero<uint32_t>(user ? CLIP_USER_PLANE0 : CLIP_LEFT);
    equation = user ? ctx.state.transform.clipPlanes[index] : FRUSTUM[index];
    codes &= ~(1u << bit);
}

bool ClipPlane::Cut(InterpolateProc interpolate, Vertex& out, const Vertex& inside,
                    const Vertex& outside) const {
    const float distance = Distance(inside);
    const float t = distance / (distance - Distance(outside));
    if (!(t >= 0 && t <= 1)) return false;

    // `out` may be the outside vertex itself.
    Vec4 eye = {};
    if (user)
        for (int i = 0; i < 4; i++) eye[i] = inside.eye[i] + t * (outside.eye[i] - inside.eye[i]);
    interpolate(out, outside, inside, t);
    if (user) out.eye = eye;
    out.flags |= inside.flags & ~VERTEX_TWO_SIDED;
    return true;
}

// Rounding can leave a cut a long way off when an end was huge, and the rasterizers count on
// clipped primitives staying in the viewport.
void ProjectClippedVertex(GLContext& ctx, Vertex& v) {
    v.invW = RoundToFloat(1 / v.clip.w);
    if (!(v.flags & CLIP_PLANE_MASK)) return;
    // No routine made this vertex, and every road cuts it alike.
    ProjectBy(ctx, v, [&](float clip, float scale, float center) {
        return ProjectAxis(clip, v.invW, scale, center);
    });
    const WindowTransform& to = ctx.windowTransform;
    v.window.x = ClampAround(v.window.x, to.xCenter, to.xScale);
    v.window.y = ClampAround(v.window.y, to.yCenter, to.yScale);
}

void CompleteForClipping(GLContext& ctx, Vertex& v, uint32_t needs) {
    CompleteVertex(ctx, v, needs);
    if (ctx.renderMode == GL_FEEDBACK) ForceCompletion(ctx, v, VERTEX_TEXCOORD);
}

bool PrepareCrossing(GLContext& ctx, Vertex* const* vertices, int count, uint32_t& codes) {
    uint32_t common = CLIP_CODE_MASK;
    for (int i = 0; i < count; i++) common &= vertices[i]->flags;
    if (common) return false;

    common = CLIP_CODE_MASK;
    codes = 0;
    for (int i = 0; i < count; i++) {
        Vertex& v = *vertices[i];
        if (!(v.flags & VERTEX_WINDOW)) ProcessForClipping(ctx, v);
        common &= v.flags;
        codes |= v.flags & CLIP_CODE_MASK;
    }
    return !common;
}

}  // namespace kestrel
