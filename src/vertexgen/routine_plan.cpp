// From the state to a routine's plan and key. Whatever PlanRoutine or a generator reads at
// generation time must be fixed for the context's life, or go into BuildRoutineKey.
#include "vertexgen/routine_plan.h"

#include "geometry/lighting.h"
#include "vertexgen/assembler.h"
#include "vertexgen/vertexgen.h"

namespace kestrel {
namespace {

// In a key's first word, beside the compile flags: decisions that no other word shows.
enum : uint32_t {
    // These bits share a word with the compile flags, so a new one must overlap neither those nor
    // its neighbours; otherwise two different plans could get one key.
    KEY_NORMAL = 0x1,
    KEY_CULL_VERTEX = BATCH_CULL_VERTEX,
    KEY_CULL_EYE_IS_POINT = BATCH_CULL_EYE_IS_POINT,
    KEY_TEXGEN = 0x20,
};

uint32_t FrontNeeds(const GLContext& ctx) {
    return ctx.vertexNeeds.general | ctx.vertexNeeds.face[FACE_FRONT];
}

// With the test on, GL_ALWAYS and writes masked off, depth neither decides nor changes anything,
// so it is not needed; GL_LESS under the same mask still needs it. Fog asks for it even with the
// test off.
bool NeedsWindowDepth(const GLContext& ctx) {
    if (ctx.featureFlags & FEATURE_FOG) return true;
    const DepthAttribs& depth = ctx.state.depth;
    return (ctx.featureFlags & FEATURE_DEPTH_TEST) && (depth.writeMask || depth.func != GL_ALWAYS);
}

// Storing alpha counts as consuming it: a visual with alpha bits needs it even without blending or
// alpha test.
bool NeedsAlpha(const GLContext& ctx) {
    constexpr int ALPHA = 3;
    return (ctx.featureFlags & (FEATURE_BLEND | FEATURE_ALPHA_TEST)) ||
           ctx.visual.channelBits[ALPHA];
}

bool CanLightInline(const GLContext& ctx) {
    return (FrontNeeds(ctx) & VERTEX_FRONT_LIT) && LightsInObjectSpace(ctx);
}

// Reads compileFlags, texGen, inlineLighting and normalPointerLive from the plan, so PlanRoutine
// must set those first. An immediate source skips this, and the attribute sources stay None from
// the zeroed plan.
void PlanFetch(const GLContext& ctx, RoutinePlan& plan) {
    const VertexArrayState& arrays = ctx.arrays;
    const auto sourceOf = [&](bool needed, bool hasArray) {
        return !needed    ? AttributeSource::None
               : hasArray ? AttributeSource::Array
                          : AttributeSource::Current;
    };
    // Without an RGBA visual, needed color comes from Current even when the color array is
    // enabled.
    plan.color = sourceOf(plan.compileFlags & COMPILE_COLOR_NEEDED,
                          ctx.visual.rgba && (arrays.enabledArrays & FIELD_COLOR));
    plan.texCoord = sourceOf(plan.compileFlags & COMPILE_TEXCOORD_NEEDED,
                             arrays.enabledArrays & FIELD_TEXCOORD);
    plan.normal =
        sourceOf(arrays.neededFormats & FIELD_NORMAL, arrays.enabledArrays & FIELD_NORMAL);

    plan.positionInPlace = arrays.vertex.type == GL_FLOAT;
    plan.normalInPlace = plan.normal == AttributeSource::Array && arrays.normal.type == GL_FLOAT;

    const uint32_t needs = FrontNeeds(ctx);
    const bool completesNormal = plan.texGen || ((needs & VERTEX_NORMAL) && !plan.inlineLighting);
    // Float positions under inline lighting, with no texture generation and no VERTEX_EYE, are not
    // kept; turning texture generation on keeps them.
    plan.keepsPosition = plan.positionInPlace && (completesNormal || (needs & VERTEX_EYE));
    plan.keepsNormal = plan.normalInPlace && completesNormal;
    // Or-ed in, so that what PlanRoutine set for lighting, fog or culling survives. It adds the
    // case of texture generation alone with a float normal array.
    plan.normalPointerLive |= plan.keepsNormal;
}

}  // namespace

RoutinePlan PlanRoutine(const GLContext& ctx, int vertexSize, uint32_t compileFlags) {
    RoutinePlan plan = {};
    plan.windowDepth = NeedsWindowDepth(ctx);
    // The depth function and write mask have no words of their own in the key; this bit carries
    // their effect there.
    plan.compileFlags = compileFlags | (plan.windowDepth ? 0u : COMPILE_NO_WINDOW_DEPTH);
    plan.vertexSize = vertexSize;
    plan.immediate = compileFlags & COMPILE_IMMEDIATE_SOURCE;

    // Depends on the order of the matrix kinds. From MATRIX_PLANAR up, size 2 gives affine and
    // constantZ, size 3 affine alone, and size 4 affineWhereWIsOne alone.
    const bool planar = ctx.modelviewStack.top->composite.kind >= MATRIX_PLANAR;
    plan.affine = planar && vertexSize <= 3;
    plan.affineWhereWIsOne = planar && vertexSize == 4;
    plan.constantZ = planar && vertexSize == 2;
    plan.clipCodes = ctx.state.hints.clipVolume != GL_FASTEST;
    plan.clipPlanes = ctx.state.clipPlaneEnables;
    plan.polygonOffset = ctx.featureFlags & FEATURE_OFFSET;
    plan.cullVertex = ctx.arrays.batchFlags & BATCH_CULL_VERTEX;
    plan.cullEyeIsPoint = ctx.arrays.batchFlags & BATCH_CULL_EYE_IS_POINT;
    plan.texGen = ctx.state.textureEnables & ENABLE_TEXGEN_ANY;
    plan.inlineLighting = CanLightInline(ctx);
    plan.alpha = NeedsAlpha(ctx);

    // The object-space light vectors and cull position are brought up to date with the inverse.
    plan.updatesInverse = (FrontNeeds(ctx) & VERTEX_NORMAL) || plan.cullVertex;
    plan.normalPointerLive =
        (ctx.state.enables & (ENABLE_LIGHTING | ENABLE_FOG)) || plan.cullVertex;
    if (!plan.immediate) PlanFetch(ctx, plan);
    return plan;
}

// Has no context to work out the needs again, so it keeps whatever is read in place.
// CompileVertexRoutine leaves the entry under the first plan's key, so the same state finds this
// routine without trying the larger one again.
RoutinePlan WithoutInlineLighting(RoutinePlan plan) {
    plan.inlineLighting = false;
    plan.keepsPosition = plan.positionInPlace;
    plan.keepsNormal = plan.normalInPlace;
    return plan;
}

RoutineKey BuildRoutineKey(const GLContext& ctx, const RoutinePlan& plan) {
    RoutineKey key;
    key.length = 0;
    // Stores one word per argument, in order, with no bounds check. The longest key is 8 + 7 + 3 =
    // 18 words, within MAX_WORDS.
    const auto append = [&](auto... words) {
        ((key.words[key.length / sizeof(uint32_t)] = words, key.length += sizeof(uint32_t)), ...);
    };
    const auto flag = [](bool set, uint32_t bit) { return set ? bit : 0; };

    const MatrixStackEntry* modelview = ctx.modelviewStack.top;
    const uint32_t needs = FrontNeeds(ctx);
    // VERTEX_FRONT_LIT stays in the needs only when lighting is inline, which is how
    // CanLightInline's answer reaches the key. Of the matrix only the address and kind go in, so
    // new values of the same kind reuse the routine.
    append(plan.compileFlags | flag(plan.normal != AttributeSource::None, KEY_NORMAL) |
               flag(plan.cullVertex, KEY_CULL_VERTEX) |
               flag(plan.cullEyeIsPoint, KEY_CULL_EYE_IS_POINT) | flag(plan.texGen, KEY_TEXGEN),
           ctx.featureFlags, ctx.state.enables, x86::AddressOf(modelview),
           modelview->composite.kind, plan.vertexSize,
           needs & ~flag(!plan.inlineLighting, VERTEX_FRONT_LIT), !plan.clipCodes);

    // The optional groups cannot be mistaken for each other: keys are 32, 44, 60 or 72 bytes long,
    // depending on which are present, and unequal lengths never match.
    if (const VertexArrayState& arrays = ctx.arrays; arrays.enabledArrays)
        append(arrays.enabledArrays, arrays.formats, arrays.batchFlags, arrays.vertex.stride,
               arrays.normal.stride, arrays.color.stride, arrays.texCoord.stride);
    if (needs & (VERTEX_NORMAL | VERTEX_EYE))
        append(ctx.state.lightEnables, plan.clipPlanes, x86::AddressOf(ctx.enabledLights));
    return key;
}

}  // namespace kestrel
