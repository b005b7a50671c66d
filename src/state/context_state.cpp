// The life of a context's GL state: its allocations, its defaults and its release.
#include <cstring>

#include "dlist/dlist.h"
#include "geometry/geometry.h"
#include "geometry/lighting.h"
#include "geometry/transform.h"
#include "pixel/pixel.h"
#include "pixel/texture.h"
#include "state/commands.h"
#include "state/state.h"
#include "swrast/swrast.h"
#include "vertexgen/vertexgen.h"

namespace kestrel {
namespace {

// Colours are given here as a program gives them; RescaleStateColors derives the colour-scale forms
// that drawing reads.
constexpr Color BLACK = {0, 0, 0, 1};
constexpr Color WHITE = {1, 1, 1, 1};
constexpr Color DIM = {0.2f, 0.2f, 0.2f, 1};

constexpr PrimitiveWidth UNIT_WIDTH = {1, 1, 1};

// Emission is the only material colour here with a derived colour-scale form. `emission` stays
// zero until RescaleStateColors computes it from `givenEmission`; ambient, diffuse and specular
// are held only as given.
constexpr MaterialParams DEFAULT_MATERIAL = {
    .ambient = DIM,
    .diffuse = {0.8f, 0.8f, 0.8f, 1},
    .specular = BLACK,
    .emission = {},
    .givenEmission = BLACK,
    .shininess = 0,
    .ambientIndex = 0,
    .specularIndex = 1,
    .diffuseIndex = 1,
    .indexOffset = 0,
    .indexShift = 0,
};

// The three derived colours stay zero until RescaleStateColors fills them from the given ones. The
// position has w 0, which makes the light directional, and the eye-space fields equal the
// object-space ones, as they would under an identity modelview matrix.
constexpr LightParams DEFAULT_LIGHT = {
    .ambient = {},
    .diffuse = {},
    .specular = {},
    .givenAmbient = BLACK,
    .givenDiffuse = BLACK,
    .givenSpecular = BLACK,
    .position = {0, 0, 1, 0},
    .eyePosition = {0, 0, 1, 0},
    .spotDirection = {0, 0, -1, 1},
    .eyeSpotDirection = {0, 0, -1},
    .spotExponent = 0,
    .spotCutoff = NO_SPOT_CUTOFF,
    .constantAttenuation = 1,
    .linearAttenuation = 0,
    .quadraticAttenuation = 0,
};

void SetCurrentDefaults(GLContext& ctx) {
    CurrentAttribs& current = ctx.state.current;
    // This clears the whole record, the raster vertex included, so it has to come before the
    // single assignments below.
    current = {};
    current.rasterValid = true;
    current.edgeFlag = GL_TRUE;
    // `scaledColor` holds the unit colour for now; with an RGBA visual RescaleStateColors
    // multiplies it later. `packedColor` is built from the scaled colour at once, because that
    // function does not touch it.
    current.color = current.scaledColor = WHITE;
    current.packedColor = PackColor(WHITE * COLOR_SCALE);
    current.index = 1;
    current.normal = {0, 0, 1};
    current.texCoord = {0, 0, 0, 1};

    Vertex& raster = current.rasterVertex;
    raster.window.y = WindowYToDrawable(ctx, 0);
    raster.object.w = raster.clip.w = raster.eye.w = raster.invW = 1;
    raster.texCoord = current.texCoord;
    // The vertex colour is rescaled in place later, while `rasterColor` keeps the unit form.
    raster.frontColor = current.rasterColor = WHITE;
    raster.packedColor = current.packedColor;
    // This points into the same vertex. A plain copy of the vertex would still point at the colour
    // of its source, so whoever copies one must set the pointer again.
    raster.color = &raster.frontColor;
}

void SetLightingDefaults(LightingAttribs& lighting) {
    lighting.colorMaterialFace = lighting.indexMaterialFace = GL_FRONT_AND_BACK;
    lighting.colorMaterialParam = GL_AMBIENT_AND_DIFFUSE;
    lighting.indexMaterialParam = GL_INDEX_OFFSET;
    lighting.shadeModel = GL_SMOOTH;
    lighting.givenModelAmbient = DIM;
    for (MaterialParams& material : lighting.material) material = DEFAULT_MATERIAL;
    for (LightParams& light : lighting.lights) light = DEFAULT_LIGHT;
    // Light 0 differs from the others: it starts with white diffuse and specular light, so
    // enabling it alone already lights a scene.
    lighting.lights[0].givenDiffuse = lighting.lights[0].givenSpecular = WHITE;
}

void SetRasterizationDefaults(AttribState& state) {
    state.point.size = UNIT_WIDTH;
    state.line = {.width = UNIT_WIDTH, .stipplePattern = UINT16_MAX, .stippleRepeat = 1};
    state.polygon.mode[FACE_FRONT] = state.polygon.mode[FACE_BACK] = GL_FILL;
    state.polygon.cullFace = GL_BACK;
    state.polygon.frontFace = GL_CCW;
    std::memset(state.polygonStipple.rows, UINT8_MAX, sizeof state.polygonStipple.rows);
    state.fog.mode = GL_EXP;
    // With the start at 0 and the end at 1, the scale 1 / (end - start) is 1, the same value
    // SetFog would derive. Change these three together.
    state.fog.density = state.fog.end = state.fog.linearScale = 1;
    state.hints = {GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE,
                   GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE};
}

void SetFragmentDefaults(GLContext& ctx) {
    ctx.state.depth = {.func = GL_LESS, .writeMask = true, .clearValue = 1};

    StencilAttribs& stencil = ctx.state.stencil;
    stencil.func = GL_ALWAYS;
    // The masks cover just the stencil bits this context has, so its buffer format must be known
    // before the defaults are set.
    stencil.valueMask = stencil.writeMask = FullStencilMask(ctx);
    stencil.fail = stencil.depthFail = stencil.depthPass = GL_KEEP;

    ColorBufferAttribs& color = ctx.state.color;
    color.alphaFunc = color.indexFunc = GL_ALWAYS;
    color.blendSource = GL_ONE;
    color.blendDest = GL_ZERO;
    color.logicOp = GL_COPY;
    color.indexMask = FullIndexMask(ctx);
    for (bool& mask : color.colorMask) mask = true;
    // A double-buffered visual draws to the back buffer by default, a single-buffered one to the
    // front. The requested buffer starts equal to the one in use.
    color.drawBuffer = color.requestedDrawBuffer = ctx.visual.doubleBuffered ? GL_BACK : GL_FRONT;
}

void Rescale(Color& color) { color = color * COLOR_SCALE; }
void Rescale(Color& scaled, const Color& given) { scaled = given * COLOR_SCALE; }

}  // namespace

bool InitContextState(GLContext& ctx) {
    ctx.pickColorMaterial = DoNothing;
    ctx.currentColorChanged = DoNothing;
    return InitVertexgenState(ctx) && CreateExponentTableCache(ctx) && InitGeometryState(ctx) &&
           InitSwrastState(ctx) && InitPixelState(ctx) && InitTextureState(ctx) &&
           CreateListState(ctx);
}

void FreeContextState(GLContext& ctx) {
    FreeCodegenBuffers(ctx);
    FreeAttribStacks(ctx);
    FreeSwrastState(ctx);
    FreePixelMaps(ctx);
    FreeGeometryState(ctx);
    ReleaseListState(ctx);
    FreeTextureState(ctx);
    FreeExponentTableCache(ctx);
}

void InstallStateProcs(GLContext& ctx) {
    ctx.pickAllProcs = PickAllProcs;
    ctx.pickColorMaterial = PickColorMaterialProcs;
}

// Belongs after any change of the front buffer's channel range. Dividing out COLOR_SCALE lets a
// colour-scale value go to buffer units with one multiplication: full intensity, COLOR_SCALE,
// becomes `channelMaxFloat`. The fog colour and the byte tables are rebuilt after the new factor
// is stored.
void UpdateBufferScales(GLContext& ctx) {
    ctx.colorToBuffer = ctx.frontBuffer.channelMaxFloat * INVERSE_COLOR_SCALE;
    UpdateFogColor(ctx);
    BuildPixelByteTables(ctx);
}

// Whatever defaults to zero is left as the new context has it.
void SetDefaultState(GLContext& ctx) {
    // The counter is an int because a byte could never exceed UINT8_MAX and the loop would not
    // end. Entry 0 is 0, entry 255 is exactly 1 and entry 51 is 0.2.
    for (int i = 0; i <= UINT8_MAX; ++i) ctx.byteToUnit[i] = float(i) / UINT8_MAX;
    UpdateBufferScales(ctx);

    ctx.renderMode = GL_RENDER;
    ctx.feedback.type = GL_2D;
    ctx.state.enables = ENABLE_DITHER;
    SetCurrentDefaults(ctx);
    SetLightingDefaults(ctx.state.lighting);
    SetRasterizationDefaults(ctx.state);
    SetFragmentDefaults(ctx);
    SetTextureDefaults(ctx);
    InitTransformState(ctx);
    SetPixelStateDefaults(ctx);

    // Everything is marked as changed, so nothing derived from earlier state is taken as current.
    MarkDirty(ctx, DIRTY_ALL);
    ctx.dirtyTests = DIRTY_ALL_TESTS;
}

// Derives the colour-scale forms from the given colours, so it must run after SetDefaultState has
// put those in place.
void RescaleStateColors(GLContext& ctx) {
    if (ctx.visual.rgba) {
        // This one has no separate given form and is multiplied in place. A second call without
        // new defaults in between would scale it twice, unlike the pairs below, which can be
        // derived again at will.
        Rescale(ctx.state.current.rasterVertex.frontColor);
        ctx.state.current.scaledColor = ctx.state.current.color * COLOR_SCALE;
    }
    LightingAttribs& lighting = ctx.state.lighting;
    Rescale(lighting.modelAmbient, lighting.givenModelAmbient);
    for (MaterialParams& material : lighting.material)
        Rescale(material.emission, material.givenEmission);
    for (LightParams& light : lighting.lights) {
        Rescale(light.ambient, light.givenAmbient);
        Rescale(light.diffuse, light.givenDiffuse);
        Rescale(light.specular, light.givenSpecular);
    }
    MarkDirty(ctx, DIRTY_LIGHTING);
}

}  // namespace kestrel
