// Clip codes, window coordinates and plane cuts: what the clippers do to single vertices.
#include <cmath>

#include "core/primitive.h"
#include "geometry/batch.h"
#include "geometry/clip.h"
#include "geometry/geometry.h"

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

// Feedback and selection report depths without the polygon offset.
void Project(const GLContext& ctx, Vertex& v) {
    const float offset = ctx.renderMode == GL_RENDER ? PolygonDepthOffset(ctx) : 0;
    const WindowTransform& to = ctx.windowTransform;
    v.window = {v.clip.x * v.invW * to.xScale + to.xCenter,
                v.clip.y * v.invW * to.yScale + to.yCenter,
                v.clip.z * v.invW * to.zScale + to.zCenter + offset};
}

uint32_t ProjectIfInside(const GLContext& ctx, Vertex& v, float invW, uint32_t codes) {
    v.flags |= VERTEX_WINDOW;
    v.invW = invW;
    if (!codes) Project(ctx, v);
    return codes;
}

uint32_t ClipAndProject(GLContext& ctx, Vertex& v) {
    return ProjectIfInside(ctx, v, 1 / v.clip.w, FrustumCodes(v.clip));
}

// For when the matrix makes w 1 and keeps z inside.
uint32_t ClipAndProjectFlat(GLContext& ctx, Vertex& v) {
    return ProjectIfInside(ctx, v, v.clip.w, SideCodes(v.clip));
}

template <int Size>
uint32_t ClipAndProjectWithPlanes(GLContext& ctx, Vertex& v) {
    if constexpr (Size < 3) v.object.z = 0;
    if constexpr (Size < 4) v.object.w = 1;
    ctx.completeVertex[Size - 1](ctx, v, VERTEX_EYE);

    uint32_t codes = FrustumCodes(v.clip);
    for (uint32_t planes = ctx.state.clipPlaneEnables; planes; planes &= planes - 1) {
        const int i = std::countr_zero(planes);
        if (!(Dot(ctx.state.transform.clipPlanes[i], v.eye) >= 0)) codes |= CLIP_USER_PLANE0 << i;
    }
    return ProjectIfInside(ctx, v, 1 / v.clip.w, codes);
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

void PickClipAndProjectProcs(GLContext& ctx) {
    if (ctx.state.clipPlaneEnables) {
        ctx.clipAndProject[0] = ClipAndProjectWithPlanes<2>;
        ctx.clipAndProject[1] = ClipAndProjectWithPlanes<3>;
        ctx.clipAndProject[2] = ClipAndProjectWithPlanes<4>;
        return;
    }
    constexpr int Z_TRANSLATION = 14;
    const Matrix& composite = ctx.modelviewStack.top->composite;
    const bool flat = composite.kind >= MATRIX_PLANAR && std::fabs(composite.m[Z_TRANSLATION]) <= 1;
    ctx.clipAndProject[0] = flat ? ClipAndProjectFlat : ClipAndProject;
    ctx.clipAndProject[1] = ctx.clipAndProject[2] = ClipAndProject;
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
    v.invW = 1 / v.clip.w;
    if (!(v.flags & CLIP_PLANE_MASK)) return;
    Project(ctx, v);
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
