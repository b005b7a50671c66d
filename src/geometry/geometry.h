// What the other folders may ask of the geometry pipeline.
#pragma once

#include "core/context.h"

namespace kestrel {

// At creation and destruction: vertex storage, arrays, clip pool and evaluators, with their
// defaults.
bool InitGeometryState(GLContext& ctx);
void FreeGeometryState(GLContext& ctx);

// At the first bind: its own slots, and pickTexGenProcs, pickClipProcs, pickClipInterpolators and
// pickArrayLineProcs.
void InstallGeometryProcs(GLContext& ctx);

// Steps of validation that other picks call.
void PickArrayFetchProcs(GLContext& ctx);
void PickFogProcs(GLContext& ctx);
void PickClipAndProjectProcs(GLContext& ctx);
void InstallImmediateVertexProcs(GLContext& ctx);

// Drops the array routine and whatever was processed of a locked range. Cheap, for changes that
// bring no validation: matrices, materials, the window's place.
void InvalidateProcessedArrays(GLContext& ctx);

uint32_t CompleteVertex2(GLContext& ctx, Vertex& v, uint32_t needs);
uint32_t CompleteVertex3(GLContext& ctx, Vertex& v, uint32_t needs);
uint32_t CompleteVertex4(GLContext& ctx, Vertex& v, uint32_t needs);

// The fog factor, 0 to 1, at an eye distance of either sign.
float FogFactor(const GLContext& ctx, float eyeDistance);

// The primitive procedures of feedback and selection.
void FeedbackPoint(GLContext& ctx, Vertex& v);
void FeedbackLine(GLContext& ctx, Vertex& a, Vertex& b);
void FeedbackTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c);
void SelectPoint(GLContext& ctx, Vertex& v);
void SelectLine(GLContext& ctx, Vertex& a, Vertex& b);
void SelectTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c);

// The token and the raster position.
void WriteDrawPixelToken(GLContext& ctx);
void WriteBitmapToken(GLContext& ctx);
void WriteCopyPixelToken(GLContext& ctx);

}  // namespace kestrel
