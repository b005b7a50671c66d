// Completion: the per-vertex work that is put off until a primitive that is drawn asks for it.
#include "geometry/batch.h"
#include "geometry/geometry.h"
#include "geometry/lighting.h"
#include "geometry/lighting_vertex.h"
#include "geometry/transform.h"

namespace kestrel {
namespace {

// The fourth component of the plane through the vertex, which a projective inverse needs.
template <int Size>
float PlaneTerm(const Vertex& v) {
    const Vec3 position = {v.object.x, v.object.y, Size > 2 ? v.object.z : 0};
    const float term = -Dot(position, v.normal);
    if constexpr (Size < 4) return term;
    return v.object.w != 0 ? term / v.object.w : 0;
}

template <int Size>
void TransformNormal(GLContext& ctx, Vertex& v) {
    const Matrix& inverse = ModelviewWithInverse(ctx).inverse;
    v.planeTerm = inverse.kind == MATRIX_GENERAL ? PlaneTerm<Size>(v) : 0;
    Vec4 normal = {v.normal.x, v.normal.y, v.normal.z, v.planeTerm};
    inverse.transform3(normal, &normal.x, inverse);
    v.normal = normal.xyz();
    if (ctx.state.enables & ENABLE_NORMALIZE) v.normal = ctx.normalizeVector(v.normal);
}

template <int Size>
uint32_t Complete(GLContext& ctx, Vertex& v, uint32_t needs) {
    const uint32_t before = v.flags;
    uint32_t missing = needs & ~before;

    // The eye-space normal lasts only for one call, so later work has it made again.
    if (missing & (VERTEX_FRONT_LIT | VERTEX_BACK_LIT)) missing |= needs & VERTEX_NORMAL;
    if (missing & VERTEX_TEXCOORD) missing |= ctx.texGenNeeds & (VERTEX_NORMAL | ~before);

    if (missing & VERTEX_EYE) {
        const Matrix& modelview = ctx.modelviewStack.top->matrix;
        modelview.transform(Size)(v.eye, &v.object.x, modelview);
    }
    const Vec3 objectNormal = v.normal;
    if (missing & VERTEX_NORMAL) TransformNormal<Size>(ctx, v);
    if (missing & VERTEX_FOG) v.fog = ctx.computeVertexFog(ctx, v);
    if (missing & VERTEX_TEXCOORD) {
        if constexpr (Size < 3) v.object.z = 0;
        if constexpr (Size < 4) v.object.w = 1;
        ctx.generateTexCoords(ctx, v);
    }
    if (missing & VERTEX_FRONT_LIT) {
        if (LightsInObjectSpace(ctx))
            LightFrontInObjectSpace(ctx, v, objectNormal);
        else
            ctx.lightVertex(ctx, FACE_FRONT, v);
    }
    if (missing & VERTEX_BACK_LIT) {
        // Antialiased line strips are joined by the packed colour, which must be the front one.
        const uint32_t front = v.packedColor;
        ctx.lightVertex(ctx, FACE_BACK, v);
        if (missing & VERTEX_FRONT_LIT) v.packedColor = front;
    }
    v.normal = objectNormal;
    v.flags = (before | missing) & ~VERTEX_TWO_SIDED;
    return before;
}

}  // namespace

uint32_t CompleteVertex2(GLContext& ctx, Vertex& v, uint32_t needs) {
    return Complete<2>(ctx, v, needs);
}

uint32_t CompleteVertex3(GLContext& ctx, Vertex& v, uint32_t needs) {
    return Complete<3>(ctx, v, needs);
}

uint32_t CompleteVertex4(GLContext& ctx, Vertex& v, uint32_t needs) {
    return Complete<4>(ctx, v, needs);
}

void ForceCompletion(GLContext& ctx, Vertex& v, uint32_t needs) {
    constexpr CompleteVertexProc BY_SIZE[] = {CompleteVertex2, CompleteVertex3, CompleteVertex4};
    if (needs & ~v.flags) BY_SIZE[VertexSize(v.flags) - 2](ctx, v, needs);
}

}  // namespace kestrel
