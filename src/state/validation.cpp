// Validation: derives what is really in force from the GL state, then runs the picks whose inputs
// can have changed.
#include "geometry/geometry.h"
#include "geometry/lighting.h"
#include "pixel/texture.h"
#include "state/commands.h"
#include "state/state.h"
#include "swrast/swrast.h"

namespace kestrel {
namespace {

// The dirty groups that bring each step. Points and lines also depend on the depth state, and on
// the polygon state when they stand for an unfilled polygon.
enum : uint32_t {
    // The groups nest, so one dirty bit can bring several picks. DIRTY_LINE alone re-picks only
    // the line procedures, while DIRTY_POLYGON re-picks triangles, points and lines but leaves the
    // common, depth and pixel picks as they were.
    PICK_COMMON = DIRTY_GENERAL | DIRTY_LIGHTING,
    PICK_DEPTH = PICK_COMMON | DIRTY_DEPTH,
    PICK_TRIANGLES = PICK_DEPTH | DIRTY_POLYGON,
    PICK_POINTS = PICK_TRIANGLES | DIRTY_POINT,
    PICK_LINES = PICK_TRIANGLES | DIRTY_LINE,
    PICK_PIXELS = PICK_DEPTH | DIRTY_PIXEL,
};

// An ordinary function, so `bits` is evaluated even when the condition is false. It must not rely
// on the condition, for instance to guard a null pointer.
constexpr uint32_t If(bool condition, uint32_t bits) { return condition ? bits : 0; }

// An incomplete 2D texture turns texturing off; it does not let the 1D texture through.
TextureObject* ChooseValidTexture(GLContext& ctx) {
    const uint32_t enables = ctx.state.textureEnables;
    if (!(enables & (ENABLE_TEXTURE_1D | ENABLE_TEXTURE_2D))) return nullptr;
    // 2D wins when both targets are enabled, and 1D is not tried afterwards.
    const TextureTarget target = enables & ENABLE_TEXTURE_2D ? TARGET_2D : TARGET_1D;
    TextureObject& object = *ctx.boundTextures[target];
    if (!IsTextureComplete(ctx, object)) return nullptr;
    // Set only when a complete texture is found. On the null returns the previous owner stays in
    // place, so read it only while validTexture is set.
    ctx.paletteOwner = &PaletteOwner(ctx, object);
    return &object;
}

uint32_t RgbaFeatures(const GLContext& ctx) {
    const uint32_t enables = ctx.state.enables;
    const bool* mask = ctx.state.color.colorMask;
    // A masked alpha channel counts as written when the visual stores no alpha bits. A mask of
    // true, true, true, false on such a visual therefore needs no FEATURE_WRITE_MASK.
    const bool writesAll = mask[0] && mask[1] && mask[2] && (mask[3] || !ctx.visual.channelBits[3]);
    // Logic op takes precedence over blending, as OpenGL requires, so the two flags are never set
    // together here.
    return FEATURE_RGBA |
           (enables & ENABLE_COLOR_LOGIC_OP ? FEATURE_LOGIC_OP
                                            : If(enables & ENABLE_BLEND, FEATURE_BLEND)) |
           If(enables & ENABLE_ALPHA_TEST, FEATURE_ALPHA_TEST) | If(!writesAll, FEATURE_WRITE_MASK);
}

uint32_t IndexFeatures(const GLContext& ctx) {
    return If(ctx.state.enables & ENABLE_INDEX_LOGIC_OP, FEATURE_LOGIC_OP) |
           If(ctx.state.enables & ENABLE_INDEX_TEST, FEATURE_INDEX_TEST) |
           If(ctx.state.color.indexMask != FullIndexMask(ctx), FEATURE_WRITE_MASK);
}

uint32_t TextureFeatures(const GLContext& ctx) {
    if (!ctx.validTexture) return 0;
    const GLenum filter = ctx.validTexture->params.minFilter;
    // The minification filters other than GL_NEAREST and GL_LINEAR are the mipmapped ones, so
    // excluding those two is enough to detect mipmapping.
    return FEATURE_TEXTURE | FEATURE_TEXTURE_VALID |
           If(filter != GL_NEAREST && filter != GL_LINEAR, FEATURE_MIPMAP);
}

uint32_t DepthFeatures(const GLContext& ctx) {
    // The enable bits are copied straight into the feature flags below through the FEATURE_OFFSET
    // mask. That works only while both enumerations give the three offset bits the same values.
    static_assert(FEATURE_OFFSET_POINT == uint32_t(ENABLE_OFFSET_POINT) &&
                  FEATURE_OFFSET_LINE == uint32_t(ENABLE_OFFSET_LINE) &&
                  FEATURE_OFFSET_FILL == uint32_t(ENABLE_OFFSET_FILL));
    // Without a depth test or a depth buffer the offset flags are dropped too, since an offset
    // changes nothing but depth.
    if (!(ctx.state.enables & ENABLE_DEPTH_TEST) || !ctx.visual.hasDepth) return 0;
    const PolygonAttribs& polygon = ctx.state.polygon;
    // An enabled offset whose factor and units are both zero moves nothing, so its flags are left
    // out.
    return FEATURE_DEPTH_TEST | FEATURE_DEPTH_INTERPOLATION |
           If(polygon.offsetFactor != 0 || polygon.offsetUnits != 0,
              ctx.state.enables & FEATURE_OFFSET);
}

// Fog comes after texturing, so it cannot be folded into the colours of textured vertices.
uint32_t FogFeatures(const GLContext& ctx) {
    if (!(ctx.state.enables & ENABLE_FOG)) return 0;
    const bool textured = ctx.validTexture && ctx.state.texture.env.mode != GL_ADD;
    // Exactly one of the two fog flags is set while fog is enabled. An untextured primitive gets
    // per-pixel fog only when the hint is GL_NICEST.
    return textured || ctx.state.hints.fog == GL_NICEST ? FEATURE_PIXEL_FOG : FEATURE_VERTEX_FOG;
}

// Reads ctx.validTexture through TextureFeatures and FogFeatures, so the texture must be chosen
// first. Enables that the visual cannot honour, such as a stencil test without a stencil buffer,
// leave no flag, and later code can test the flag alone.
uint32_t DeriveFeatures(const GLContext& ctx) {
    const AttribState& state = ctx.state;
    const uint32_t enables = state.enables;
    const bool drawsFront =
        state.color.drawBuffer == GL_FRONT || state.color.drawBuffer == GL_FRONT_AND_BACK;
    return (ctx.visual.rgba ? RgbaFeatures(ctx) : IndexFeatures(ctx)) | TextureFeatures(ctx) |
           DepthFeatures(ctx) | FogFeatures(ctx) |
           If(state.lighting.shadeModel == GL_SMOOTH, FEATURE_SMOOTH | FEATURE_SMOOTH_POLYGON) |
           If(enables & ENABLE_CULL_FACE, FEATURE_CULL_FACE) |
           If(enables & ENABLE_DITHER && ctx.frontBuffer.bytesPerPixel < 3, FEATURE_DITHER) |
           If(enables & ENABLE_POLYGON_STIPPLE, FEATURE_POLYGON_STIPPLE) |
           If(enables & ENABLE_LINE_STIPPLE, FEATURE_LINE_STIPPLE) |
           If(enables & ENABLE_STENCIL_TEST && ctx.visual.hasStencil, FEATURE_STENCIL_TEST) |
           If(enables & ENABLE_LIGHTING && state.lighting.twoSide, FEATURE_TWO_SIDED) |
           If(drawsFront && ctx.drawableCore && ctx.drawableCore->clipped, FEATURE_CLIPPED_FRONT);
}

uint32_t TextureNeeds(const GLContext& ctx) {
    if (!ctx.validTexture) return 0;
    uint32_t needs = VERTEX_TEXCOORD;
    for (int i = 0; i < 4; ++i) {
        // The enable bits for S, T, R and Q are consecutive, so shifting the S bit by i selects
        // the coordinate that gen[i] describes.
        if (!(ctx.state.textureEnables & ENABLE_TEXGEN_S << i)) continue;
        const GLenum mode = ctx.state.texture.gen[i].mode;
        // Object-linear generation works from the untransformed vertex. The other modes work in
        // eye space, and a sphere map reflects about the normal as well.
        needs |=
            If(mode != GL_OBJECT_LINEAR, VERTEX_EYE) | If(mode == GL_SPHERE_MAP, VERTEX_NORMAL);
    }
    return needs;
}

// A light with w = 0 is directional: its direction is the same at every vertex. Only an enabled
// light with a position, or a local viewer, makes lighting depend on where the vertex is.
bool LightingNeedsEye(const AttribState& state) {
    for (int i = 0; i < MAX_LIGHTS; ++i)
        if (state.lightEnables >> i & 1 && state.lighting.lights[i].eyePosition.w != 0) return true;
    return state.lighting.localViewer;
}

// Collects what must be computed per vertex: for any vertex, for each face, and for the vertices
// that clipping creates.
VertexNeeds DeriveVertexNeeds(const GLContext& ctx) {
    const AttribState& state = ctx.state;
    const uint32_t general =
        TextureNeeds(ctx) | If(state.clipPlaneEnables, VERTEX_EYE) |
        If(state.enables & ENABLE_FOG, VERTEX_EYE | If(state.hints.fog != GL_NICEST, VERTEX_FOG));

    // Both faces start from the general needs, and with lighting off they stay equal to them.
    uint32_t front = general, back = general;
    if (state.enables & ENABLE_LIGHTING) {
        const uint32_t lit = VERTEX_NORMAL | If(LightingNeedsEye(state), VERTEX_EYE) |
                             If(state.lighting.twoSide, VERTEX_TWO_SIDED);
        front |= lit | VERTEX_FRONT_LIT;
        // With one-sided lighting the back face uses the front's lit colour, so it asks for
        // VERTEX_FRONT_LIT and no second lighting pass.
        back |= lit | (state.lighting.twoSide ? VERTEX_BACK_LIT : VERTEX_FRONT_LIT);
    }
    const bool clipsColors =
        state.lighting.shadeModel == GL_SMOOTH || ctx.vertexBuffer.fullClipNeeds;
    // Flat shading without fullClipNeeds gives zero here, as no colour has to be interpolated at a
    // clipped edge. Texture coordinates are removed from the clip needs in either case.
    return {general, {front, back}, If(clipsColors, (front | back) & ~VERTEX_TEXCOORD)};
}

// The picks that every kind of primitive depends on.
void PickCommonProcs(GLContext& ctx) {
    // Uses validTexture, so it must follow ChooseValidTexture.
    ctx.vertexNeeds = DeriveVertexNeeds(ctx);

    ctx.frontBuffer.pickStoreProcs(ctx, ctx.frontBuffer);
    if (ctx.visual.doubleBuffered) ctx.backBuffer.pickStoreProcs(ctx, ctx.backBuffer);
    if (ctx.visual.hasStencil) ctx.stencilBuffer.pickState(ctx);

    ctx.pickDrawBufferProcs(ctx);
    ctx.pickFragmentStore(ctx);
    ctx.pickMatrixProcs(ctx);
    ValidateLighting(ctx);
    ctx.pickColorMaterial(ctx);
    ctx.pickTextureProcs(ctx);
    ctx.pickTexGenProcs(ctx);
    ctx.pickBlendProcs(ctx);
    ctx.pickFogProcs(ctx);
    ctx.pickClipInterpolators(ctx);
    ctx.pickClipProcs(ctx);
    ctx.pickBitmapProc(ctx);

    // The two lookup tables are rebuilt only when their own test changed, because dirtyTests
    // tracks them apart from the groups.
    if (ctx.dirtyTests & DIRTY_ALPHA_FUNC) BuildAlphaTestTable(ctx);
    if (ctx.dirtyTests & DIRTY_INDEX_FUNC) BuildIndexTestTable(ctx);
    ctx.updateClipBox(ctx);
}

}  // namespace

// Works from the dirty groups to the picks: first the chosen texture, then the feature flags, then
// the procedures that depend on them. Both dirty words are cleared at the end, so anything marked
// while the picks run is dropped as well.
void PickAllProcs(GLContext& ctx) {
    const uint32_t groups = ctx.dirtyGroups;
    if (groups & DIRTY_ARRAYS) {
        PickArrayFetchProcs(ctx);
        // When only the vertex arrays changed, no flag or rasterizing procedure can differ, so the
        // rest is skipped. A pending test table prevents this exit.
        if (!(groups & ~DIRTY_ARRAYS) && !ctx.dirtyTests) {
            ctx.dirtyGroups = 0;
            return;
        }
    }

    if (groups & PICK_COMMON) ctx.validTexture = ChooseValidTexture(ctx);
    // Derived again for any remaining group, since flags also come from groups outside
    // PICK_COMMON, such as the polygon offset. It has to precede the picks: StoresDirectly, for
    // one, reads these flags.
    ctx.featureFlags = DeriveFeatures(ctx);
    if (groups & PICK_COMMON) PickCommonProcs(ctx);

    ctx.pickDrawBufferProcs(ctx);
    if (groups & DIRTY_STIPPLE) ctx.updateStipple(ctx);
    if (groups & PICK_DEPTH && ctx.visual.hasDepth) ctx.pickDepthProcs(ctx);
    if (groups & PICK_TRIANGLES) {
        ctx.pickVertexProcs(ctx);
        ctx.pickSpanStages(ctx);
        ctx.pickTriangleProcs(ctx);
    }
    if (groups & PICK_POINTS) ctx.pickPointProcs(ctx);
    if (groups & PICK_LINES) ctx.pickLineProcs(ctx);
    if (groups & PICK_PIXELS) {
        ctx.pickPixelProcs(ctx);
        ctx.pickDrawBufferProcs(ctx);
    }
    // Each group in PICK_TRIANGLES is also in PICK_LINES, so the line procedures have already been
    // picked anew at this point.
    if (groups & PICK_TRIANGLES) ctx.pickArrayLineProcs(ctx);

    ctx.dirtyTests = 0;
    ctx.dirtyGroups = 0;
}

bool PickFaces(GLContext& ctx) {
    const PolygonAttribs& polygon = ctx.state.polygon;

    // Counter-clockwise is a positive area, unless the rows are stored top-down.
    const bool positiveIsFront = (polygon.frontFace == GL_CCW) != ctx.yInverted;
    // Index 1 stands for a positive area and index 0 for the other sign. With GL_CCW and yInverted
    // set, positiveIsFront is false, so entry 0 becomes the front and entry 1 the back.
    ctx.faceOfAreaSign[positiveIsFront] = FACE_FRONT;
    ctx.faceOfAreaSign[!positiveIsFront] = FACE_BACK;

    ctx.culledFace = FACE_NONE;
    if (!(ctx.featureFlags & FEATURE_CULL_FACE)) return true;
    // The face table is already filled here, but culledFace stays FACE_NONE. The caller must go by
    // the false result and not by culledFace.
    if (polygon.cullFace == GL_FRONT_AND_BACK) return false;
    ctx.culledFace = polygon.cullFace == GL_FRONT ? FACE_FRONT : FACE_BACK;
    return true;
}

}  // namespace kestrel
