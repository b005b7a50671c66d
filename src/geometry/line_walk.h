// Points and the three line modes, walked over processed records (see triangle_walk.h).
#pragma once

#include <utility>

#include "geometry/batch.h"
#include "geometry/clip.h"

namespace kestrel {

inline void CompleteFront(GLContext& ctx, Vertex& v) {
    const uint32_t needs = ctx.vertexNeeds.face[FACE_FRONT];
    if (needs & ~v.flags) ctx.arrays.completeVertex(ctx, v, needs);
}

// For completed vertices with window coordinates.
inline void RenderSegment(GLContext& ctx, Vertex& a, Vertex& b) {
    ctx.provokingVertex = &b;
    if (HasWindowPosition(a) && HasWindowPosition(b)) ctx.renderLine(ctx, a, b);
}

inline void DrawSegment(GLContext& ctx, Vertex& a, Vertex& b) {
    if ((a.flags | b.flags) & CLIP_CODE_MASK) return ClipArrayLine(ctx, a, b);
    CompleteFront(ctx, a);
    CompleteFront(ctx, b);
    RenderSegment(ctx, a, b);
}

template <class Records>
void WalkPoints(GLContext& ctx, Records v, int count) {
    for (int i = 0; i < count; i++) {
        Vertex& point = v[i];
        if ((point.flags & CLIP_CODE_MASK) || !HasWindowPosition(point)) continue;
        CompleteFront(ctx, point);
        ctx.renderPoint(ctx, point);
    }
}

template <class Records>
void WalkLines(GLContext& ctx, Records v, int count) {
    for (int i = 0; i < count - 1; i += 2) {
        ctx.stippleStarted = false;
        DrawSegment(ctx, v[i], v[i + 1]);
    }
}

template <class Records>
void WalkLineStrip(GLContext& ctx, Records v, int count, BatchPart part) {
    if (!part.continued) ctx.stippleStarted = false;
    // A change of the window can take an antialiased strip off the chip between two batches.
    if (std::exchange(ctx.pendingRun.open, false) && part.continued)
        DrawSegment(ctx, ctx.pendingRun.start, v[0]);
    for (int i = 1; i < count; i++) DrawSegment(ctx, v[i - 1], v[i]);
}

// In a continued loop, record 0 only waits for the closing segment.
template <class Records>
void WalkLineLoop(GLContext& ctx, Records v, int count, BatchPart part) {
    if (!part.continued) ctx.stippleStarted = false;
    for (int i = part.continued ? 2 : 1; i < count; i++) DrawSegment(ctx, v[i - 1], v[i]);
    if (part.last) DrawSegment(ctx, v[count - 1], v[0]);
}

// A line strip in which the segments of each straight run are drawn as one, so that the ends of
// antialiased segments do not overlap.
void WalkSmoothLineStrip(GLContext& ctx, Vertex* v, int count, BatchPart part);

}  // namespace kestrel
