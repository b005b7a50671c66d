// The set-up of software lines. A line is walked along its major axis, and the pixels of one walk
// are a span for the line stages; wide and antialiased lines take several walks side by side.
#include "swrast/line.h"

#include "core/locks.h"
#include "geometry/geometry.h"
#include "swrast/interpolation.h"
#include "swrast/pixel_rules.h"
#include "swrast/span.h"

namespace kestrel {
namespace {

// A point by the line's own axes.
struct AxisPoint {
    double major, minor;
};

int32_t CeilToInt(double value) { return -FloorToInt(-value); }

// Ties go to the even one.
int32_t NearestInteger(double value) {
    const int32_t nearest = FloorToInt(value + 0.5);
    return nearest - value == 0.5 ? nearest & ~1 : nearest;
}

AxisPoint ByAxes(const LineState& line, const RasterVertex& v) {
    return line.yMajor ? AxisPoint{v.y, v.x} : AxisPoint{v.x, v.y};
}

int MajorStep(const LineWalker& walker) { return walker.stepX + walker.stepY; }

// False for a line without extent.
bool SetupDirection(LineState& line, const RasterVertex& from, const RasterVertex& to) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    line.yMajor = std::fabs(dy) >= std::fabs(dx);
    line.length = std::fabs(line.yMajor ? dy : dx);
    if (line.length == 0) return false;
    line.dirX = dx > 0 ? 1 : -1;
    line.dirY = dy > 0 ? 1 : -1;
    line.stepX = line.yMajor ? 0 : line.dirX;
    line.stepY = line.yMajor ? line.dirY : 0;
    line.slope = (line.yMajor ? dx : dy) / line.length;
    const int64_t steepness = TruncateToUnsigned(std::fabs(line.slope) * FRACTION_CARRY);
    line.increment = line.slope < 0 ? -steepness : steepness;
    return true;
}

// Puts the walker on pixel `major` of the major axis, `shift` to the low side of the line's middle.
void PlaceWalker(LineState& line, AxisPoint start, int major, double shift) {
    line.offset = (major + 1 - start.major) * MajorStep(line);
    const double position = start.minor - 0.5 + line.slope * line.offset - shift;
    const int minor = FloorToInt(position);
    line.x = line.yMajor ? minor : major;
    line.y = line.yMajor ? major : minor;
    line.error = TruncateToInt((position - minor) * FRACTION_CARRY);
}

// The first pixel, along the major axis, whose diamond the line has not left at `point`.
int FirstDiamond(AxisPoint point, int step) {
    const int nearest = NearestInteger(point.major);
    const double past = (point.major - nearest) * step;
    const double aside = std::fabs(point.minor - NearestInteger(point.minor));
    return nearest - 1 + (past + aside > 0.5 ? step : 0);
}

void SetupAliasedLine(GLContext& ctx, const RasterVertex& from, const RasterVertex& to) {
    LineState& line = ctx.line;
    const int step = MajorStep(line), first = FirstDiamond(ByAxes(line, from), step);
    line.count = (FirstDiamond(ByAxes(line, to), step) - first) * step;
    line.passes = Min(ctx.state.line.width.aliased, MAX_ALIASED_WIDTH);
    PlaceWalker(line, ByAxes(line, from), first, (line.passes - 1) / 2.0);
}

void SetupSmoothLine(GLContext& ctx, const RasterVertex& from, const RasterVertex& to) {
    LineState& line = ctx.line;
    const double dx = to.x - from.x, dy = to.y - from.y;
    line.trueLength = std::sqrt(dx * dx + dy * dy);
    line.unitX = dx / line.trueLength;
    line.unitY = dy / line.trueLength;
    line.startX = from.x - 1;
    line.startY = from.y - 1;

    const int extent = CeilToInt(line.trueLength * ctx.state.line.width.smooth / line.length);
    const AxisPoint start = ByAxes(line, from);
    line.count = CeilToInt(line.length) + 1;
    line.passes = extent + 1;
    PlaceWalker(line, start, FloorToInt(start.major - 0.5), extent / 2.0);
}

void SetupLinePlanes(GLContext& ctx, RasterVertex& from, RasterVertex& to) {
    const LineState& line = ctx.line;
    AttributePlane* planes = ctx.span.planes;
    const auto interpolate = [&](int i) {
        const double step = (to.value[i] - from.value[i]) / line.length;
        planes[i] = {from.value[i] + step * line.offset, step, 0};
    };
    // The end pixels' centres can lie beyond the vertices, but their colours must not.
    const double colorSteps = Max<double>(line.length, line.count - 1);
    for (int i = INTERP_RED; i <= INTERP_ALPHA; i++)
        planes[i] = {from.value[i], (to.value[i] - from.value[i]) / colorSteps, 0};
    for (int i = INTERP_DEPTH; i < INTERP_LOD; i++) interpolate(i);
    if (!(ctx.featureFlags & FEATURE_TEXTURE)) return;

    for (double* value : {from.value, to.value})
        value[INTERP_LOD] = ctx.lineTextureLod(ctx, float(value[INTERP_S]), float(value[INTERP_T]),
                                               float(value[INTERP_Q]));
    interpolate(INTERP_LOD);
}

// Calls `beforeSpan(i)` and the stages for the parts of one walk that lie level with the drawable,
// `i` being the pixels of the walk before that part.
template <class Prepare>
void DrawWalk(GLContext& ctx, LineWalker start, Prepare beforeSpan) {
    LineState& line = ctx.line;
    const int size = line.yMajor ? ctx.drawableHeight : ctx.drawableWidth;
    const int major = line.yMajor ? start.y : start.x;
    const int toDrawable = MajorStep(line) > 0 ? -major : major - (size - 1);
    const int end = Min(line.count, toDrawable + size);
    for (int i = Max(toDrawable, 0); i < end; i += MAX_SPAN_LENGTH) {
        static_cast<LineWalker&>(line) = start.advanced(i);
        StartSpan(ctx, i, 0, Min(end - i, MAX_SPAN_LENGTH));
        beforeSpan(i);
        ctx.renderLineSpan(ctx);
    }
}

// False when there is nothing to draw.
template <auto Setup>
bool BeginLine(GLContext& ctx, const Vertex& a, const Vertex& b) {
    if (!ctx.stippleStarted) SetStipplePosition(ctx, 0);
    ctx.stippleStarted = true;

    RasterVertex from, to;
    if (!PrepareVertex(ctx, a, InterpolatesColor(ctx) ? a : b, from) ||
        !PrepareVertex(ctx, b, b, to) || !SetupDirection(ctx.line, from, to))
        return false;
    Setup(ctx, from, to);
    if (ctx.line.count <= 0) return false;
    SetupLinePlanes(ctx, from, to);
    return true;
}

void RenderAliasedLine(GLContext& ctx, Vertex& a, Vertex& b) {
    if (!BeginLine<SetupAliasedLine>(ctx, a, b)) return;
    const int stipple = StipplePosition(ctx);
    const SurfaceAccess access(ctx);
    DrawWalk(ctx, ctx.line, [&](int skipped) { SetStipplePosition(ctx, stipple + skipped); });
    SetStipplePosition(ctx, stipple + ctx.line.count);
}

// The first pixel of a walk that the line's end cap reaches.
LineWalker FindLineStart(const LineState& line, LineWalker pixel) {
    constexpr double CAP = -0.5;
    while (DistanceOf(line, pixel).along > CAP) pixel = pixel.advanced(-1);
    while (DistanceOf(line, pixel).along <= CAP) pixel.advance();
    return pixel;
}

void RenderSmoothLine(GLContext& ctx, Vertex& a, Vertex& b) {
    if (!BeginLine<SetupSmoothLine>(ctx, a, b)) return;
    const LineState& line = ctx.line;
    const LineWalker first = line;
    const SurfaceAccess access(ctx);
    for (int pass = 0; pass < line.passes; pass++)
        DrawWalk(ctx, FindLineStart(line, MovedAcross(line, first, pass)), [](int) {});
    SetStipplePosition(ctx, StipplePosition(ctx) + CeilToInt(line.trueLength));
}

template <bool Smooth>
void RenderLineFog(GLContext& ctx, Vertex& a, Vertex& b) {
    const FoggedColor foggedA(ctx, a, Smooth ? *a.color : *b.color), foggedB(ctx, b, *b.color);
    ctx.unfoggedRenderLine(ctx, a, b);
}
constexpr auto RenderLineFogFlat = RenderLineFog<false>;
constexpr auto RenderLineFogSmooth = RenderLineFog<true>;

}  // namespace

void PickLineProcs(GLContext& ctx) {
    if (ctx.renderMode != GL_RENDER) {
        ctx.renderLine = ctx.renderMode == GL_FEEDBACK ? FeedbackLine : SelectLine;
        return;
    }
    PickLineStages(ctx);
    ctx.renderLine = ctx.state.enables & ENABLE_LINE_SMOOTH ? RenderSmoothLine : RenderAliasedLine;
    if (ctx.featureFlags & FEATURE_VERTEX_FOG) {
        ctx.unfoggedRenderLine = ctx.renderLine;
        ctx.renderLine =
            ctx.featureFlags & FEATURE_SMOOTH ? RenderLineFogSmooth : RenderLineFogFlat;
    }
}

}  // namespace kestrel
