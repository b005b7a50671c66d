// The float constants of generated code. An entry never moves and is never reused.
#pragma once

#include "core/context.h"

namespace kestrel {

inline constexpr int INITIAL_CONSTANT_CAPACITY = 1000;

bool CreateFloatConstantPool(GLContext& ctx);
void FreeFloatConstantPool(GLContext& ctx);

// The address of an entry that holds `value`; null when there is no memory for one.
const float* InternFloatConstant(GLContext& ctx, float value);

}  // namespace kestrel
