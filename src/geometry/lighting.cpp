// Keeps the derived lighting state in step with the lights, the materials, the modelview matrix and
// the current colour, and picks the lighting procedure.
#include "geometry/lighting.h"

#include <cmath>
#include <cstring>

#include "geometry/lighting_tables.h"
#include "geometry/lighting_vertex.h"

namespace kestrel {
namespace {

// Turns GL light and material parameters into records that vertex lighting reads without further
// derivation. Validation links the enabled lights into a list, moves their vectors to object
// space, multiplies light colours by material colours for each face, then picks one lighting
// procedure from the result. Material commands and colour tracking enter later, at the per-face
// update, and pass a mask of what changed so that only dependent values are redone. These steps
// share the list of enabled lights in the context, so it must be built before the rest runs.
constexpr Face FACES[] = {FACE_FRONT, FACE_BACK};

Color LimitedToScale(Color color) {
    for (int i = 0; i < 4; ++i) color[i] = Clamp(color[i], 0.0f, COLOR_SCALE);
    return color;
}

// ---- Lights

// `color` is in the colour scale; the result is not.
float Luminance(const Color& color) {
    // The weights add up to 1, so white at full scale gives 0.30 + 0.59 + 0.11 = 1.
    return (0.30f * color.r + 0.59f * color.g + 0.11f * color.b) / COLOR_SCALE;
}

Vec4 UnitDirection(const GLContext& ctx, const Vec3& vector) {
    const Vec3 unit = ctx.normalizeVector(vector);
    // A w of 0 marks a direction, which a translation does not move.
    return {unit.x, unit.y, unit.z, 0};
}

// The product with the transpose of `matrix`.
Vec4 TransformPoint4(const Vec4& vector, const Matrix& matrix) {
    Vec4 result;
    for (int i = 0; i < 4; ++i) {
        const float* column = &matrix.m[4 * i];
        result[i] = Dot(Vec4{column[0], column[1], column[2], column[3]}, vector);
    }
    return result;
}

void DeriveLight(GLContext& ctx, const LightParams& params, LightRecord& light) {
    light.params = &params;
    light.eyePosition = params.eyePosition;

    // Without a cutoff the spot fields keep older values; SpotFactor tests isSpot before it reads
    // them.
    light.isSpot = params.spotCutoff != NO_SPOT_CUTOFF;
    if (light.isSpot) {
        light.spotDirection = params.eyeSpotDirection;
        // Kept as a cosine so that the cone test is one comparison with a dot product: a cutoff of
        // 60 degrees gives 0.5.
        light.cosCutoff = std::cos(params.spotCutoff * RADIANS_PER_DEGREE);
        SetLookupExponent(ctx, light.spot, params.spotExponent);
    }

    light.constantAttenuation = params.constantAttenuation;
    light.linearAttenuation = params.linearAttenuation;
    light.quadraticAttenuation = params.quadraticAttenuation;
    if (params.constantAttenuation != 0)
        light.inverseConstantAttenuation = 1 / params.constantAttenuation;

    // Only the colour-index sums read the luminances; in RGBA mode the light products take their
    // place.
    if (!ctx.visual.rgba) {
        light.diffuseLuminance = Luminance(params.diffuse);
        light.specularLuminance = Luminance(params.specular);
    }

    light.needsGeneralPath =
        ctx.state.lighting.localViewer || light.isSpot || params.eyePosition.w != 0;
    // On the general path both vectors depend on the vertex, so there is nothing to prepare.
    if (light.needsGeneralPath) return;
    const Vec4 direction = UnitDirection(ctx, params.eyePosition.xyz());
    light.eyeDirection = direction;
    // The viewer is taken to be infinitely far along +z, so the half vector is the light's
    // direction plus (0, 0, 1), made unit length. A light along (1, 0, 0) gives (1, 0, 1), which
    // becomes about (0.707, 0, 0.707).
    light.eyeHalfVector = UnitDirection(ctx, {direction.x, direction.y, direction.z + 1});
}

// Links the records in place, allocating nothing. `link` points at the pointer to fill next, first
// the list head and then each record's `next`, so an empty list needs no special case and ends as
// null. Enable bits 101 give light 0, then light 2.
void BuildEnabledLightList(GLContext& ctx) {
    LightRecord** link = &ctx.enabledLights;
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (!(ctx.state.lightEnables & 1u << i)) continue;
        LightRecord& light = ctx.lightRecords[i];
        DeriveLight(ctx, ctx.state.lighting.lights[i], light);
        *link = &light;
        link = &light.next;
    }
    *link = nullptr;
}

// ---- Materials

void UpdateMaterialDerived(GLContext& ctx, Face face, uint32_t changes) {
    // The specular colour enters only the light products, so a change to it alone, or no change,
    // leaves nothing to do here.
    if (!(changes & ~MATERIAL_SPECULAR)) return;
    const MaterialParams& params = ctx.state.lighting.material[face];
    MaterialDerived& derived = ctx.materialDerived[face];
    // Asked for on each other change too, because it returns at once when the table already has
    // this exponent.
    SetLookupExponent(ctx, derived.specular, params.shininess);
    if (changes & (MATERIAL_AMBIENT | MATERIAL_EMISSION))
        derived.baseColor = ctx.state.lighting.modelAmbient * params.ambient + params.emission;
    if (changes & MATERIAL_DIFFUSE)
        derived.alpha = Clamp(params.diffuse.a, 0.0f, 1.0f) * COLOR_SCALE;
    if (changes & MATERIAL_INDEXES) {
        // Stored as distances from the ambient index, so a vertex only scales them and adds the
        // ambient index.
        derived.diffuseIndexRange = params.diffuseIndex - params.ambientIndex;
        derived.specularIndexRange = params.specularIndex - params.ambientIndex;
    }
}

// Covers only the lights in the list. A light enabled later has no valid products until validation
// runs this with MATERIAL_ALL.
void UpdateLightProducts(GLContext& ctx, Face face, uint32_t changes) {
    const MaterialParams& material = ctx.state.lighting.material[face];
    for (LightRecord* light = ctx.enabledLights; light; light = light->next) {
        const LightParams& params = *light->params;
        LightProducts& products = light->products[face];
        if (changes & MATERIAL_AMBIENT) products.ambient = params.ambient * material.ambient;
        if (changes & MATERIAL_DIFFUSE) products.diffuse = params.diffuse * material.diffuse;
        if (changes & MATERIAL_SPECULAR) products.specular = params.specular * material.specular;
    }

    // The scene colour is kept for the front face alone and depends on nothing but the base colour
    // and the ambient products. The base colour must already be up to date, hence the order in
    // UpdateFace.
    if (face != FACE_FRONT || !(changes & (MATERIAL_AMBIENT | MATERIAL_EMISSION))) return;
    Color scene = ctx.materialDerived[face].baseColor;
    for (const LightRecord* light = ctx.enabledLights; light; light = light->next)
        scene = scene + light->products[face].ambient;
    // Kept unclamped, because diffuse and specular terms are still to be added and the limit
    // applies to the final sum; the clamped copy serves vertices that receive no such term.
    ctx.frontAmbientSum = scene;
    ctx.frontSceneColor = LimitedToScale(scene);
}

void UpdateFace(GLContext& ctx, Face face, uint32_t changes) {
    UpdateMaterialDerived(ctx, face, changes);
    UpdateLightProducts(ctx, face, changes);
}

void UpdateIndexOffsetSources(GLContext& ctx) {
    const LightingAttribs& lighting = ctx.state.lighting;
    for (Face face : FACES) {
        // Comparing with the opposite face lets GL_FRONT_AND_BACK count as tracking for both
        // faces.
        const GLenum otherFace = face == FACE_FRONT ? GL_BACK : GL_FRONT;
        const bool tracked =
            (ctx.state.enables & ENABLE_INDEX_MATERIAL) && lighting.indexMaterialFace != otherFace;
        // A pointer rather than a copy, so a new current index reaches the next lit vertex without
        // another update.
        ctx.materialDerived[face].indexOffsetSource =
            tracked ? &ctx.state.current.index : &lighting.material[face].indexOffset;
    }
}

// ---- The lighting procedure

bool AdjustsLitIndexes(const GLContext& ctx) {
    // Both faces are checked because one procedure serves them both.
    for (const MaterialParams& material : ctx.state.lighting.material)
        if (material.indexOffset != 0 || material.indexShift != 0) return true;
    return ctx.state.enables & ENABLE_INDEX_MATERIAL;
}

// Reads the flags that DeriveLight set, so the list must be current. One general light sends the
// whole list to a general procedure, which still takes the short way for the other lights. With no
// light enabled the simple procedures are chosen.
LightVertexProc ChooseLightingProcedure(const GLContext& ctx) {
    if (!(ctx.state.enables & ENABLE_LIGHTING)) return SkipLighting;
    bool general = false;
    for (const LightRecord* light = ctx.enabledLights; light; light = light->next)
        general |= light->needsGeneralPath;
    if (ctx.visual.rgba) return general ? LightVertexRgba : LightVertexRgbaInfinite;
    if (general) return LightVertexIndex;
    return AdjustsLitIndexes(ctx) ? LightVertexIndexSimpleTwo : LightVertexIndexSimple;
}

void PickLightingProcedure(GLContext& ctx) {
    const LightVertexProc procedure = ChooseLightingProcedure(ctx);
    ctx.lightVertex = ctx.lightRasterVertex = procedure;
    // Skipped lighting and adjusted indexes both count as not plain, which keeps
    // LightsInObjectSpace false for them.
    ctx.plainLighting = procedure == LightVertexRgbaInfinite || procedure == LightVertexIndexSimple;
}

// ---- Colour material

template <uint32_t Tracked>
void TrackCurrentColor(GLContext& ctx, Face face) {
    const Color& color = ctx.state.current.color;
    MaterialParams& material = ctx.state.lighting.material[face];
    if constexpr (Tracked & MATERIAL_AMBIENT) material.ambient = color;
    if constexpr (Tracked & MATERIAL_DIFFUSE) material.diffuse = color;
    if constexpr (Tracked & MATERIAL_SPECULAR) material.specular = color;
    if constexpr (Tracked & MATERIAL_EMISSION) {
        material.givenEmission = color;
        // The reflectances stay unscaled because they multiply light colours already in the colour
        // scale. Emission is added directly, so it has to be scaled itself; givenEmission keeps
        // the colour as it came.
        material.emission = color * COLOR_SCALE;
    }
    // The tracked bits never include MATERIAL_INDEXES, so the choice of procedure cannot change
    // here.
    UpdateFace(ctx, face, Tracked);
}

auto ColorMaterialModeProc(GLenum mode) {
    switch (mode) {
        case GL_AMBIENT: return &TrackCurrentColor<MATERIAL_AMBIENT>;
        case GL_DIFFUSE: return &TrackCurrentColor<MATERIAL_DIFFUSE>;
        case GL_SPECULAR: return &TrackCurrentColor<MATERIAL_SPECULAR>;
        case GL_EMISSION: return &TrackCurrentColor<MATERIAL_EMISSION>;
        // The remaining mode, GL_AMBIENT_AND_DIFFUSE.
        default: return &TrackCurrentColor<MATERIAL_AMBIENT | MATERIAL_DIFFUSE>;
    }
}

template <bool BothFaces>
void ApplyColorMaterial(GLContext& ctx) {
    // Vertices given earlier are lit by the material as it was.
    if (ctx.beginMode == BEGIN_INSIDE && ctx.vertexNeeds.clipped) ctx.completeBufferedVertices(ctx);
    if constexpr (BothFaces)
        for (Face face : FACES) ctx.colorMaterialMode(ctx, face);
    else
        ctx.colorMaterialMode(ctx, ctx.colorMaterialTarget);
    // This procedure replaces RefreshCurrentColor as the colour hook, so with lighting off it has
    // to do that work too.
    if (!(ctx.state.enables & ENABLE_LIGHTING)) RefreshCurrentColor(ctx);
}

constexpr ContextProc ApplyColorMaterialFace = ApplyColorMaterial<false>;
constexpr ContextProc ApplyColorMaterialBoth = ApplyColorMaterial<true>;

}  // namespace

void ValidateLighting(GLContext& ctx) {
    if (ctx.dirtyGroups & DIRTY_LIGHTING) {
        // The list comes first: the two steps after it walk it.
        BuildEnabledLightList(ctx);
        TransformLightsToObject(ctx);
        for (Face face : FACES) UpdateFace(ctx, face, MATERIAL_ALL);
    }
    // Done even when the lighting group is clean, since the choice also depends on enable bits.
    UpdateIndexOffsetSources(ctx);
    PickLightingProcedure(ctx);
}

void UpdateMaterialProducts(GLContext& ctx, uint32_t frontChanges, uint32_t backChanges) {
    UpdateFace(ctx, FACE_FRONT, frontChanges);
    UpdateFace(ctx, FACE_BACK, backChanges);

    // An index shift or offset decides who may light a vertex, and brings no validation.
    if (!((frontChanges | backChanges) & MATERIAL_INDEXES)) return;
    const bool wasPlain = ctx.plainLighting;
    PickLightingProcedure(ctx);
    // The vertex routines depend on plainLighting, so they are picked again only when it flips.
    if (ctx.plainLighting != wasPlain) ctx.pickVertexProcs(ctx);
}

// Uses the stored inverse as it stands and does not bring it up to date; a caller with a changed
// matrix must do that first.
void TransformLightsToObject(GLContext& ctx) {
    for (LightRecord* light = ctx.enabledLights; light; light = light->next) {
        const Matrix& inverse = ctx.modelviewStack.top->inverse;
        light->objectDirection = TransformPoint4(light->eyeDirection, inverse);
        light->objectHalfVector = TransformPoint4(light->eyeHalfVector, inverse);
    }
}

// The inverse may be stale here; once updated, it has the kind of its matrix.
bool LightsInObjectSpace(const GLContext& ctx) {
    // With GL_NORMALIZE on, a dot product with the untransformed normal would miss the rescaling,
    // and two-sided lighting needs a back colour as well.
    return ctx.plainLighting &&
           !(ctx.state.enables & (ENABLE_FOG | ENABLE_COLOR_MATERIAL | ENABLE_NORMALIZE)) &&
           !(ctx.featureFlags & FEATURE_TWO_SIDED) &&
           ctx.modelviewStack.top->matrix.kind != MATRIX_GENERAL;
}

void PickColorMaterialProcs(GLContext& ctx) {
    // Colour-index mode keeps this, as neither the scaled colour nor colour material applies
    // there.
    ctx.currentColorChanged = DoNothing;
    if (!ctx.visual.rgba) return;

    if (!(ctx.state.enables & ENABLE_LIGHTING)) {
        ctx.currentColorChanged = RefreshCurrentColor;
        RefreshCurrentColor(ctx);  // it was not kept while lighting was on
    }
    if (!(ctx.state.enables & ENABLE_COLOR_MATERIAL)) return;

    const GLenum face = ctx.state.lighting.colorMaterialFace;
    // GL_FRONT_AND_BACK also gives the front here, but the procedure for both faces does not read
    // the target.
    ctx.colorMaterialTarget = face == GL_BACK ? FACE_BACK : FACE_FRONT;
    ctx.colorMaterialMode = ColorMaterialModeProc(ctx.state.lighting.colorMaterialParam);
    ctx.currentColorChanged =
        face == GL_FRONT_AND_BACK ? ApplyColorMaterialBoth : ApplyColorMaterialFace;
}

// Runs for every glColor, hence all four channels at once and no branch.
void RefreshCurrentColor(GLContext& ctx) {
    using Channels = float __attribute__((vector_size(sizeof(Color))));
    CurrentAttribs& current = ctx.state.current;
    Channels color;
    std::memcpy(&color, &current.color, sizeof color);
    // A comparison with NaN is false, so a NaN channel becomes 0, as negative ones do.
    color = color > 0 ? color : 0;
    color = (color < 1 ? color : 1) * COLOR_SCALE;
    std::memcpy(&current.scaledColor, &color, sizeof color);

    // The low byte of each sum is the rounded channel, of the float as stored: the x87 may still
    // hold the product wider.
    asm("" : "+m"(color));
    color += ROUNDING_BIAS;
    uint8_t sums[4][sizeof(float)];
    std::memcpy(sums, &color, sizeof color);
    // The layout is alpha, red, green, blue from the top byte down: bytes FF, 80, 40 and 20 give
    // 0xFF804020. Alpha is widened to unsigned first, since shifting it by 24 as an int could
    // reach the sign bit.
    current.packedColor =
        uint32_t(sums[3][0]) << 24 | sums[0][0] << 16 | sums[1][0] << 8 | sums[2][0];
}

}  // namespace kestrel
