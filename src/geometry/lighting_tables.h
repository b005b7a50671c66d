// Looking up and replacing the power tables of specular highlights and spot lights.
#pragma once

#include "geometry/lighting.h"

namespace kestrel {

// Gives `lookup` the table for `exponent` unless it has it. Without memory it keeps the one it had
// and records GL_OUT_OF_MEMORY.
void SetLookupExponent(GLContext& ctx, ExponentLookup& lookup, float exponent);

// x^exponent from the nearest entry: 0 below the table (and for a NaN), 1 above it.
inline float LookUpPower(const ExponentLookup& lookup, float x) {
    if (!(x >= lookup.start)) return 0;
    const float position = (x - lookup.start) * lookup.scale + 0.5f;
    return position < EXPONENT_TABLE_SIZE ? lookup.entries[int(position)] : 1.0f;
}

}  // namespace kestrel
