// Keeps a context's view of its buffers in step with the drawable that it is bound to.
#pragma once

#include "icd/icd.h"

namespace kestrel {

// Builds the buffer records that the context's visual calls for.
void SetupContextBuffers(GLContext& ctx);
void FreeContextBuffers(GLContext& ctx);

void AttachDrawableBuffers(GLContext& ctx);
void DetachDrawableBuffers(GLContext& ctx);

// The procedures of the slots windowMoved, drawableChanged, drawableResized, surfaceChanged and
// refreshBuffers.
void HandleWindowMoved(GLContext& ctx, int width, int height);
void RevalidateDrawable(GLContext& ctx);
void RevalidateDrawableSize(GLContext& ctx);
void HandleSurfaceChanged(GLContext& ctx, DrawableCore& core, uint32_t buffers, int width,
                          int height);
void RefreshColorBuffers(GLContext& ctx);

}  // namespace kestrel
