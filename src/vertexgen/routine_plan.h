// Everything that the current state decides about a vertex routine's code, and the key under which
// the cache files the routine. Two states with equal keys have equal plans.
#pragma once

#include <cstring>

#include "core/context.h"

namespace kestrel {

// Where a routine that reads vertex arrays takes an attribute from.
enum class AttributeSource : uint8_t { None, Current, Array };

struct RoutinePlan {
    uint32_t compileFlags;
    int vertexSize;
    bool immediate;  // the records hold their attributes already, and nothing is fetched

    AttributeSource color, texCoord, normal;
    bool positionInPlace, normalInPlace;  // floats, read straight from the client's array
    bool keepsPosition, keepsNormal;      // those are copied into the record, for completion
    bool normalPointerLive;               // esi points at the normal, from one vertex to the next
    bool alpha;                           // something consumes it

    bool updatesInverse;
    bool cullVertex, cullEyeIsPoint;
    bool affine;  // w' is 1
    // Four coordinates under a matrix that keeps w: a vertex whose w is 1 takes the affine code of
    // three coordinates, as it would had it been given by three.
    bool affineWhereWIsOne;
    bool constantZ;  // z' is the same for every vertex
    bool clipCodes;
    uint32_t clipPlanes;
    bool texGen;
    bool inlineLighting;
    bool windowDepth;
    bool polygonOffset;
};

RoutinePlan PlanRoutine(const GLContext& ctx, int vertexSize, uint32_t compileFlags);

// The same routine with its lighting left to completion, for when the whole does not fit.
RoutinePlan WithoutInlineLighting(RoutinePlan plan);

struct RoutineKey {
    static constexpr int MAX_WORDS = 24;

    uint32_t length;  // bytes; 0 in an empty cache entry
    uint32_t words[MAX_WORDS];

    bool operator==(const RoutineKey& other) const {
        return length == other.length && std::memcmp(words, other.words, length) == 0;
    }
};

RoutineKey BuildRoutineKey(const GLContext& ctx, const RoutinePlan& plan);

}  // namespace kestrel
