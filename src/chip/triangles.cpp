// Triangles on the chip: the procedures that ready their vertices, the sixteen emitters that write
// them into the open packet, and the pick that chooses among them.
#include <array>
#include <cmath>
#include <utility>

#include "chip/fog_table.h"
#include "chip/validation.h"
#include "chip/vertex_run.h"
#include "core/primitive.h"
#include "core/protocol.h"
#include "state/state.h"
#include "swrast/swrast.h"

namespace kestrel {
namespace {

constexpr uint32_t SOFTWARE_FEATURES =
    FEATURE_INDEX_TEST | FEATURE_WRITE_MASK | FEATURE_LOGIC_OP | FEATURE_POLYGON_STIPPLE;

// The bits of an emitter's number.
enum : unsigned { EMIT_SMOOTH = 1, EMIT_DEPTH = 2, EMIT_TEXTURE = 4, EMIT_FOG = 8, EMITTERS = 16 };

constexpr VertexFormat FormatOf(unsigned emitter) {
    return {.z = bool(emitter & EMIT_DEPTH),
            .w = bool(emitter & (EMIT_TEXTURE | EMIT_FOG)),
            .fog = bool(emitter & EMIT_FOG),
            .st = bool(emitter & EMIT_TEXTURE)};
}

// The chip interpolates s w, t w and w. With q folded into w, s and t must be divided by it.
void Project(ChipVertex& out, float q) {
    constexpr float SMALLEST_Q = 1e-12f;
    if (std::fabs(q) < SMALLEST_Q) q = SMALLEST_Q;
    out.w *= q;
    out.s /= q;
    out.t /= q;
}

template <unsigned Emitter>
[[gnu::always_inline]] inline uint32_t* EmitVertex(const GLContext& ctx, uint32_t* out,
                                                   const Vertex& v) {
    ChipVertex word{v.window.x, v.window.y, v.window.z, v.invW, 0, 0, v.texCoord.s, v.texCoord.t};
    word.color = (Emitter & EMIT_SMOOTH ? v : *ctx.provokingVertex).packedColor;
    if constexpr (Emitter & EMIT_FOG) word.fog = FogWord(v);
    if constexpr (Emitter & EMIT_TEXTURE) {
        if (FloatBits(v.texCoord.q) != FloatBits(1.0f)) [[unlikely]]
            Project(word, v.texCoord.q);
    } else if constexpr (Emitter & EMIT_SMOOTH) {
        word.w = 1;
    }
    return WriteVertex<FormatOf(Emitter)>(out, word);
}

bool ContinuesRun(const CommandBuffer& buffer) {
    return buffer.stripMode != STRIP_NONE && buffer.packetHeader;
}

// Into a packet known to have room.
template <unsigned Emitter>
[[gnu::always_inline]] inline void AppendVertex(GLContext& ctx, const Vertex& c) {
    CommandBuffer& buffer = ctx.commandBuffer;
    buffer.primitiveWritePointer = EmitVertex<Emitter>(ctx, buffer.primitiveWritePointer, c);
    buffer.packetVertexCount++;
}

// One more vertex for the open strip or fan.
template <unsigned Emitter>
[[gnu::always_inline]] inline void EmitContinuation(GLContext& ctx, const Vertex& c) {
    ReserveVertexRunSpace(ctx, FormatOf(Emitter).words());
    AppendVertex<Emitter>(ctx, c);
}

template <unsigned Emitter>
void EmitFirstTriangle(GLContext& ctx, const Vertex& a, const Vertex& b, const Vertex& c) {
    constexpr VertexFormat FORMAT = FormatOf(Emitter);
    CommandBuffer& buffer = ctx.commandBuffer;
    if (buffer.packetHeader)
        ReserveVertexRunSpace(ctx, 3 * FORMAT.words());
    else
        OpenPacket(ctx, FORMAT.code(), FORMAT.words());
    uint32_t* out = EmitVertex<Emitter>(ctx, buffer.primitiveWritePointer, a);
    out = EmitVertex<Emitter>(ctx, out, b);
    buffer.primitiveWritePointer = EmitVertex<Emitter>(ctx, out, c);
    buffer.packetVertexCount += 3;
}

template <unsigned Emitter>
void EmitTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c) {
    if (ContinuesRun(ctx.commandBuffer)) [[likely]]
        return EmitContinuation<Emitter>(ctx, c);
    EmitFirstTriangle<Emitter>(ctx, a, b, c);
}

void SkipTriangleVertices(GLContext&, Vertex&, Vertex&, Vertex&) {}

// A table of one procedure for each emitter, from `pick`, a lambda templated on the emitter.
template <class Pick>
consteval std::array<TriangleProc, EMITTERS> ByEmitter(Pick pick) {
    return [&]<unsigned... Emitter>(std::integer_sequence<unsigned, Emitter...>) {
        return std::array<TriangleProc, EMITTERS>{pick.template operator()<Emitter>()...};
    }
    (std::make_integer_sequence<unsigned, EMITTERS>());
}

constexpr auto TRIANGLE_EMITTERS = ByEmitter([]<unsigned E> { return EmitTriangle<E>; });

Face ColorFace(const GLContext& ctx) {
    return ctx.featureFlags & FEATURE_TWO_SIDED ? TriangleFace(ctx) : FACE_FRONT;
}

// A vertex has one packed colour, but may be seen from either side by the triangles that share it.
[[gnu::always_inline]] inline void CompleteWithColor(GLContext& ctx, Vertex& v) {
    if (!(ctx.featureFlags & FEATURE_TWO_SIDED)) [[likely]]
        return CompleteVertex(ctx, v, ctx.vertexNeeds.face[FACE_FRONT]);
    const Face face = TriangleFace(ctx);
    CompleteVertex(ctx, v, ctx.vertexNeeds.face[face] & ~VERTEX_TWO_SIDED);
    v.packedColor = PackColor(v.faceColor(face));
}

// The work that a vertex may lack before it goes on: those of the smooth procedure take their own
// colour, those of the flat one take the provoking vertex's.

template <unsigned Emitter>
[[gnu::noinline]] void ContinueWithColor(GLContext& ctx, Vertex& c) {
    CompleteWithColor(ctx, c);
    EmitContinuation<Emitter>(ctx, c);
}

template <unsigned Emitter>
[[gnu::noinline]] void StartWithColors(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c) {
    CompleteWithColor(ctx, a);
    CompleteWithColor(ctx, b);
    CompleteWithColor(ctx, c);
    EmitFirstTriangle<Emitter>(ctx, a, b, c);
}

template <unsigned Emitter>
[[gnu::noinline]] void ContinueWithProvokingColor(GLContext& ctx, Vertex& c) {
    CompleteWithColor(ctx, *ctx.provokingVertex);
    CompleteVertex(ctx, c, ctx.vertexNeeds.general);
    EmitContinuation<Emitter>(ctx, c);
}

template <unsigned Emitter>
[[gnu::noinline]] void StartWithProvokingColor(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c) {
    CompleteWithColor(ctx, *ctx.provokingVertex);
    const uint32_t needs = ctx.vertexNeeds.general;
    CompleteVertex(ctx, a, needs);
    CompleteVertex(ctx, b, needs);
    CompleteVertex(ctx, c, needs);
    EmitFirstTriangle<Emitter>(ctx, a, b, c);
}

// The common case, a vertex that continues the open run as it is, makes no call: it lacks none of
// `needs` and the packet has room. Two-sided lighting needs a face's colour, and says so by
// VERTEX_TWO_SIDED, which no vertex has. A state that gives vertices no needs at all is `Plain`,
// and spares the test.
template <unsigned Emitter, bool Plain>
[[gnu::always_inline]] inline bool AppendsAsItIs(const GLContext& ctx, uint32_t lacking) {
    return (Plain || !lacking) && HasVertexRunSpace(ctx.commandBuffer, FormatOf(Emitter).words());
}

template <unsigned Emitter, bool Plain>
void RenderTriangleHw(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c) {
    if (!ContinuesRun(ctx.commandBuffer)) [[unlikely]]
        return StartWithColors<Emitter>(ctx, a, b, c);
    if (!AppendsAsItIs<Emitter, Plain>(ctx, ctx.vertexNeeds.face[FACE_FRONT] & ~c.flags))
        [[unlikely]]
        return ContinueWithColor<Emitter>(ctx, c);
    AppendVertex<Emitter>(ctx, c);
}

template <unsigned Emitter, bool Plain>
void RenderTriangleHwProvoking(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c) {
    if (!ContinuesRun(ctx.commandBuffer)) [[unlikely]]
        return StartWithProvokingColor<Emitter>(ctx, a, b, c);
    const VertexNeeds& needs = ctx.vertexNeeds;
    const uint32_t lacking =
        Plain ? 0
              : (needs.face[FACE_FRONT] & ~ctx.provokingVertex->flags) | (needs.general & ~c.flags);
    if (!AppendsAsItIs<Emitter, Plain>(ctx, lacking)) [[unlikely]]
        return ContinueWithProvokingColor<Emitter>(ctx, c);
    AppendVertex<Emitter>(ctx, c);
}

// Each calls its emitter directly; GLContext::fillTriangle holds it for the other procedures.
template <bool Plain>
constexpr auto RENDER_TRIANGLE_HW = ByEmitter([]<unsigned E> {
    return RenderTriangleHw<E, Plain>;
});
template <bool Plain>
constexpr auto RENDER_TRIANGLE_HW_PROVOKING = ByEmitter([]<unsigned E> {
    return RenderTriangleHwProvoking<E, Plain>;
});

// Gives a corner its triangle's colour for the point and line procedures, which may be software's.
class CornerColor {
public:
    CornerColor(GLContext& ctx, Vertex& corner)
        : CornerColor(ctx, corner,
                      ctx.featureFlags & FEATURE_SMOOTH_POLYGON ? corner : *ctx.provokingVertex) {}

private:
    CornerColor(GLContext& ctx, Vertex& corner, Vertex& source)
        : color(corner.color, &source.faceColor(ColorFace(ctx))),
          packed(corner.packedColor, source.packedColor) {}

    ScopedValue<Color*> color;
    ScopedValue<uint32_t> packed;
};

// A filled triangle gets a packet to itself, so that none is open for the points and lines.
void RenderPolygonModeTriangleHw(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c) {
    const bool smooth = ctx.featureFlags & FEATURE_SMOOTH_POLYGON;
    if (!smooth) CompleteWithColor(ctx, *ctx.provokingVertex);
    for (Vertex* corner : {&a, &b, &c}) {
        if (smooth)
            CompleteWithColor(ctx, *corner);
        else
            CompleteVertex(ctx, *corner, ctx.vertexNeeds.general);
    }
    const CornerColor colorA(ctx, a), colorB(ctx, b), colorC(ctx, c);

    switch (ctx.state.polygon.mode[TriangleFace(ctx)]) {
        case GL_POINT:
            for (Vertex* corner : {&a, &b, &c})
                if (corner->edgeFlag) ctx.renderPoint(ctx, *corner);
            break;
        case GL_LINE:
            if (a.edgeFlag) ctx.renderLine(ctx, a, b);
            if (b.edgeFlag) ctx.renderLine(ctx, b, c);
            if (c.edgeFlag) ctx.renderLine(ctx, c, a);
            break;
        default: ctx.fillTriangle(ctx, a, b, c); ctx.closeListPacket(ctx);
    }
}

unsigned ChooseEmitter(const GLContext& ctx) {
    unsigned emitter = 0;
    if (ctx.featureFlags & FEATURE_SMOOTH) emitter |= EMIT_SMOOTH;
    if (ctx.featureFlags & FEATURE_DEPTH_TEST || UsesFogTable(ctx.shadow)) emitter |= EMIT_DEPTH;
    if (ctx.featureFlags & FEATURE_TEXTURE) emitter |= EMIT_TEXTURE;
    if (UsesVertexFog(ctx.shadow)) emitter |= EMIT_FOG;
    return emitter;
}

TriangleProc ChooseRenderProc(const GLContext& ctx, unsigned emitter) {
    const PolygonAttribs& polygon = ctx.state.polygon;
    if (polygon.mode[FACE_FRONT] != GL_FILL || polygon.mode[FACE_BACK] != GL_FILL)
        return RenderPolygonModeTriangleHw;
    const VertexNeeds& needs = ctx.vertexNeeds;
    if (ctx.featureFlags & FEATURE_SMOOTH_POLYGON)
        return needs.face[FACE_FRONT] ? RENDER_TRIANGLE_HW<false>[emitter]
                                      : RENDER_TRIANGLE_HW<true>[emitter];
    // While the chip interpolates for antialiased lines, flat triangles cannot share vertices.
    if (!ctx.shadow.Get(reg::DrawControl::flat)) return RenderPolygonModeTriangleHw;
    return needs.face[FACE_FRONT] | needs.general ? RENDER_TRIANGLE_HW_PROVOKING<false>[emitter]
                                                  : RENDER_TRIANGLE_HW_PROVOKING<true>[emitter];
}

}  // namespace

void PickTriangleProcsHw(GLContext& ctx) {
    ctx.closeStripPacket = ctx.closeFanPacket = ctx.closeListPacket = ResetPrimitivePacket;
    SetFallback(ctx, FALLBACK_CULL_ALL, false);
    if (ctx.softwareFallback || ctx.renderMode != GL_RENDER ||
        ctx.featureFlags & SOFTWARE_FEATURES || ctx.state.enables & ENABLE_POLYGON_SMOOTH)
        return PickTriangleProcs(ctx);

    if (!PickFaces(ctx)) {
        ctx.renderTriangle = DiscardTriangle;
        ctx.fillTriangle = SkipTriangleVertices;
        return SetFallback(ctx, FALLBACK_CULL_ALL, true);
    }

    const unsigned emitter = ChooseEmitter(ctx);
    ctx.renderTriangle = ChooseRenderProc(ctx, emitter);
    ctx.fillTriangle = TRIANGLE_EMITTERS[emitter];
    const bool replay = ctx.commandBuffer.replayActive;
    ctx.closeStripPacket = replay ? CloseStripPacketReplay : CloseStripPacket;
    ctx.closeFanPacket = replay ? CloseFanPacketReplay : CloseFanPacket;
    ctx.closeListPacket = replay ? CloseListPacketReplay : CloseListPacket;
}

}  // namespace kestrel
