// The list optimiser: folds each run of material commands into one operation, which holds the final
// values and a ready specular table and makes one material change of them.
#pragma once

#include "core/context.h"

namespace kestrel {

void OptimizeList(GLContext& ctx, ListCompileState& state);

const uint8_t* ExecuteMergedMaterial(const uint8_t* data);

}  // namespace kestrel
