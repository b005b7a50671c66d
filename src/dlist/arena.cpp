// The arena is a chain of chunks, of which only the last is still being filled.
#include "dlist/arena.h"

#include <utility>

#include "core/protocol.h"

namespace kestrel {

// `used` never exceeds `capacity`, and stays a multiple of 8, so that each block starts aligned
// within `data`.
struct ArenaChunk {
    size_t capacity;
    size_t used;
    uint8_t* data;
    ArenaChunk* next;
};

struct CompileArena {
    GLContext* owner;
    ArenaChunk* first;
    ArenaChunk* current;
};

namespace {

constexpr size_t CHUNK_BYTES = 256 * 1024;
constexpr size_t BLOCK_ALIGNMENT = 8;

ArenaChunk* NewChunk(GLContext& ctx, size_t capacity) {
    ArenaChunk* chunk = Allocate<ArenaChunk>(ctx);
    if (!chunk) return nullptr;
    chunk->capacity = capacity;
    chunk->data = Allocate<uint8_t>(ctx, capacity);
    // Free also sets `chunk` to null, so the return below reports the failure.
    if (!chunk->data) Free(ctx, chunk);
    return chunk;
}

// The link is read before its chunk is freed. A null `next` is an empty chain.
void FreeChunks(GLContext& ctx, ArenaChunk* next) {
    while (ArenaChunk* chunk = next) {
        next = chunk->next;
        Free(ctx, chunk->data);
        Free(ctx, chunk);
    }
}

}  // namespace

CompileArena* CreateListArena(GLContext& ctx) {
    CompileArena* arena = Allocate<CompileArena>(ctx);
    if (!arena) return nullptr;
    arena->owner = &ctx;
    arena->first = arena->current = NewChunk(ctx, CHUNK_BYTES);
    if (!arena->first) Free(ctx, arena);
    return arena;
}

void DestroyListArena(CompileArena* arena) {
    FreeChunks(*arena->owner, arena->first);
    Free(*arena->owner, arena);
}

void* ListArenaAlloc(CompileArena& arena, size_t bytes) {
    // The extra byte gives even a request for 0 bytes a block of its own: 0 and 7 take 8 bytes, 8
    // takes 16.
    const size_t granted = RoundUp(bytes + 1, BLOCK_ALIGNMENT);
    if (arena.current->capacity - arena.current->used < granted) {
        // A request above CHUNK_BYTES gets a chunk of exactly its size. Linking waits until the
        // allocation has succeeded; what was left in the old chunk stays unused.
        ArenaChunk* chunk = NewChunk(*arena.owner, Max(granted, CHUNK_BYTES));
        if (!chunk) return nullptr;
        arena.current->next = chunk;
        arena.current = chunk;
    }
    ArenaChunk& chunk = *arena.current;
    return chunk.data + std::exchange(chunk.used, chunk.used + granted);
}

// The first chunk is not cleared, so later blocks can hold old operations.
void ResetListArena(CompileArena& arena) {
    FreeChunks(*arena.owner, std::exchange(arena.first->next, nullptr));
    arena.first->used = 0;
    arena.current = arena.first;
}

}  // namespace kestrel
