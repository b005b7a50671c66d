// The vertex pick: which completion the vertices get, and the forms of it that send the fog table.
#include "chip/fog_table.h"
#include "chip/validation.h"
#include "core/protocol.h"
#include "geometry/geometry.h"

namespace kestrel {
namespace {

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
    if (ctx.lockNesting && ctx.lockBitHolds && !ctx.commandBuffer.packetHeader) FlushFogTable(ctx);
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
