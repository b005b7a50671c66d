// The bump allocator from which the operations of the list under construction come. They are never
// freed one by one: glEndList empties the arena in one step.
#pragma once

#include "core/context.h"

namespace kestrel {

// Null when there is no memory.
CompileArena* CreateListArena(GLContext& ctx);
void DestroyListArena(CompileArena* arena);

// An 8-byte aligned block of undefined contents; null, with the arena unchanged, when there is no
// memory. `bytes` is not close to the largest size.
void* ListArenaAlloc(CompileArena& arena, size_t bytes);

// Keeps only the first chunk.
void ResetListArena(CompileArena& arena);

}  // namespace kestrel
