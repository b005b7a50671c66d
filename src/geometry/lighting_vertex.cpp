// GL's lighting equation for one vertex, in both colour modes.
#include "geometry/lighting_vertex.h"

#include <cmath>

#include "geometry/lighting_tables.h"

namespace kestrel {
namespace {

// Computes a vertex's lit colour or colour index by summing over the enabled lights. For each
// light a Reflection says how strongly its ambient, diffuse and specular parts count; the colour
// path weights the light's products with it, the index path its luminances. Lights with prepared
// directions use them directly, while general ones work out direction, attenuation and spot factor
// from the eye position. The General template argument removes that second way from the procedures
// for infinite lights. The derived state in the context must be validated beforehand, as these
// functions only read it.
constexpr Vec3 TOWARD_INFINITE_VIEWER = {0, 0, 1};

// How much of each of a light's three colours reaches the viewer.
struct Reflection {
    float ambient, diffuse, specular;
};

Vec3 Scaled(const Vec3& v, float factor) { return {v.x * factor, v.y * factor, v.z * factor}; }
Vec3 Sum(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

Vec3 UnitVector(const Vec3& v) {
    const float lengthSquared = Dot(v, v);
    // A zero vector stays zero, so its dot products are 0 and no inverse root of 0 is taken.
    if (lengthSquared <= 0) return {};
    return lengthSquared == 1 ? v : Scaled(v, InverseSqrt(lengthSquared));
}

// The vector from point a to point b, times a.w * b.w when both are finite.
Vec3 HomogeneousDifference(const Vec4& a, const Vec4& b) {
    // Cross-multiplying by w avoids two divisions. From (1, 0, 0, 1) to (4, 0, 0, 2) gives 4 * 1 -
    // 1 * 2 = 2, which over the weight 1 * 2 is the true distance, 1.
    if (a.w != 0 && b.w != 0) return Sum(Scaled(b.xyz(), a.w), Scaled(a.xyz(), -b.w));
    // Point b is at infinity, so its coordinates are the direction, wherever a lies.
    if (a.w != 0) return b.xyz();
    if (b.w != 0) return Scaled(a.xyz(), -1);
    return Sum(b.xyz(), Scaled(a.xyz(), -1));
}

Reflection Reflect(const MaterialDerived& material, const Vec3& normal, const Vec3& toLight,
                   const Vec3& halfVector, float strength) {
    const float incidence = Dot(normal, toLight);
    // A light behind the surface gives neither a diffuse part nor a highlight, but its ambient
    // part remains. The negated test also catches a NaN.
    if (!(incidence > 0)) return {strength, 0, 0};
    const float highlight = LookUpPower(material.specular, Dot(normal, halfVector));
    return {strength, strength * incidence, strength * highlight};
}

float Attenuation(const LightRecord& light, float distanceSquared) {
    // An infinite light has no distance to fade over.
    if (light.eyePosition.w == 0) return 1;
    // Without distance terms the stored inverse saves the root and the division.
    if (light.linearAttenuation == 0 && light.quadraticAttenuation == 0)
        return light.inverseConstantAttenuation;
    // With constant 1, linear 0.5, quadratic 0 and a squared distance of 4, this is 1 / (1 + 0.5 *
    // 2) = 0.5.
    return 1 / (light.constantAttenuation + light.linearAttenuation * std::sqrt(distanceSquared) +
                light.quadraticAttenuation * distanceSquared);
}

float SpotFactor(const LightRecord& light, const Vec3& toLight) {
    if (!light.isSpot) return 1;
    // The sign turns the vector round, to run from the light to the vertex as the spot direction
    // does.
    const float cosine = -Dot(toLight, light.spotDirection);
    return cosine < light.cosCutoff ? 0 : LookUpPower(light.spot, cosine);
}

Reflection ReflectGeneralLight(const GLContext& ctx, const MaterialDerived& material,
                               const LightRecord& light, const Vec3& normal, const Vec4& eye) {
    Vec3 difference = HomogeneousDifference(eye, light.eyePosition);
    // A weight of 0 means that a point is at infinity and the difference is already a plain
    // direction. Otherwise the division restores the true length, which attenuation needs.
    if (const float weight = eye.w * light.eyePosition.w; weight != 0 && weight != 1)
        difference = Scaled(difference, 1 / weight);
    const Vec3 toLight = UnitVector(difference);

    const float spot = SpotFactor(light, toLight);
    // Outside the cone the light's ambient part is dropped too, unlike for a light behind the
    // surface.
    if (spot == 0) return {};
    // The viewer sits at the origin of eye space, so the vector towards it is the negated
    // position.
    const Vec3 toViewer =
        ctx.state.lighting.localViewer ? UnitVector(Scaled(eye.xyz(), -1)) : TOWARD_INFINITE_VIEWER;
    return Reflect(material, normal, toLight, UnitVector(Sum(toLight, toViewer)),
                   spot * Attenuation(light, Dot(difference, difference)));
}

// Calls add(light, reflection) for each enabled light.
template <bool General, class Add>
void ForEachReflection(const GLContext& ctx, Face face, const Vertex& v, Add add) {
    const MaterialDerived& material = ctx.materialDerived[face];
    // The back face is lit as if its normal pointed the other way.
    const Vec3 normal = face == FACE_BACK ? Scaled(v.normal, -1) : v.normal;
    // Infinite spot lights take the general path, but ask for no eye coordinates.
    const Vec4 eye =
        General && (ctx.vertexNeeds.face[face] & VERTEX_EYE) ? v.eye : Vec4{0, 0, 0, 1};
    for (const LightRecord* light = ctx.enabledLights; light; light = light->next) {
        // A vertex with w of 0 is itself at infinity, where the prepared direction does not hold,
        // so each light is then computed in full.
        if (General && (light->needsGeneralPath || eye.w == 0))
            add(*light, ReflectGeneralLight(ctx, material, *light, normal, eye));
        else
            add(*light, Reflect(material, normal, light->eyeDirection.xyz(),
                                light->eyeHalfVector.xyz(), 1));
    }
}

template <bool General>
void LightColor(const GLContext& ctx, Face face, Vertex& v) {
    const MaterialDerived& material = ctx.materialDerived[face];
    Color sum = material.baseColor;
    ForEachReflection<General>(ctx, face, v, [&](const LightRecord& light, const Reflection& r) {
        const LightProducts& products = light.products[face];
        sum = sum + products.ambient * r.ambient;
        if (r.diffuse != 0) sum = sum + products.diffuse * r.diffuse;
        if (r.specular != 0) sum = sum + products.specular * r.specular;
    });

    // Packed from the floats as stored: the x87 may still hold the sums wider.
    const auto limited = [](float channel) {
        return Clamp(RoundToFloat(channel), 0.0f, COLOR_SCALE);
    };
    // Alpha comes from the material's diffuse alpha alone; the lights do not add to it.
    const Color color = {limited(sum.r), limited(sum.g), limited(sum.b), material.alpha};
    v.faceColor(face) = color;
    // The vertex has one packed colour for both faces, so the face lit last leaves its own.
    v.packedColor = PackColor(color);
}

template <bool General>
float LitIndex(const GLContext& ctx, Face face, const Vertex& v) {
    float diffuse = 0, specular = 0;
    ForEachReflection<General>(ctx, face, v, [&](const LightRecord& light, const Reflection& r) {
        diffuse += r.diffuse * light.diffuseLuminance;
        specular += r.specular * light.specularLuminance;
    });

    const MaterialParams& params = ctx.state.lighting.material[face];
    const MaterialDerived& material = ctx.materialDerived[face];
    // At full highlight the index is at its maximum; returning here also keeps 1 - specular from
    // turning negative below.
    if (specular >= 1) return params.specularIndex;
    // With indexes 10, 20 and 30 for ambient, diffuse and specular, a diffuse sum of 0.5 and a
    // specular sum of 0.25 give 10 + 0.25 * 20 + 0.75 * 0.5 * 10 = 18.75.
    return Min(params.ambientIndex + specular * material.specularIndexRange +
                   (1 - specular) * diffuse * material.diffuseIndexRange,
               params.specularIndex);
}

// In fixed point, as pixel transfer shifts and offsets an index.
float ShiftAndOffsetIndex(const GLContext& ctx, Face face, float index) {
    constexpr int64_t FIXED_ONE = 256;
    constexpr int MAX_SHIFT = 31;
    const int shift =
        Clamp(TruncateToInt(ctx.state.lighting.material[face].indexShift), -MAX_SHIFT, MAX_SHIFT);
    // Eight fraction bits, rounded. Index 3.5 with shift 1 and offset 2 becomes 896, shifted 1792,
    // plus 512 is 2304, and so 9. The 64-bit type leaves room for a left shift by 31.
    int64_t fixed = TruncateToInt(index * FIXED_ONE + 0.5f);
    fixed = shift > 0 ? fixed << shift : fixed >> -shift;
    // The offset loses its fraction and is added after the shift, so it is not shifted itself.
    fixed += TruncateToInt(*ctx.materialDerived[face].indexOffsetSource) * FIXED_ONE;
    return float(fixed) / FIXED_ONE;
}

}  // namespace

void LightVertexRgba(GLContext& ctx, Face face, Vertex& v) { LightColor<true>(ctx, face, v); }

void LightVertexRgbaInfinite(GLContext& ctx, Face face, Vertex& v) {
    LightColor<false>(ctx, face, v);
}

void LightVertexIndex(GLContext& ctx, Face face, Vertex& v) {
    const float index = LitIndex<true>(ctx, face, v);
    // This procedure is chosen whether or not indexes are adjusted, so it has to test for itself;
    // the tracked index may also change between vertices.
    const bool adjusted = ctx.state.lighting.material[face].indexShift != 0 ||
                          *ctx.materialDerived[face].indexOffsetSource != 0;
    v.faceColor(face).r = adjusted ? ShiftAndOffsetIndex(ctx, face, index) : index;
}

void LightVertexIndexSimple(GLContext& ctx, Face face, Vertex& v) {
    v.faceColor(face).r = LitIndex<false>(ctx, face, v);
}

// Adjusts without a test: a face with no shift or offset still has its index rounded to a multiple
// of 1/256.
void LightVertexIndexSimpleTwo(GLContext& ctx, Face face, Vertex& v) {
    v.faceColor(face).r = ShiftAndOffsetIndex(ctx, face, LitIndex<false>(ctx, face, v));
}

// Stands in while lighting is off and leaves the vertex as it is.
void SkipLighting(GLContext&, Face, Vertex&) {}

}  // namespace kestrel
