// Where a pixel rectangle lies in the drawable: its placement, its clipping and its zoom runs.
//
// A source pixel covers the drawable pixels whose centres lie in its zoomed square.
#include <cmath>

#include "pixel/rectangles.h"
#include "pixel/span_pipeline.h"

namespace kestrel {
namespace {

constexpr int SUBPIXEL_SHIFT = 11;
constexpr int64_t PIXEL = 1 << SUBPIXEL_SHIFT;
static_assert(PIXEL * GLContext::windowYEpsilon == 1);

// Far beyond any drawable, and small enough that start + size x zoom stays inside 64 bits.
constexpr double MAX_START = int64_t(1) << 52;
constexpr double MAX_ZOOM = INT32_MAX;

// A centre that lies exactly on the lower edge of a square is inside it.
constexpr int64_t CENTER_BIAS = PIXEL / 2 - 1;

ZoomAxis PlaceAxis(double position, float zoom) {
    ZoomAxis axis{};
    axis.start = int64_t(std::floor(Clamp(position * PIXEL, -MAX_START, MAX_START))) + CENTER_BIAS;
    axis.zoom = int64_t(Clamp(double(zoom) * PIXEL, -MAX_ZOOM, MAX_ZOOM));
    axis.step = axis.zoom > 0 ? 1 : -1;
    return axis;
}

// The pixel boundary at which a source pixel begins.
int64_t EdgeOf(const ZoomAxis& axis, int source) {
    return (axis.start + source * axis.zoom) >> SUBPIXEL_SHIFT;
}

void DropSourcePixels(ZoomAxis& axis, int count) { axis.start += count * axis.zoom; }

// Leaves `size` as the source pixels from the first to the last that show in [low, high), and gives
// how many went before them. `size` becomes 0 when none shows.
int ClipAxis(ZoomAxis& axis, int low, int high, int& size) {
    const int begin = int(Clamp<int64_t>(EdgeOf(axis, 0), low, high));
    const int end = int(Clamp<int64_t>(EdgeOf(axis, size), low, high));
    axis.first = axis.step > 0 ? begin : begin - 1;
    axis.count = (end - begin) * axis.step;
    if (axis.count <= 0) return size = 0;
    const int cut = axis.sourceAt(0);
    DropSourcePixels(axis, cut);
    size = axis.sourceAt(axis.count - 1) + 1;
    return cut;
}

// Cuts [start, start + size) to [0, limit), and gives how much went before it.
int ClipRange(int& start, int& size, int limit) {
    const int64_t end = Min<int64_t>(int64_t(start) + size, limit);
    const int first = Max(start, 0);
    if (end <= first) return size = 0;
    const int cut = first - start;
    size = int(end - first);
    start = first;
    return cut;
}

struct Cut {
    int columns, rows;
};

void Skip(PixelStoreModes& modes, Cut cut) {
    modes.skipPixels += Min(cut.columns, INT32_MAX - modes.skipPixels);
    modes.skipRows += Min(cut.rows, INT32_MAX - modes.skipRows);
}

bool HasPixels(const SpanInfo& info) { return info.width > 0 && info.height > 0; }

Cut CutToClipBox(const GLContext& ctx, SpanInfo& info) {
    const Box box = ctx.clipBox.empty() ? Box{} : ctx.clipBox;
    return {ClipAxis(info.columns, box.x0, box.x1, info.width),
            ClipAxis(info.rows, box.y0, box.y1, info.height)};
}

Cut CutToDrawable(const GLContext& ctx, SpanInfo& info) {
    const Cut cut{ClipRange(info.readX, info.width, ctx.drawableWidth),
                  ClipRange(info.readY, info.height, ctx.drawableHeight)};
    if (HasPixels(info) && ctx.yInverted) info.readY = ctx.drawableHeight - 1 - info.readY;
    return cut;
}

}  // namespace

int ZoomAxis::sourceAt(int n) const {
    const int64_t farEdge = (first + n * step + 1) * PIXEL;
    return int(step > 0 ? (farEdge - 1 - start) / zoom : (start - farEdge) / -zoom);
}

int ZoomAxis::coveredBefore(int source) const {
    const int64_t edge = EdgeOf(*this, source);
    return int(Clamp<int64_t>(step > 0 ? edge - first : first + 1 - edge, 0, count));
}

// On a bottom-up drawable the rows are moved by the epsilon that a top-down one has in its
// coordinates already, so that both settle a tie for the same row.
void PlaceAtRasterPosition(const GLContext& ctx, SpanInfo& info) {
    const Vec3& raster = ctx.state.current.rasterVertex.window;
    info.zoomX = ctx.state.pixel.zoomX;
    info.zoomY = ctx.yInverted ? -ctx.state.pixel.zoomY : ctx.state.pixel.zoomY;
    info.columns = PlaceAxis(raster.x, info.zoomX);
    info.rows = PlaceAxis(double(raster.y) + (ctx.yInverted ? 0 : ctx.windowYEpsilon), info.zoomY);
    info.rasterFragment = RasterFragment(ctx);
}

bool ClipDrawRect(GLContext& ctx, SpanInfo& info) {
    Skip(info.source.modes, CutToClipBox(ctx, info));
    return HasPixels(info);
}

bool ClipReadRect(GLContext& ctx, SpanInfo& info) {
    Skip(info.dest.modes, CutToDrawable(ctx, info));
    return HasPixels(info);
}

bool ClipCopyRect(GLContext& ctx, SpanInfo& info) {
    const Cut unread = CutToDrawable(ctx, info);
    if (!HasPixels(info)) return false;
    DropSourcePixels(info.columns, unread.columns);
    DropSourcePixels(info.rows, unread.rows);

    const Cut undrawn = CutToClipBox(ctx, info);
    info.readX += undrawn.columns;
    info.readY += undrawn.rows * ctx.yDirection;
    return HasPixels(info);
}

bool ComputeZoomRuns(GLContext& ctx, SpanInfo& info) {
    const ZoomAxis& columns = info.columns;
    info.width = Min(info.width, columns.count);
    if (!ReserveSpanBuffers(ctx, Max(info.width, RowStepCount(info)))) return false;
    int32_t* runs = ctx.spanBuffers.runs;
    info.runs = runs;
    if (!Shrinks(info.zoomX) && !Magnifies(info.zoomX)) return true;

    const bool shrink = Shrinks(info.zoomX);
    for (int i = 0, reached = 0; i < info.width; i++) {
        const int next =
            shrink ? columns.sourceAt(Min(i + 1, info.width - 1)) : columns.coveredBefore(i + 1);
        runs[i] = next - reached;
        reached = next;
    }
    return true;
}

RowStep RowStepAt(const SpanInfo& info, int step) {
    const ZoomAxis& rows = info.rows;
    if (Shrinks(info.zoomY)) return {rows.sourceAt(step), rows.first + step * rows.step, 1};
    const int before = rows.coveredBefore(step);
    return {step, rows.first + before * rows.step, rows.coveredBefore(step + 1) - before};
}

}  // namespace kestrel
