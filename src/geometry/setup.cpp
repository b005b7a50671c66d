// The geometry pipeline's part in the life of a context, and the storage of its vertex records.
#include "core/protocol.h"
#include "geometry/arrays.h"
#include "geometry/batch.h"
#include "geometry/clip.h"
#include "geometry/evaluator.h"
#include "geometry/geometry.h"

namespace kestrel {
namespace {

// Sets up, fills and releases what the geometry pipeline keeps in a context. InitGeometryState
// reserves the clip vertex pool and starts the array and evaluator state, and FreeGeometryState
// gives back that storage along with the batch and range records. ReserveVertexRecords is the one
// place here where record storage grows, in whole granules. InstallGeometryProcs only stores
// function pointers and a table address, and allocates nothing itself.
constexpr int STORAGE_GRANULE = 4096;
// Keeps the byte count within an int; the two granules taken off leave room for rounding up and
// for the alignment padding.
constexpr int MAX_STORAGE_RECORDS = (INT32_MAX - 2 * STORAGE_GRANULE) / sizeof(Vertex);

void FreeStorage(GLContext& ctx, VertexStorage& storage) {
    Free(ctx, storage.block);
    // Clearing the capacity makes the next reservation allocate again instead of trusting the
    // freed block.
    storage = {};
}

void FreeVertexBuffer(GLContext& ctx) {
    FreeStorage(ctx, ctx.arrays.batchStorage);
    FreeStorage(ctx, ctx.arrays.rangeStorage);
    ctx.vertexBuffer.records = ctx.arrays.recordStart = nullptr;
}

void FreeVertexState(GLContext& ctx) { FreeStorage(ctx, ctx.clipVertexPool); }

void SetFullClipNeedsFlag(GLContext& ctx) { ctx.vertexBuffer.fullClipNeeds = true; }

}  // namespace

bool ReserveVertexRecords(GLContext& ctx, VertexStorage& storage, int count) {
    if (count <= storage.capacity) return true;
    if (count > MAX_STORAGE_RECORDS) return false;
    const size_t bytes = RoundUp(count * sizeof(Vertex), STORAGE_GRANULE);
    uint8_t* block = Allocate<uint8_t>(ctx, bytes + VERTEX_ALIGNMENT);
    if (!block) return false;

    // The old block goes only once the new one exists, so a failed call leaves the storage as it
    // was. The old records are not carried over, and pointers into them end here.
    FreeStorage(ctx, storage);
    storage = {block, AlignUp<Vertex>(block, VERTEX_ALIGNMENT), int(bytes / sizeof(Vertex))};
    // Covers the whole capacity, not just `count`, because a later call for more records may
    // return early and use the rest.
    for (int i = 0; i < storage.capacity; i++) storage.base[i].color = &storage.base[i].frontColor;
    return true;
}

bool InitGeometryState(GLContext& ctx) {
    SetFullClipNeedsFlag(ctx);
    ctx.vertexBuffer.copyAttributes = CopyCurrentAttributes;
    // Stops at the first step that fails, so the later ones may not have run when this returns
    // false.
    return InitVertexArrayState(ctx) &&
           ReserveVertexRecords(ctx, ctx.clipVertexPool, CLIP_POOL_SIZE) && InitEvaluatorState(ctx);
}

void FreeGeometryState(GLContext& ctx) {
    FreeVertexBuffer(ctx);
    FreeVertexState(ctx);
    FreeEvaluatorState(ctx);
}

void InstallGeometryProcs(GLContext& ctx) {
    ctx.pickTexGenProcs = PickTexGenProcs;
    ctx.pickClipProcs = PickClipProcs;
    ctx.pickClipInterpolators = PickClipInterpolators;
    ctx.pickArrayLineProcs = PickArrayLineProcs;
    ctx.evalMap1 = EvaluateMap1Vertex;
    ctx.evalMap2 = EvaluateMap2Vertex;
    ctx.drawArraysByMask = DrawArraysByMask.data();
    InstallRasterPosProcs(ctx);
}

}  // namespace kestrel
