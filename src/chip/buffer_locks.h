// The procedures behind the lockDrawBuffers and lockBuffers slots and their unlocks.
#pragma once

#include "core/context.h"

namespace kestrel {

// Chooses the four slots, and lockHardware, for the drawable, its flags and the draw masks.
void InstallBufferLocks(GLContext& ctx);

}  // namespace kestrel
