// The last step of a triangle in the geometry pipeline: facing, culling, and its place in the
// chip's vertex runs.
#pragma once

#include "core/protocol.h"
#include "geometry/clip.h"

namespace kestrel {

// Which edges of a triangle (a, b, c) are boundaries of its primitive.
struct TriangleEdges {
    constexpr TriangleEdges(bool ab, bool bc, bool ca) : bits(ab | bc << 1 | ca << 2) {}
    constexpr bool from(int corner) const { return bits >> corner & 1; }

    uint32_t bits;  // one word, which costs the walks nothing until it is used
};

inline constexpr TriangleEdges ALL_EDGES = {true, true, true};

// Of a triangle of the fan that a polygon is drawn as, around `a`.
inline TriangleEdges PolygonEdges(const Vertex& a, const Vertex& b, const Vertex& c, bool first,
                                  bool last) {
    return {first && a.edgeFlag, b.edgeFlag != 0, last && c.edgeFlag};
}

// Vertices are shared between triangles, so their edge flags are only ever lent.
class ScopedEdges {
public:
    ScopedEdges(Vertex& a, Vertex& b, Vertex& c, TriangleEdges edges)
        : ab(a.edgeFlag, edges.from(0)),
          bc(b.edgeFlag, edges.from(1)),
          ca(c.edgeFlag, edges.from(2)) {}

private:
    ScopedValue<uint32_t> ab, bc, ca;
};

// Twice the area in the window.
inline float SignedArea(const Vertex& a, const Vertex& b, const Vertex& c) {
    return (b.window.y - c.window.y) * (a.window.x - c.window.x) -
           (b.window.x - c.window.x) * (a.window.y - c.window.y);
}

// Stores the area sign of (a, b, c), or of (b, a, c) when `reversed`, and gives the area's bits.
[[gnu::always_inline]] inline uint32_t StoreAreaSign(GLContext& ctx, const Vertex& a,
                                                     const Vertex& b, const Vertex& c,
                                                     bool reversed) {
    const uint32_t area = FloatBits(SignedArea(a, b, c));
    ctx.areaSign = !(area & FLOAT_SIGN) != reversed;
    return area;
}

// False when the area is zero or no finite number.
inline bool HasArea(uint32_t area) {
    constexpr uint32_t LARGEST_FINITE = 0x7F7FFFFF;
    return (area & FLOAT_MAGNITUDE) - 1 < LARGEST_FINITE;
}

// Stores the area sign of (a, b, c), or of (b, a, c) when `reversed`. False when the triangle is
// culled, or its area is zero or no finite number.
inline bool FaceTriangle(GLContext& ctx, const Vertex& a, const Vertex& b, const Vertex& c,
                         bool reversed = false) {
    return HasArea(StoreAreaSign(ctx, a, b, c, reversed)) &&
           ctx.faceOfAreaSign[ctx.areaSign] != ctx.culledFace;
}

// Renders a triangle by itself, with its edge flags, while GLContext::outlined is set.
void RenderOutlined(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c, TriangleEdges edges);

// A triangle of a polygon's fan that has no area still holds edges of the polygon. It has no face
// either, so they are drawn only while both faces are outlined alike.
void OutlineIfEmpty(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c, TriangleEdges edges);

// For a triangle with any clip code, in its primitive's winding.
void DrawCrossingTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c, TriangleEdges edges);

// Hands on the triangles of a list, strip or fan, keeping one vertex run open for as long as they
// follow each other unbroken. Triangles come in the chip's order; `reversed` says that their
// primitive winds them (b, a, c), the order to which `edges` then refers.
template <StripMode Kind>
class TriangleRun {
public:
    explicit TriangleRun(GLContext& ctx) : ctx(ctx) { ctx.commandBuffer.stripMode = STRIP_NONE; }
    TriangleRun(const TriangleRun&) = delete;
    ~TriangleRun() { Close(); }

    [[gnu::always_inline]] void Add(Vertex& a, Vertex& b, Vertex& c, TriangleEdges edges,
                                    bool reversed = false) {
        if (!((a.flags | b.flags | c.flags) & CLIP_CODE_MASK)) [[likely]]
            return AddInside(a, b, c, edges, reversed);
        if (a.flags & b.flags & c.flags & CLIP_CODE_MASK) return Break();
        Close();
        DrawCrossingTriangle(ctx, reversed ? b : a, reversed ? a : b, c, edges);
    }

    // A triangle that faces as the open run's last one was drawn, and so is not culled.
    [[gnu::always_inline]] void AddInside(Vertex& a, Vertex& b, Vertex& c, TriangleEdges edges,
                                          bool reversed = false) {
        const uint32_t area = StoreAreaSign(ctx, a, b, c, reversed);
        if (ctx.areaSign == openSign && HasArea(area)) [[likely]]
            return Render(a, b, c);
        if (!HasArea(area) || ctx.faceOfAreaSign[ctx.areaSign] == ctx.culledFace) return Break();
        AddFaced(a, b, c, edges, reversed);
    }

    // For a triangle whose area sign is already stored.
    [[gnu::always_inline]] void AddFaced(Vertex& a, Vertex& b, Vertex& c, TriangleEdges edges,
                                         bool reversed = false) {
        if (ctx.outlined) [[unlikely]]
            return RenderOutlined(ctx, reversed ? b : a, reversed ? a : b, c, edges);
        // The vertices already sent have the colours of one face.
        if (openSign != ctx.areaSign) [[unlikely]] {
            Break();
            openSign = ctx.areaSign;
        }
        Render(a, b, c);
    }

    void Close() {
        if (openSign == CLOSED) return;
        openSign = CLOSED;
        (Kind == STRIP_CONTINUES ? ctx.closeStripPacket
         : Kind == FAN_CONTINUES ? ctx.closeFanPacket
                                 : ctx.closeListPacket)(ctx);
        ctx.commandBuffer.stripMode = STRIP_NONE;
    }

private:
    static constexpr uint8_t CLOSED = 2;

    [[gnu::always_inline]] void Render(Vertex& a, Vertex& b, Vertex& c) {
        ctx.renderTriangle(ctx, a, b, c);
        if constexpr (Kind != STRIP_NONE) ctx.commandBuffer.stripMode = Kind;
    }

    // Ends a strip or fan; a list goes on.
    void Break() {
        if constexpr (Kind != STRIP_NONE) Close();
    }

    GLContext& ctx;
    uint8_t openSign = CLOSED;  // the area sign of the open run's triangles
};

}  // namespace kestrel
