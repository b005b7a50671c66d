// Points and lines on the chip, which draws them as quads, and their picks.
#include <array>
#include <cmath>
#include <utility>

#include "chip/fog_table.h"
#include "chip/validation.h"
#include "chip/vertex_run.h"
#include "swrast/swrast.h"

namespace kestrel {
namespace {

constexpr uint32_t SOFTWARE_FEATURES =
    FEATURE_INDEX_TEST | FEATURE_WRITE_MASK | FEATURE_LOGIC_OP | FEATURE_TEXTURE;
constexpr uint32_t SOFTWARE_POINT_FEATURES = SOFTWARE_FEATURES | FEATURE_OFFSET_POINT;
constexpr uint32_t SOFTWARE_LINE_FEATURES =
    SOFTWARE_FEATURES | FEATURE_OFFSET_LINE | FEATURE_LINE_STIPPLE;

constexpr uint32_t PACKED_ALPHA = 0xFF000000;

// The bits of a line procedure's number.
enum : unsigned {
    // RenderLineHw is compiled once for each sum of these, and LINE_PROCS is indexed by that sum,
    // so a new bit must double LINE_FORMS.
    LINE_SMOOTH_SHADED = 1,
    LINE_DEPTH = 2,
    LINE_FOG = 4,
    LINE_CLIP_RECTS = 8,
    LINE_ANTIALIASED = 16,
    LINE_FORMS = 32,
};

constexpr VertexFormat POINT_FORMAT{.z = true, .w = true, .fog = true, .st = false};
constexpr VertexFormat ALIASED_FORMAT{.z = true, .w = true, .fog = true, .st = true};
constexpr unsigned QUAD_VERTICES = 4, ANTIALIASED_VERTICES = 6;

// Fog brings z and w with it even without LINE_DEPTH; depth alone adds only z.
constexpr VertexFormat AntialiasedFormat(unsigned form) {
    const bool fog = form & LINE_FOG;
    return {.z = fog || form & LINE_DEPTH, .w = fog, .fog = fog, .st = false};
}

constexpr unsigned StripWords(VertexFormat format, unsigned vertices) {
    return 1 + vertices * format.words();
}

template <VertexFormat Format, class... Corner>
void EmitStrip(GLContext& ctx, const Corner&... corners) {
    // The reservation must equal what is written: the header, then the corners, which the fold
    // writes in the order given.
    uint32_t* out = ReserveCommandWords(ctx, StripWords(Format, sizeof...(corners)));
    *out++ = VERTEX_RUN | RUN_STRIP | sizeof...(corners) << HEADER_COUNT_SHIFT | Format.code();
    ((out = WriteVertex<Format>(out, corners)), ...);
}

ChipVertex Moved(ChipVertex v, float dx, float dy) {
    v.x += dx;
    v.y += dy;
    return v;
}

// Under two-sided lighting the packed colour is that of whichever side was used last.
uint32_t ColorWord(const GLContext& ctx, const Vertex& v) {
    return ctx.featureFlags & FEATURE_TWO_SIDED ? PackColor(*v.color) : v.packedColor;
}

// With flat shading both ends take the colour of the provoking vertex, which the callers make b,
// the second. Without LINE_DEPTH the vertex's own z and w are left aside for 1.
template <unsigned Form>
ChipVertex LineEnd(const GLContext& ctx, const Vertex& v, const Vertex& provoking) {
    constexpr bool DEPTH = Form & LINE_DEPTH;
    return {.x = v.window.x,
            .y = v.window.y,
            .z = DEPTH ? v.window.z : 1,
            .w = DEPTH ? v.invW : 1,
            .color = ColorWord(ctx, Form & LINE_SMOOTH_SHADED ? v : provoking),
            .fog = Form & LINE_FOG ? FogWord(v) : 0,
            .s = 1,
            .t = 1};
}

// A line gets its width across the axis along which it runs less far.
bool IsXMajor(const Vertex& a, const Vertex& b) {
    // A line that runs equally far along both axes counts as y-major, and is widened in x.
    return std::fabs(b.window.x - a.window.x) > std::fabs(b.window.y - a.window.y);
}

template <unsigned Form>
void EmitAliasedLine(GLContext& ctx, Vertex& a, Vertex& b) {
    // A width of 3 gives 1.5: a line along x gets its corners 1.5 to either side of each end.
    const float half = float(ctx.state.line.width.aliased) * 0.5f;
    const auto [dx, dy] = IsXMajor(a, b) ? std::pair(0.0f, -half) : std::pair(half, 0.0f);
    const ChipVertex from = LineEnd<Form>(ctx, a, b), to = LineEnd<Form>(ctx, b, b);
    EmitStrip<ALIASED_FORMAT>(ctx, Moved(from, dx, dy), Moved(to, dx, dy), Moved(from, -dx, -dy),
                              Moved(to, -dx, -dy));
}

// Opaque along its middle, and fading to nothing a whole width away on either side.
template <unsigned Form>
void EmitAntialiasedLine(GLContext& ctx, Vertex& a, Vertex& b) {
    const float width = ctx.state.line.width.smooth;
    // The whole width is the offset here, not half of it. A width of 2 spans 4 pixels whose alpha
    // averages half, which comes to the same coverage.
    const auto [dx, dy] = IsXMajor(a, b) ? std::pair(0.0f, -width) : std::pair(width, 0.0f);
    const ChipVertex from = LineEnd<Form>(ctx, a, b), to = LineEnd<Form>(ctx, b, b);
    ChipVertex clearFrom = from, clearTo = to;
    // Only alpha is cleared; with the colour kept, the edges fade under alpha blending without
    // turning dark.
    clearFrom.color &= ~PACKED_ALPHA;
    clearTo.color &= ~PACKED_ALPHA;
    EmitStrip<AntialiasedFormat(Form)>(ctx, Moved(clearFrom, dx, dy), Moved(clearTo, dx, dy), from,
                                       to, Moved(clearFrom, -dx, -dy), Moved(clearTo, -dx, -dy));
}

void EmitSegmentPerClipRect(GLContext& ctx, Vertex& a, Vertex& b, LineProc emit, unsigned words) {
    ForEachClipRect(ctx, words, [&] { emit(ctx, a, b); });
}

void EmitLinePerClipRect(GLContext& ctx, Vertex& a, Vertex& b, LineProc emit) {
    EmitSegmentPerClipRect(ctx, a, b, emit, StripWords(ALIASED_FORMAT, QUAD_VERTICES));
}

template <unsigned Form>
void RenderLineHw(GLContext& ctx, Vertex& a, Vertex& b) {
    // The emitters take no account of the clip-rectangle and antialiasing bits, so those are
    // dropped and fewer copies are compiled: forms 5 and 13 share EmitAliasedLine<5>.
    constexpr unsigned WORDS_FORM = Form & (LINE_SMOOTH_SHADED | LINE_DEPTH | LINE_FOG);
    constexpr LineProc EMIT =
        Form & LINE_ANTIALIASED ? EmitAntialiasedLine<WORDS_FORM> : EmitAliasedLine<WORDS_FORM>;
    // Done once, ahead of the strip and of any loop over clip rectangles, as it may be called only
    // with no packet open.
    FlushFogTable(ctx);
    if constexpr (!(Form & LINE_CLIP_RECTS))
        EMIT(ctx, a, b);
    else if constexpr (Form & LINE_ANTIALIASED)
        EmitSegmentPerClipRect(ctx, a, b, EMIT,
                               StripWords(AntialiasedFormat(Form), ANTIALIASED_VERTICES));
    else
        EmitLinePerClipRect(ctx, a, b, EMIT);
}

constexpr auto LINE_PROCS = []<unsigned... Form>(std::integer_sequence<unsigned, Form...>) {
    return std::array<LineProc, LINE_FORMS>{RenderLineHw<Form>...};
}
(std::make_integer_sequence<unsigned, LINE_FORMS>());

// The first pixel of a point along one axis. An odd size is centred on the pixel that holds the
// point, an even one on the nearest pixel corner; both whatever the window's origin.
float FirstPixel(float position, int size) {
    constexpr float FAR_OFF = 1 << 20;
    // Pixel n reaches from n - 0.5 to n + 0.5. At 10.3 a size of 1 gives a centre of 10.8, and so
    // pixel 10; a size of 2 gives 11.3, then 11 less 1, and so pixels 10 and 11 about the corner
    // at 10.5. The clamp keeps the conversion to int in range.
    const float centre = Clamp(position + (size & 1 ? 0.5f : 1.0f), -FAR_OFF, FAR_OFF);
    const int nearest = RoundToInt(centre);
    // Taking 1 off when rounding went up turns it into rounding down, for negative positions too.
    return float(nearest - (float(nearest) > centre) - size / 2);
}

void RenderPointHw(GLContext& ctx, Vertex& v) {
    const int size = ctx.state.point.size.aliased;
    const ChipVertex corner{.x = FirstPixel(v.window.x, size),
                            .y = FirstPixel(v.window.y, size),
                            .z = v.window.z,
                            .w = v.invW,
                            .color = ColorWord(ctx, v),
                            .fog = UsesVertexFog(ctx.shadow) ? FogWord(v) : 0,
                            .s = 0,
                            .t = 0};
    const auto emit = [&, side = float(size)] {
        EmitStrip<POINT_FORMAT>(ctx, corner, Moved(corner, side, 0), Moved(corner, side, side),
                                Moved(corner, 0, side));
    };
    FlushFogTable(ctx);
    if (ctx.commandBuffer.replayActive)
        ForEachClipRect(ctx, StripWords(POINT_FORMAT, QUAD_VERTICES), emit);
    else
        emit();
}

constexpr auto RenderPointHwVariant = RenderPointHw;

// The software picks also install the procedures of feedback and selection.
bool NeedsSoftware(const GLContext& ctx, uint32_t features) {
    return ctx.softwareFallback || ctx.renderMode != GL_RENDER || ctx.featureFlags & features;
}

}  // namespace

void PickPointProcsHw(GLContext& ctx) {
    // Smooth points go to software whatever the other state, while smooth lines have forms of
    // their own on the chip.
    if (NeedsSoftware(ctx, SOFTWARE_POINT_FEATURES) || ctx.state.enables & ENABLE_POINT_SMOOTH)
        return PickPointProcs(ctx);
    ctx.renderPoint = ctx.featureFlags & FEATURE_DEPTH_TEST ? RenderPointHwVariant : RenderPointHw;
}

void PickLineProcsHw(GLContext& ctx) {
    if (NeedsSoftware(ctx, SOFTWARE_LINE_FEATURES)) return PickLineProcs(ctx);
    // Smooth shading with the depth test makes 3; vertex fog on an antialiased line makes 20. The
    // fog bits are read from the shadow, so it must hold the current fog state by now.
    unsigned form = 0;
    if (ctx.featureFlags & FEATURE_SMOOTH) form |= LINE_SMOOTH_SHADED;
    // The fog table is looked up by window depth, so the vertices need z even when the depth test
    // is off.
    if (ctx.featureFlags & FEATURE_DEPTH_TEST || UsesFogTable(ctx.shadow)) form |= LINE_DEPTH;
    if (UsesVertexFog(ctx.shadow)) form |= LINE_FOG;
    if (ctx.commandBuffer.replayActive) form |= LINE_CLIP_RECTS;
    if (ctx.state.enables & ENABLE_LINE_SMOOTH) form |= LINE_ANTIALIASED;
    ctx.renderLine = LINE_PROCS[form];
}

}  // namespace kestrel
