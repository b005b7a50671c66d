// The per-vertex lighting procedures, among which validation picks.
//
// Each lights one face of a vertex whose normal is in eye space for the moment, and writes that
// face's colour; the RGBA ones also write the packed colour.
#pragma once

#include "core/context.h"

namespace kestrel {

void LightVertexRgba(GLContext& ctx, Face face, Vertex& v);
void LightVertexIndex(GLContext& ctx, Face face, Vertex& v);

// For when no light needs the general path.
void LightVertexRgbaInfinite(GLContext& ctx, Face face, Vertex& v);
void LightVertexIndexSimple(GLContext& ctx, Face face, Vertex& v);
// The same with the material's index shift and offset.
void LightVertexIndexSimpleTwo(GLContext& ctx, Face face, Vertex& v);

void SkipLighting(GLContext& ctx, Face face, Vertex& v);

// Where LightsInObjectSpace holds: the front face lit as a vertex routine lights it, from the
// normal as it was given, at the routine's precision.
void LightFrontInObjectSpace(GLContext& ctx, Vertex& v, const Vec3& objectNormal);

}  // namespace kestrel
