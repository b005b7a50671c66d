// The six polygon modes, walked over processed records. `Records` is anything that yields the
// vertex at a position: a pointer, or records behind an index list.
#pragma once

#include "geometry/batch.h"
#include "geometry/triangle_run.h"

namespace kestrel {

template <class Records>
void WalkTriangles(GLContext& ctx, Records v, int count) {
    TriangleRun<STRIP_NONE> run(ctx);
    for (int i = 0; i < count - 2; i += 3) {
        Vertex &a = v[i], &b = v[i + 1], &c = v[i + 2];
        ctx.stippleStarted = false;
        ctx.provokingVertex = &c;
        run.Add(a, b, c, PolygonEdges(a, b, c, true, true));
    }
}

// Hands on the triangle of the strip that `v` opens. `codes` holds the clip codes of its first two
// vertices, as the ORed pair and those of the second, and moves on with the strip; only the work
// on a crossing triangle can change them.
template <class Records>
[[gnu::always_inline]] inline void AddStripTriangle(GLContext& ctx,
                                                    TriangleRun<STRIP_CONTINUES>& run, Records v,
                                                    uint32_t (&codes)[2], bool reversed) {
    Vertex &a = v[0], &b = v[1], &c = v[2];
    ctx.provokingVertex = &c;
    uint32_t codesC = c.flags & CLIP_CODE_MASK;
    if (!(codes[0] | codesC)) [[likely]] {
        run.AddInside(a, b, c, ALL_EDGES, reversed);
    } else {
        run.Add(a, b, c, ALL_EDGES, reversed);
        codes[1] = b.flags & CLIP_CODE_MASK;
        codesC = c.flags & CLIP_CODE_MASK;
    }
    codes[0] = codes[1] | codesC;
    codes[1] = codesC;
}

// Two triangles a step, so that which of them turns round is known without a test.
template <class Records>
void WalkTriangleStrip(GLContext& ctx, Records v, int count, BatchPart part) {
    TriangleRun<STRIP_CONTINUES> run(ctx);
    if (!part.continued) ctx.stippleStarted = false;
    uint32_t codes[2] = {(v[0].flags | v[1].flags) & CLIP_CODE_MASK, v[1].flags & CLIP_CODE_MASK};
    int triangles = count - 2;
    if (part.odd && triangles > 0) {
        AddStripTriangle(ctx, run, v, codes, true);
        v = v + 1;
        triangles--;
    }
    for (; triangles >= 2; triangles -= 2, v = v + 2) {
        AddStripTriangle(ctx, run, v, codes, false);
        AddStripTriangle(ctx, run, v + 1, codes, true);
    }
    if (triangles > 0) AddStripTriangle(ctx, run, v, codes, false);
}

template <class Records>
void WalkTriangleFan(GLContext& ctx, Records v, int count) {
    TriangleRun<FAN_CONTINUES> run(ctx);
    for (int k = 2; k < count; k++) {
        ctx.stippleStarted = false;
        ctx.provokingVertex = &v[k];
        run.Add(v[0], v[k - 1], v[k], ALL_EDGES);
    }
}

template <class Records>
void WalkPolygon(GLContext& ctx, Records v, int count, BatchPart part) {
    TriangleRun<FAN_CONTINUES> run(ctx);
    if (!part.continued) ctx.stippleStarted = false;
    ctx.provokingVertex = &v[0];
    for (int k = 2; k < count; k++) {
        Vertex &a = v[0], &b = v[k - 1], &c = v[k];
        const bool first = k == 2 && !part.continued, last = k == count - 1 && part.last;
        const TriangleEdges edges = PolygonEdges(a, b, c, first, last);
        run.Add(a, b, c, edges);
        if (ctx.outlined && !(first && last) && !((a.flags | b.flags | c.flags) & CLIP_CODE_MASK))
            OutlineIfEmpty(ctx, a, b, c, edges);
    }
}

// A quad, given in its winding, is drawn whole when either half is, with the face of that half.
inline bool FaceQuad(GLContext& ctx, const Vertex& a, const Vertex& b, const Vertex& c,
                     const Vertex& d) {
    return FaceTriangle(ctx, a, b, d) || FaceTriangle(ctx, b, c, d);
}

template <class Records>
void WalkQuads(GLContext& ctx, Records v, int count) {
    for (int i = 0; i < count - 3; i += 4) {
        Vertex &a = v[i], &b = v[i + 1], &c = v[i + 2], &d = v[i + 3];
        ctx.stippleStarted = false;
        ctx.provokingVertex = &d;
        if ((a.flags | b.flags | c.flags | d.flags) & CLIP_CODE_MASK) {
            ClipQuad(ctx, a, b, c, d);
        } else if (FaceQuad(ctx, a, b, c, d)) {
            TriangleRun<STRIP_CONTINUES> run(ctx);
            run.AddFaced(a, b, d, {a.edgeFlag != 0, false, d.edgeFlag != 0});
            run.AddFaced(b, d, c, {false, b.edgeFlag != 0, c.edgeFlag != 0}, true);
        }
    }
}

template <class Records>
void WalkQuadStrip(GLContext& ctx, Records v, int count) {
    TriangleRun<STRIP_NONE> run(ctx);
    for (int i = 0; i < count - 3; i += 2) {
        Vertex &a = v[i], &b = v[i + 1], &c = v[i + 2], &d = v[i + 3];
        ctx.stippleStarted = false;
        ctx.provokingVertex = &d;
        if ((a.flags | b.flags | c.flags | d.flags) & CLIP_CODE_MASK) {
            if (a.flags & b.flags & c.flags & d.flags & CLIP_CODE_MASK) continue;
            run.Close();
            const ScopedEdges lent(a, b, d, ALL_EDGES);
            const ScopedValue<uint32_t> lentLast(c.edgeFlag, true);
            ClipQuad(ctx, a, b, d, c);
        } else if (FaceQuad(ctx, a, b, d, c)) {
            run.AddFaced(a, b, c, {true, false, true});
            run.AddFaced(c, b, d, {false, true, true});
        }
    }
}

}  // namespace kestrel
