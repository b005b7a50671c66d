// A context's most recent vertex routines, each under its key. Nothing is ever invalidated: a
// routine is reused exactly when its key is the current state's.
#pragma once

#include "vertexgen/routine_plan.h"

namespace kestrel {

inline constexpr int ROUTINE_CACHE_SIZE = 40;
// Room for the largest routine without inline lighting, whose code for four coordinates under a
// matrix that keeps w holds the code for three as well.
inline constexpr size_t ROUTINE_BUFFER_BYTES = 4096;

struct RoutineCacheEntry {
    RoutineKey key;
    uint8_t* code;

    VertexRoutine routine() const { return reinterpret_cast<VertexRoutine>(code); }
};

struct RoutineCache {
    RoutineCacheEntry entries[ROUTINE_CACHE_SIZE];  // the first one's code begins the code block
    RoutineCacheEntry* lastHit;
};

}  // namespace kestrel
