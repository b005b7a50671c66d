// The line clipper. What it draws has the direction and the flat colour of the whole segment.
#include <iterator>

#include "geometry/clip.h"
#include "geometry/line_walk.h"

namespace kestrel {

// Shortens a segment plane by plane, moving whichever end lies outside onto the plane, then
// projects both ends and draws it. A segment with both ends outside one plane is dropped.
void ClipArrayLine(GLContext& ctx, Vertex& a, Vertex& b) {
    Vertex* ends[] = {&a, &b};
    uint32_t codes;
    if (!PrepareCrossing(ctx, ends, std::size(ends), codes)) return;
    for (Vertex* end : ends) CompleteForClipping(ctx, *end, ctx.vertexNeeds.face[FACE_FRONT]);

    Vertex* const cuts = ctx.clipVertexPool.base;  // one for each end
    // Building the ClipPlane must take a plane out of codes, as nothing else here ends the loop.
    for (codes &= CLIP_PLANE_MASK; codes;) {
        const ClipPlane plane(ctx, codes);
        const bool firstInside = plane.Distance(*ends[0]) >= 0;
        const bool secondInside = plane.Distance(*ends[1]) >= 0;
        if (firstInside && secondInside) continue;
        if (!firstInside && !secondInside) return;
        const int out = firstInside ? 1 : 0;
        // An end that was cut before is both the target and the outside source of this cut.
        if (!plane.Cut(ctx.lineClipInterpolate, cuts[out], *ends[1 - out], *ends[out])) return;
        ends[out] = &cuts[out];
    }

    for (Vertex* end : ends) ProjectClippedVertex(ctx, *end);
    // Without smooth shading b gives the colour, where a cut second end would carry an
    // interpolated one.
    if (!(ctx.featureFlags & FEATURE_SMOOTH)) {
        ends[1]->frontColor = b.frontColor;
        ends[1]->packedColor = b.packedColor;
    }
    RenderSegment(ctx, *ends[0], *ends[1]);
}

}  // namespace kestrel
