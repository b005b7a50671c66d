// The clippers, for the primitives that cross the view volume or a user plane.
#pragma once

#include <bit>

#include "core/context.h"

namespace kestrel {

inline constexpr int FRUSTUM_PLANES = 6;
inline constexpr int NEW_VERTICES_PER_PLANE = 2;  // all that a convex polygon can gain
inline constexpr int CLIP_POOL_SIZE = NEW_VERTICES_PER_PLANE * (FRUSTUM_PLANES + MAX_CLIP_PLANES);
inline constexpr uint32_t CLIP_USER_PLANE_MASK = CLIP_PLANE_MASK & ~(CLIP_USER_PLANE0 - 1);

// One plane to clip against: a user plane in eye coordinates, a frustum plane in clip coordinates.
class ClipPlane {
public:
    // Takes the next plane out of `codes`. User planes come first, while eye coordinates are kept.
    ClipPlane(const GLContext& ctx, uint32_t& codes);

    // Not negative inside.
    float Distance(const Vertex& v) const { return Dot(equation, user ? v.eye : v.clip); }

    // Makes `out` the point where the edge meets the plane. It is always measured from the inside
    // end, so that primitives that share the edge get the same point. False when the coordinates
    // are too wild to tell.
    bool Cut(InterpolateProc interpolate, Vertex& out, const Vertex& inside,
             const Vertex& outside) const;

private:
    Vec4 equation;
    bool user;
};

// Gives a vertex that survived clipping its window coordinates, unless it has them.
void ProjectClippedVertex(GLContext& ctx, Vertex& v);

// Before interpolation: gives the vertex all that the primitive procedures will look for.
void CompleteForClipping(GLContext& ctx, Vertex& v, uint32_t needs);

// Gives each vertex its clip coordinates, which a generated routine may not have stored. False when
// they all lie outside one plane; else `codes` is the union of their clip codes.
bool PrepareCrossing(GLContext& ctx, Vertex* const* vertices, int count, uint32_t& codes);

// For a triangle or a quad; longer polygons are clipped triangle by triangle.
void ClipPolygonAndRender(GLContext& ctx, Vertex* const* vertices, int count, uint32_t codes);
void ClipTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c, uint32_t codes);
void ClipQuad(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c, Vertex& d);
void ClipArrayLine(GLContext& ctx, Vertex& a, Vertex& b);

void PickClipProcs(GLContext& ctx);
void PickClipInterpolators(GLContext& ctx);

}  // namespace kestrel
