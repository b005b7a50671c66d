// The compiler's entry: looks the current state up in the cache, and generates on a miss. Also
// owns the compiler's memory, of which only the code buffers are executable.
#include "vertexgen/routine_cache.h"

#include <windows.h>

#include <cstdlib>

#include "core/protocol.h"
#include "vertexgen/constant_pool.h"
#include "vertexgen/generator.h"
#include "vertexgen/vertexgen.h"

namespace kestrel {
namespace {

bool AllocCodegenScratch(GLContext& ctx) {
    ctx.codegenScratch = static_cast<CodegenScratch*>(ctx.os.alloc(&ctx, CODEGEN_SCRATCH_BYTES));
    return ctx.codegenScratch;
}

bool CreateRoutineCache(GLContext& ctx) {
    RoutineCache* cache = ctx.routineCache = Allocate<RoutineCache>(ctx);
    if (!cache) return false;
    auto* code =
        static_cast<uint8_t*>(VirtualAlloc(nullptr, ROUTINE_CACHE_SIZE * ROUTINE_BUFFER_BYTES,
                                           MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
    if (!code) return false;
    for (int i = 0; i < ROUTINE_CACHE_SIZE; ++i)
        cache->entries[i].code = code + i * ROUTINE_BUFFER_BYTES;
    cache->lastHit = cache->entries;
    return true;
}

RoutineCacheEntry* FindEntry(RoutineCache& cache, const RoutineKey& key) {
    if (cache.lastHit->key == key) return cache.lastHit;
    for (RoutineCacheEntry& entry : cache.entries)
        if (entry.key == key) return &entry;
    return nullptr;
}

// The array routine is not protected: geometry drops it whenever it asks for another routine.
bool IsInstalled(const GLContext& ctx, VertexRoutine routine) {
    const VertexBuffer& buffer = ctx.vertexBuffer;
    return routine == buffer.processVertices2 || routine == buffer.processVertices3 ||
           routine == buffer.processVertices4;
}

// At random, so that a frame that cycles through too many states still finds most of them.
RoutineCacheEntry& ChooseVictim(const GLContext& ctx) {
    RoutineCache& cache = *ctx.routineCache;
    for (RoutineCacheEntry& entry : cache.entries)
        if (!entry.key.length) return entry;
    for (;;) {
        RoutineCacheEntry& entry = cache.entries[std::rand() % ROUTINE_CACHE_SIZE];
        if (!IsInstalled(ctx, entry.routine())) return entry;
    }
}

void GenerateIntoEntry(GLContext& ctx, const RoutinePlan& plan, RoutineCacheEntry& entry) {
    const std::span buffer(entry.code, ROUTINE_BUFFER_BYTES);
    if (GenerateVertexRoutine(ctx, plan, buffer)) return;
    // The largest routine without lighting takes well under the buffer, and the few constants that
    // generators know of never fill the pool's first array.
    if (!GenerateVertexRoutine(ctx, WithoutInlineLighting(plan), buffer)) ctx.os.fatalError();
}

}  // namespace

bool InitVertexgenState(GLContext& ctx) {
    ctx.nodePool = Allocate<CodeNodePool>(ctx);
    return ctx.nodePool && AllocCodegenScratch(ctx) && CreateRoutineCache(ctx) &&
           CreateFloatConstantPool(ctx);
}

void FreeCodegenBuffers(GLContext& ctx) {
    if (ctx.routineCache && ctx.routineCache->entries[0].code)
        VirtualFree(ctx.routineCache->entries[0].code, 0, MEM_RELEASE);
    Free(ctx, ctx.routineCache);
    Free(ctx, ctx.codegenScratch);
    Free(ctx, ctx.nodePool);
    FreeFloatConstantPool(ctx);
}

VertexRoutine CompileVertexRoutine(GLContext& ctx, int vertexSize, uint32_t flags) {
    RoutineCache& cache = *ctx.routineCache;
    const RoutinePlan plan = PlanRoutine(ctx, vertexSize, flags);
    const RoutineKey key = BuildRoutineKey(ctx, plan);
    RoutineCacheEntry* entry = FindEntry(cache, key);
    if (!entry) {
        entry = &ChooseVictim(ctx);
        entry->key = key;
        GenerateIntoEntry(ctx, plan, *entry);
    }
    cache.lastHit = entry;
    return entry->routine();
}

}  // namespace kestrel
