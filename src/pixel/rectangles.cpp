// glDrawPixels, glReadPixels and glCopyPixels: their checks, their locks and their row loops.
//
// Each clips only once it holds its lock, because locking may find that the window has changed.
#include "pixel/rectangles.h"

#include "core/locks.h"
#include "core/protocol.h"
#include "geometry/geometry.h"
#include "pixel/pixel_formats.h"
#include "pixel/span_pipeline.h"

namespace kestrel {
namespace {

GLenum ColorBufferFormat(const GLContext& ctx) {
    return ctx.visual.rgba ? GL_RGBA : GL_COLOR_INDEX;
}

// The buffer, other than a colour buffer, that holds a format's values; 0 when there is none.
uint32_t BufferOfFormat(const GLContext& ctx, GLenum format) {
    if (format == GL_DEPTH_COMPONENT && ctx.visual.hasDepth) return BUFFER_DEPTH;
    if (format == GL_STENCIL_INDEX && ctx.visual.hasStencil) return BUFFER_STENCIL;
    return 0;
}

// ---- Checks

// `available` says whether the context has the buffer that the format needs.
bool CheckImageArgs(int width, int height, GLenum format, GLenum type, bool available) {
    GLenum error;
    if (width < 0 || height < 0)
        error = GL_INVALID_VALUE;
    else if (!ClientColorFormatsAnd<GL_COLOR_INDEX, GL_STENCIL_INDEX, GL_DEPTH_COMPONENT>::Has(
                 format))
        error = GL_INVALID_ENUM;
    else
        error = available ? CheckTypeAgainstFormat(format, type) : GL_INVALID_OPERATION;
    if (error) RecordError(error);
    return !error;
}

bool CheckReadPixelsArgs(GLContext& ctx, int width, int height, GLenum format, GLenum type) {
    const bool available = ClientColorFormats::Has(format) || format == ColorBufferFormat(ctx) ||
                           BufferOfFormat(ctx, format);
    return CheckImageArgs(width, height, format, type, available);
}

// ---- Set-up

void SetupDrawSpanInfo(GLContext& ctx, SpanInfo& info, int width, int height, GLenum format,
                       GLenum type, const void* pixels) {
    info.width = width;
    info.height = height;
    SetImage(info.source, format, type, pixels);
    SetImage(info.dest, format == GL_COLOR_INDEX ? ColorBufferFormat(ctx) : format, GL_FLOAT,
             nullptr);
    PlaceAtRasterPosition(ctx, info);
}

void SetupReadSpanInfo(GLContext& ctx, SpanInfo& info, int x, int y, int width, int height,
                       GLenum format, GLenum type, void* pixels) {
    SetupCopyTexSpanInfo(ctx, info, x, y, width, height);
    SetImage(info.dest, format, type, pixels);
    SetupPackModes(ctx, info);
}

void SetupCopySpanInfo(GLContext& ctx, SpanInfo& info, int x, int y, int width, int height,
                       GLenum format) {
    SetupCopyTexSpanInfo(ctx, info, x, y, width, height);
    SetImage(info.dest, format, GL_FLOAT, nullptr);
    PlaceAtRasterPosition(ctx, info);
}

// The fragment store can be picked again by a validation that leaves the pixel paths alone.
bool PrepareRendering(GLContext& ctx, SpanInfo& info, PixelOp operation) {
    if (!ComputeZoomRuns(ctx, info)) return false;
    PickSpanProcs(ctx, info, {operation, true});
    PickPixelFragmentStore(ctx);
    return true;
}

// Converts a row and draws it. `spare` is a span buffer that holds no other row; it may hold this.
void RenderRow(GLContext& ctx, SpanInfo& info, const RowStep& step, const void* row, void* spare) {
    Color* shared = ctx.spanBuffers.spans[SpanBuffers::SPAN_COUNT - 1];
    const void* span = RunChain(ctx, info, row, shared, spare);
    info.row = step.firstRow;
    info.rowCount = step.rowCount;
    info.render(ctx, info, span);
}

// ---- Drawing

void DrawRows(GLContext& ctx, SpanInfo& info) {
    for (int i = 0; i < RowStepCount(info); i++) {
        const RowStep step = RowStepAt(info, i);
        RenderRow(ctx, info, step, info.source.rowAt(step.sourceRow), ctx.spanBuffers.spans[0]);
    }
}

void DrawPixelsGeneral(GLContext& ctx, SpanInfo& info) {
    if (PrepareRendering(ctx, info, PixelOp::DRAW)) DrawRows(ctx, info);
}

// ---- Copying

// Rows of the drawable, both ends included.
struct RowRange {
    int low, high;

    RowRange(int a, int b) : low(Min(a, b)), high(Max(a, b)) {}
    bool meets(const RowRange& other) const { return low <= other.high && other.low <= high; }
};

class RowCopier {
public:
    RowCopier(GLContext& ctx, SpanInfo& info) : ctx(ctx), info(info), firstReadY(info.readY) {}

    // What the steps from `first` to `last` read, and what they write.
    RowRange sourceRows(int first, int last) const {
        return {readRowOf(RowStepAt(info, first)), readRowOf(RowStepAt(info, last))};
    }
    RowRange destinationRows(int first, int last) const {
        const RowStep end = RowStepAt(info, last);
        return {RowStepAt(info, first).firstRow,
                end.firstRow + (end.rowCount - 1) * info.rows.step};
    }

    // Two rows can be held at once, in slots 0 and 1.
    void read(int step, int slot) {
        info.readY = readRowOf(RowStepAt(info, step));
        info.read(ctx, info, ctx.spanBuffers.spans[slot]);
    }
    void render(int step, int slot) {
        Color* span = ctx.spanBuffers.spans[slot];
        RenderRow(ctx, info, RowStepAt(info, step), span, span);
    }

private:
    int readRowOf(const RowStep& step) const {
        return firstReadY + step.sourceRow * ctx.yDirection;
    }

    GLContext& ctx;
    SpanInfo& info;
    const int firstReadY;
};

void CopyRows(RowCopier& copier, int steps) {
    for (int step = 0; step < steps; step++) {
        copier.read(step, 0);
        copier.render(step, 0);
    }
}

// Orders the steps so that no row is overwritten before it is read, but for pairs of neighbours in
// the order that overwrite each other.
//
// A magnified image spreads away from the row where source and destination cross, so of the steps
// that remain, one at either end can go first, or else the two ends are such a pair. A shrunk image
// gathers toward that row, and by the same argument one of the ends can go last.
void OrderOverlappingSteps(const RowCopier& copier, int steps, bool shrink, int32_t* order) {
    const auto isFree = [&](int step, int first, int last) {
        return shrink ? !copier.sourceRows(step, step).meets(copier.destinationRows(first, last))
                      : !copier.destinationRows(step, step).meets(copier.sourceRows(first, last));
    };
    int placed = 0;
    const auto place = [&](int step) {
        order[shrink ? steps - 1 - placed : placed] = step;
        placed++;
    };
    for (int low = 0, high = steps - 1; low <= high;) {
        if (low == high || isFree(low, low + 1, high)) {
            place(low++);
        } else if (isFree(high, low, high - 1)) {
            place(high--);
        } else {
            place(low++);
            place(high--);
        }
    }
}

void CopyPixelsOverlapped(RowCopier& copier, int steps, bool shrink, int32_t* order) {
    OrderOverlappingSteps(copier, steps, shrink, order);
    for (int i = 0; i < steps; i++) {
        const int step = order[i], next = order[Min(i + 1, steps - 1)];
        const bool pair =
            next != step && copier.destinationRows(step, step).meets(copier.sourceRows(next, next));
        copier.read(step, 0);
        if (pair) copier.read(next, 1);
        copier.render(step, 0);
        if (pair) copier.render(order[++i], 1);
    }
}

}  // namespace

bool CheckDrawPixelsArgs(GLContext& ctx, int width, int height, GLenum format, GLenum type) {
    const bool available = format == GL_STENCIL_INDEX
                               ? ctx.visual.hasStencil
                               : ctx.visual.rgba || !ClientColorFormats::Has(format);
    return CheckImageArgs(width, height, format, type, available);
}

void SetupCopyTexSpanInfo(GLContext& ctx, SpanInfo& info, int x, int y, int width, int height) {
    info.readX = x;
    info.readY = y;
    info.width = width;
    info.height = height;
    SetImage(info.source, ColorBufferFormat(ctx), GL_FLOAT, nullptr);
    SetupUnpackModes(ctx, info, true);
}

void DrawPixelsImpl(GLContext& ctx, int width, int height, GLenum format, GLenum type,
                    const void* pixels, bool tight) {
    const uint32_t buffers = ctx.drawLockMask | BufferOfFormat(ctx, format);
    const BufferLock lock(ctx, buffers);
    if (!lock) return;

    SpanInfo info{};
    SetupDrawSpanInfo(ctx, info, width, height, format, type, pixels);
    SetupUnpackModes(ctx, info, tight);
    if (!ClipDrawRect(ctx, info) || !SetupSourceLayout(info)) return;

    const SurfaceAccess access(ctx, buffers, SurfaceSelection::DRAW);
    const DirectRowWriter writeRow = ChooseDirectRowWriter(ctx, format, type);
    if (!writeRow) return DrawPixelsGeneral(ctx, info);
    for (int y = 0; y < info.height; y++)
        writeRow(ctx, info, info.source.rowAt(y), info.rows.first + y * info.rows.step);
}

void ReadPixelsImpl(GLContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type,
                    void* pixels) {
    const uint32_t buffers = ctx.readColorMask | BufferOfFormat(ctx, format);
    const BufferLock lock(ctx, buffers);
    if (!lock) return;

    SpanInfo info{};
    SetupReadSpanInfo(ctx, info, x, y, width, height, format, type, pixels);
    if (!ClipReadRect(ctx, info) || !SetupDestLayout(info)) return;

    const SurfaceAccess access(ctx, buffers, SurfaceSelection::READ);
    ReadRows(ctx, info, PixelOp::READ);
}

// Copied depths become fragments too, so the draw buffers are needed whatever is copied.
void CopyPixelsImpl(GLContext& ctx, int x, int y, int width, int height, GLenum format) {
    const uint32_t buffers = ctx.drawLockMask | ctx.readColorMask | BufferOfFormat(ctx, format);
    const BufferLock lock(ctx, buffers);
    if (!lock) return;

    SpanInfo info{};
    SetupCopySpanInfo(ctx, info, x, y, width, height, format);
    if (!ClipCopyRect(ctx, info)) return;

    const SurfaceAccess access(ctx, buffers, SurfaceSelection::DRAW_AND_READ);
    if (!PrepareRendering(ctx, info, PixelOp::COPY)) return;
    RowCopier copier(ctx, info);
    const int steps = RowStepCount(info);
    if (copier.sourceRows(0, steps - 1).meets(copier.destinationRows(0, steps - 1)))
        CopyPixelsOverlapped(copier, steps, Shrinks(info.zoomY), ctx.spanBuffers.rowOrder);
    else
        CopyRows(copier, steps);
}

void APIENTRY glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type,
                           const GLvoid* pixels) {
    GLContext* ctx = BeginDrawing();
    if (!ctx || !CheckDrawPixelsArgs(*ctx, width, height, format, type)) return;
    if (!ctx->state.current.rasterValid) return;
    if (ctx->renderMode == GL_FEEDBACK) WriteDrawPixelToken(*ctx);
    if (ctx->renderMode == GL_RENDER)
        ctx->drawPixels(*ctx, width, height, format, type, pixels, false);
}

void APIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                           GLenum type, GLvoid* pixels) {
    GLContext* ctx = BeginDrawing();
    if (!ctx || !CheckReadPixelsArgs(*ctx, width, height, format, type)) return;
    ctx->readPixels(*ctx, x, y, width, height, format, type, pixels);
}

void APIENTRY glCopyPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum type) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    if (width < 0 || height < 0) return RecordError(GL_INVALID_VALUE);
    GLenum format;
    switch (type) {
        case GL_COLOR: format = ColorBufferFormat(*ctx); break;
        case GL_DEPTH: format = GL_DEPTH_COMPONENT; break;
        case GL_STENCIL: format = GL_STENCIL_INDEX; break;
        default: return RecordError(GL_INVALID_ENUM);
    }
    if (type != GL_COLOR && !BufferOfFormat(*ctx, format)) return RecordError(GL_INVALID_OPERATION);
    if (!ctx->state.current.rasterValid) return;
    if (ctx->renderMode == GL_FEEDBACK) WriteCopyPixelToken(*ctx);
    if (ctx->renderMode == GL_RENDER) ctx->copyPixels(*ctx, x, y, width, height, format);
}

}  // namespace kestrel
