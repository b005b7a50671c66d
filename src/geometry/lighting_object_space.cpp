// The front face lit as the vertex routines light it: in object space, with the same terms in the
// same order, rounded where the routine rounds, and the same table look-up and limits. A vertex
// that completion lights thus gets the colour that a routine would have given it.
#include "geometry/batch.h"
#include "geometry/lighting_vertex.h"
#include "geometry/matrix.h"
#include "geometry/transform.h"

namespace kestrel {
namespace {

constexpr int LAST_ENTRY = EXPONENT_TABLE_SIZE - 1;

// As a routine tests a stored float: its bits as a signed integer, so -0 is not positive and a
// NaN without its sign is.
bool IsPositive(float value) { return int32_t(FloatBits(value)) > 0; }

// By the bits, as a routine limits a channel: below 0 (-0 too) gives 0, and from the scale on (a
// NaN without its sign too) the scale.
float LimitedLikeRoutine(float channel) {
    constexpr uint32_t MAXIMUM = FloatBits(COLOR_SCALE);
    const uint32_t bits = FloatBits(channel);
    if (bits < MAXIMUM) return channel;
    return int32_t(bits) >= int32_t(MAXIMUM) ? COLOR_SCALE : 0;
}

// The entry that a conversion under round-to-nearest picks, ties to even, for a position that is
// not negative; past the table, and for a NaN, the last one.
template <class Number>
int NearestEntry(Number position) {
    if (!(position < EXPONENT_TABLE_SIZE)) return LAST_ENTRY;
    int index = int(position);
    const Number fraction = position - index;  // exact
    if (fraction > Number(0.5) || (fraction == Number(0.5) && index % 2)) ++index;
    return Min(index, LAST_ENTRY);
}

template <class Steps>
struct ObjectSpaceLighting {
    using Number = typename Steps::Number;

    GLContext& ctx;
    const Vec3& normal;
    // RGBA: red, green and blue. Colour index: the diffuse and the specular sum.
    Number sums[3];

    static Number Product(float a, float b) { return Steps::Step(Number(a) * b); }

    Number DotWithNormal(const Vec4& vector) const {
        const Number sum = Steps::Step(Product(normal.x, vector.x) + Product(normal.y, vector.y));
        return Steps::Step(sum + Product(normal.z, vector.z));
    }

    void Add(int first, float factor, const float* weights, int count) {
        for (int i = 0; i < count; ++i)
            sums[first + i] = Steps::Step(sums[first + i] + Product(factor, weights[i]));
    }

    // False when the light is behind the surface.
    bool AddLight(const LightRecord& light) {
        const bool rgba = ctx.visual.rgba;
        const LightProducts& products = light.products[FACE_FRONT];
        const float incidence = float(DotWithNormal(light.objectDirection));
        if (!IsPositive(incidence)) return false;
        if (rgba)
            Add(0, incidence, &products.diffuse.r, 3);
        else
            Add(0, incidence, &light.diffuseLuminance, 1);

        const ExponentLookup& table = ctx.materialDerived[FACE_FRONT].specular;
        const float highlight =
            float(Steps::Step(DotWithNormal(light.objectHalfVector) - table.start));
        if (!IsPositive(highlight)) return true;
        const float power = table.entries[NearestEntry(Product(highlight, table.scale))];
        if (rgba)
            Add(0, power, &products.specular.r, 3);
        else
            Add(1, power, &light.specularLuminance, 1);
        return true;
    }

    void StoreColor(Vertex& v) const {
        Color& color = v.frontColor;
        for (int i = 0; i < 3; ++i) color[i] = LimitedLikeRoutine(float(sums[i]));
        color.a = ctx.materialDerived[FACE_FRONT].alpha;
        v.packedColor = PackColor(color);
    }

    // ambient + (1 - s) * d * diffuse range + s * specular range, at most the specular index.
    void StoreIndex(Vertex& v) const {
        const MaterialParams& params = ctx.state.lighting.material[FACE_FRONT];
        const MaterialDerived& material = ctx.materialDerived[FACE_FRONT];
        const float diffuse = float(sums[0]), specular = float(sums[1]);
        float& index = v.frontColor.r;
        if (int32_t(FloatBits(specular)) >= int32_t(FloatBits(1.0f))) {
            index = params.specularIndex;
            return;
        }
        Number value = Steps::Step(Steps::Step(Number(1) - specular) * diffuse);
        value = Steps::Step(value * material.diffuseIndexRange);
        value = Steps::Step(value + Product(specular, material.specularIndexRange));
        value = Steps::Step(value + params.ambientIndex);
        index = float(value);
        if (IsPositive(float(Steps::Step(value - params.specularIndex))))
            index = params.specularIndex;
    }

    // When the only light is behind the surface.
    void StoreDark(Vertex& v) const {
        if (!ctx.visual.rgba) {
            v.frontColor.r = ctx.state.lighting.material[FACE_FRONT].ambientIndex;
            return;
        }
        for (int i = 0; i < 3; ++i) v.frontColor[i] = ctx.frontSceneColor[i];
        v.frontColor.a = ctx.materialDerived[FACE_FRONT].alpha;
        v.packedColor = PackColor(v.frontColor);
    }

    void Light(Vertex& v) {
        for (int i = 0; i < 3; ++i) sums[i] = ctx.visual.rgba ? ctx.frontAmbientSum[i] : 0;
        const LightRecord* first = ctx.enabledLights;
        for (const LightRecord* light = first; light; light = light->next)
            if (!AddLight(*light) && !first->next) return StoreDark(v);
        ctx.visual.rgba ? StoreColor(v) : StoreIndex(v);
    }
};

}  // namespace

void LightFrontInObjectSpace(GLContext& ctx, Vertex& v, const Vec3& objectNormal) {
    ModelviewWithInverse(ctx);  // brings the object-space light vectors up to date
    if (IsAffineVertex(ctx, v))
        ObjectSpaceLighting<WideSteps>{ctx, objectNormal, {}}.Light(v);
    else
        ObjectSpaceLighting<FloatSteps>{ctx, objectNormal, {}}.Light(v);
}

}  // namespace kestrel
