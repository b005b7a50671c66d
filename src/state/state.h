// What the other folders may ask of the GL state machine.
#pragma once

#include "core/context.h"

namespace kestrel {

// At creation: every allocation that the context's folders need for good. On failure the caller
// still calls FreeContextState, which copes with any prefix of the work.
bool InitContextState(GLContext& ctx);
void FreeContextState(GLContext& ctx);

// At the first bind, once the buffers are set up and every folder has installed its procedures.
// None of the three allocates.
void InstallStateProcs(GLContext& ctx);
void SetDefaultState(GLContext& ctx);
void RescaleStateColors(GLContext& ctx);

// Derives what depends on the colour buffer's channel maxima; again after a change of display
// depth.
void UpdateBufferScales(GLContext& ctx);

void PickAllProcs(GLContext& ctx);

// Sets the face table and the culled face for a triangle pick. False when both faces are culled.
bool PickFaces(GLContext& ctx);

}  // namespace kestrel
