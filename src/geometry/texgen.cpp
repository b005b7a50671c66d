// A vertex's final texture coordinates: generated where that is enabled, then taken through the
// texture matrix.
#include <cmath>

#include "geometry/batch.h"

namespace kestrel {
namespace {

// Produces the texture coordinates a vertex ends up with. PickTexGenProcs looks at the enables,
// the modes and the texture matrix, stores the cheapest fitting proc for ordinary and raster
// vertices alike, and records which vertex fields generation reads. It has to run again when any
// of those inputs change. The chosen proc starts from the given coordinates, overwrites the
// generated ones, and passes all four through the texture matrix.
constexpr int TEX_COORDINATES = 4;

bool IsGenerated(const GLContext& ctx, int coordinate) {
    // Relies on the enable bits of s, t, r and q following one another upwards.
    return ctx.state.textureEnables & (ENABLE_TEXGEN_S << coordinate);
}

Vec4 GivenCoords(const Vertex& v) { return std::bit_cast<Vec4>(v.texCoord); }

void StoreTransformed(const GLContext& ctx, Vertex& v, Vec4 coords) {
    const Matrix& matrix = ctx.textureStack.top->matrix;
    // Source and destination are the same local copy, which the transform procs allow.
    matrix.transform4(coords, &coords.x, matrix);
    v.texCoord = std::bit_cast<TexCoord>(coords);
}

// Sets s and t.
void GenerateSphereMapST(const GLContext& ctx, const Vertex& v, Vec4& coords) {
    const Vec3 u = ctx.normalizeVector(v.eye.xyz());
    const Vec3& n = v.normal;
    const float twice = 2 * Dot(n, u);
    // The eye direction reflected about the normal, with 1 added to z. For u = (0, 0, -1) and n =
    // (0, 0, 1), `twice` is -2, this is (0, 0, 2), m is 4, and s and t are both 0.5.
    const Vec3 shifted = {u.x - twice * n.x, u.y - twice * n.y, u.z - twice * n.z + 1};
    const float m = 2 * std::sqrt(Dot(shifted, shifted));
    // m is zero when the reflection is exactly (0, 0, -1); the centre of the map then stands in
    // for a division by zero.
    coords.x = (m != 0 ? shifted.x / m : 0) + 0.5f;
    coords.y = (m != 0 ? shifted.y / m : 0) + 0.5f;
}

float LinearCoord(const TexGenCoord& gen, GLenum mode, const Vertex& v) {
    // Any mode but GL_EYE_LINEAR is taken as object linear, so callers must deal with
    // GL_SPHERE_MAP first.
    return mode == GL_EYE_LINEAR ? Dot(gen.eyePlane, v.eye) : Dot(gen.objectPlane, v.object);
}

void GenerateTexCoords(GLContext& ctx, Vertex& v) {
    Vec4 coords = GivenCoords(v), sphere = coords;
    // PickTexGenProcs asks for the normal only for sphere mapping, so this bit also tells whether
    // any coordinate uses it. The result is kept apart because s and t may have different modes.
    if (ctx.texGenNeeds & VERTEX_NORMAL) GenerateSphereMapST(ctx, v, sphere);
    for (int i = 0; i < TEX_COORDINATES; i++) {
        const TexGenCoord& gen = ctx.state.texture.gen[i];
        if (IsGenerated(ctx, i))
            coords[i] = gen.mode == GL_SPHERE_MAP ? sphere[i] : LinearCoord(gen, gen.mode, v);
    }
    StoreTransformed(ctx, v, coords);
}

// For when just s and t are generated, both by `Mode`.
template <GLenum Mode>
void GeneratePair(GLContext& ctx, Vertex& v) {
    // r and q keep their given values up to the matrix.
    Vec4 coords = GivenCoords(v);
    if constexpr (Mode == GL_SPHERE_MAP)
        GenerateSphereMapST(ctx, v, coords);
    else
        for (int i = 0; i < 2; i++) coords[i] = LinearCoord(ctx.state.texture.gen[i], Mode, v);
    StoreTransformed(ctx, v, coords);
}

constexpr VertexProc GenerateTexCoordsEyeLinear = GeneratePair<GL_EYE_LINEAR>;
constexpr VertexProc GenerateTexCoordsObjectLinear = GeneratePair<GL_OBJECT_LINEAR>;
constexpr VertexProc GenerateTexCoordsSphereMap = GeneratePair<GL_SPHERE_MAP>;

void TransformCurrentTexCoords(GLContext& ctx, Vertex& v) {
    StoreTransformed(ctx, v, GivenCoords(v));
}

VertexProc ChooseTexGenProc(const GLContext& ctx) {
    const uint32_t generated = ctx.state.textureEnables & ENABLE_TEXGEN_ANY;
    if (!generated) {
        // With nothing generated and an identity matrix, the given coordinates are already final.
        if (ctx.textureStack.top->matrix.kind == MATRIX_IDENTITY) return DoNothing;
        return TransformCurrentTexCoords;
    }
    const GLenum mode = ctx.state.texture.gen[0].mode;
    // The pair procs handle exactly s and t in one shared mode. Anything else, such as s alone or
    // r as well, takes the general loop.
    if (generated != (ENABLE_TEXGEN_S | ENABLE_TEXGEN_T) || mode != ctx.state.texture.gen[1].mode)
        return GenerateTexCoords;
    return mode == GL_EYE_LINEAR      ? GenerateTexCoordsEyeLinear
           : mode == GL_OBJECT_LINEAR ? GenerateTexCoordsObjectLinear
                                      : GenerateTexCoordsSphereMap;
}

}  // namespace

void PickTexGenProcs(GLContext& ctx) {
    ctx.generateTexCoords = ctx.generateRasterTexCoords = ChooseTexGenProc(ctx);
    ctx.texGenNeeds = 0;
    for (int i = 0; i < TEX_COORDINATES; i++) {
        // A disabled coordinate still has a mode, which must not add needs.
        if (!IsGenerated(ctx, i)) continue;
        const GLenum mode = ctx.state.texture.gen[i].mode;
        // Sphere mapping needs both fields: with s object linear and t sphere mapped, the result
        // is VERTEX_EYE | VERTEX_NORMAL.
        if (mode != GL_OBJECT_LINEAR) ctx.texGenNeeds |= VERTEX_EYE;
        if (mode == GL_SPHERE_MAP) ctx.texGenNeeds |= VERTEX_NORMAL;
    }
}

}  // namespace kestrel
