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

// For a context whose thread has ended: drops an open primitive undrawn, and ends feedback or
// selection as glRenderMode(GL_RENDER) would.
void AbandonOpenDrawing(GLContext& ctx);
// Only the mode, for which the primitive procedures are picked again; not the buffers.
void SetRenderMode(GLContext& ctx, GLenum mode);

// Drops the array routine and whatever was processed of a locked range. Cheap, for changes that
// bring no validation: matrices, materials, the window's place.
void InvalidateProcessedArrays(GLContext& ctx);

// A display list hands over a whole primitive, of any length, by pointing VertexBuffer::records at
// its own array, with the count, sizesSeen, and the GL mode plus this. glEnd draws it and points
// the buffer at the context's storage again. The array is only read: object coordinates (all four),
// normal, both forms of the front colour, texture coordinates and edge flag.
inline constexpr int CAPTURED_MODE_OFFSET = PRIMITIVE_MODE_COUNT;

// Copies the current normal, RGBA colour and texture coordinates.
void KESTREL_FASTCALL CopyCurrentAttributes(GLContext& ctx, Vertex& v);
// The procedure that copies the ATTRIBUTE_ bits given, in the context's colour mode.
CopyAttributesProc AttributeCopyProc(const GLContext& ctx, uint32_t attributes);

// The array commands while a list is compiled: they record the elements' values.
void APIENTRY CompileArrayElement(GLint i);
void APIENTRY CompileDrawArrays(GLenum mode, GLint first, GLsizei count);
void APIENTRY CompileDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices);
inline constexpr auto CompileArrayElementEXT = CompileArrayElement;
inline constexpr auto CompileDrawArraysEXT = CompileDrawArrays;

// Each returns the vertex's flags as they were.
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
