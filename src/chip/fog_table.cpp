// Building and sending the fog table, and the vertex completions that send it.
#include "chip/fog_table.h"

#include <cmath>
#include <cstring>

#include "chip/register_shadow.h"
#include "core/protocol.h"
#include "geometry/geometry.h"

namespace kestrel {
namespace {

constexpr float LAST_DEPTH = 63.0f / 64;  // the table's depths end here

// The most, out of 255, by which the fog may change where the table has no entries to follow it.
constexpr int MAX_FOG_STEP = 32;

// Elements of a column-major projection matrix: the rows that give clip z and w.
enum {
    Z_FROM_X = 2,
    W_FROM_X,
    Z_FROM_Y = 6,
    W_FROM_Y,
    Z_FROM_Z = 10,
    W_FROM_Z,
    Z_OFFSET = 14,
    W_OFFSET
};

FogTableInputs CurrentInputs(const GLContext& ctx) {
    const FogAttribs& fog = ctx.state.fog;
    const WindowTransform& window = ctx.windowTransform;
    FogTableInputs inputs{fog.mode,      fog.density,    fog.start, fog.end,
                          window.zScale, window.zCenter, {}};
    std::memcpy(inputs.projection, ctx.projectionStack.top->matrix.m, sizeof inputs.projection);
    return inputs;
}

float WindowDepthAt(const FogTableInputs& in, float distance) {
    const float* m = in.projection;
    const float z = (m[Z_OFFSET] - m[Z_FROM_Z] * distance) / (m[W_OFFSET] - m[W_FROM_Z] * distance);
    return z * in.depthScale + in.depthCenter;
}

int FogAtDeviceDepth(const GLContext& ctx, float z) {
    const float* m = ctx.fogTableInputs.projection;
    const float eyeZ = (m[Z_OFFSET] - z * m[W_OFFSET]) / (z * m[W_FROM_Z] - m[Z_FROM_Z]);
    return RoundToInt(Clamp(FogFactor(ctx, eyeZ), 0.0f, 1.0f) * COLOR_SCALE);
}

// Linear fog spends its entries from about where it starts: from window depth 1 - 2^-scale on.
unsigned DepthScale(const FogTableInputs& in) {
    if (in.mode != GL_LINEAR) return 0;
    const float remaining = 1 - std::fabs(WindowDepthAt(in, in.start));
    const float largest = reg::FogControl::depthScale.maximum();
    return RoundToInt(remaining > 0 ? Clamp(-std::log2(remaining), 0.0f, largest) : largest);
}

void InstallPlainCompletion(GLContext& ctx) {
    ctx.completeVertex[1] = CompleteVertex2;
    ctx.completeVertex[2] = CompleteVertex3;
    ctx.completeVertex[3] = CompleteVertex4;
}

// The first completion after a validation. One outside a batch leaves the table to the primitives.
template <CompleteVertexProc Complete>
uint32_t CompleteWithFogTable(GLContext& ctx, Vertex& v, uint32_t needs) {
    InstallPlainCompletion(ctx);
    const uint32_t flags = Complete(ctx, v, needs);
    if (ctx.lockBitsHeld && !ctx.commandBuffer.packetHeader) FlushFogTable(ctx);
    return flags;
}

constexpr auto CompleteVertex2WithFogTable = CompleteWithFogTable<CompleteVertex2>;
constexpr auto CompleteVertex3WithFogTable = CompleteWithFogTable<CompleteVertex3>;
constexpr auto CompleteVertex4WithFogTable = CompleteWithFogTable<CompleteVertex4>;

uint32_t SkipPrimitiveSetup(GLContext& ctx, Vertex& v, uint32_t) {
    for (CompleteVertexProc& slot : ctx.completeVertex) slot = DoNothing;
    return v.flags;
}

bool NeedsCompletion(const GLContext& ctx) {
    const VertexNeeds& needs = ctx.vertexNeeds;
    const uint32_t any = needs.general | needs.face[FACE_FRONT] | needs.face[FACE_BACK];
    if (any != VERTEX_TEXCOORD) return any;
    return ctx.state.textureEnables & ENABLE_TEXGEN_ANY ||
           ctx.textureStack.top->matrix.kind != MATRIX_IDENTITY;
}

}  // namespace

bool IsFogTableStale(const GLContext& ctx) {
    if (!(ctx.featureFlags & FEATURE_PIXEL_FOG)) return false;
    const FogTableInputs current = CurrentInputs(ctx);
    return std::memcmp(&current, &ctx.fogTableInputs, sizeof current) != 0;
}

void BuildFogTable(GLContext& ctx) {
    const FogTableInputs& in = ctx.fogTableInputs = CurrentInputs(ctx);
    const unsigned scale = DepthScale(in);
    const float firstDepth = 1 - 1.0f / float(1 << scale);
    const unsigned intervals = reg::FOG_TABLE_ENTRIES - (in.mode != GL_LINEAR);
    const float step = (LAST_DEPTH - firstDepth) / float(intervals);

    // The steps are followed from the near plane, through the entries, to the far plane.
    int previous = FogAtDeviceDepth(ctx, in.depthScale < 0 ? 1 : -1);
    int largestStep = 0;
    const auto follow = [&](int fog) {
        largestStep = Max(largestStep, std::abs(fog - previous));
        return previous = fog;
    };
    for (unsigned i = 0; i < reg::FOG_TABLE_ENTRIES; ++i) {
        const float z = (firstDepth + float(i) * step - in.depthCenter) / in.depthScale;
        ctx.shadow.Set(reg::FogTableEntry(i), follow(FogAtDeviceDepth(ctx, Clamp(z, -1.0f, 1.0f))));
    }
    follow(FogAtDeviceDepth(ctx, in.depthScale < 0 ? -1 : 1));
    ctx.shadow.Set(reg::FogControl::depthScale, scale);

    const float* m = in.projection;
    const bool depthGivesDistance =
        m[Z_FROM_X] == 0 && m[W_FROM_X] == 0 && m[Z_FROM_Y] == 0 && m[W_FROM_Y] == 0;
    ctx.fogTableFits = depthGivesDistance && largestStep <= MAX_FOG_STEP;
}

void EmitFogTable(GLContext& ctx) { EmitStateBlock(ctx, reg::FOG_TABLE, reg::FOG_CONTROL - 1); }

void PickPrimitiveSetupProcs(GLContext& ctx) {
    PickClipAndProjectProcs(ctx);
    const bool complete = NeedsCompletion(ctx);
    ctx.completeVertex[0] = DoNothing;
    ctx.completeVertex[1] = complete ? CompleteVertex2WithFogTable : SkipPrimitiveSetup;
    ctx.completeVertex[2] = complete ? CompleteVertex3WithFogTable : SkipPrimitiveSetup;
    ctx.completeVertex[3] = complete ? CompleteVertex4WithFogTable : SkipPrimitiveSetup;
    InstallImmediateVertexProcs(ctx);

    // This pick also runs when a matrix changes, which by itself brings no validation.
    if (IsFogTableStale(ctx)) MarkDirty(ctx, DIRTY_GENERAL);
}

}  // namespace kestrel
