// Feedback: primitives are written into the application's buffer instead of being drawn.
#include <initializer_list>

#include "core/primitive.h"
#include "core/protocol.h"
#include "geometry/batch.h"
#include "geometry/geometry.h"
#include "geometry/transform.h"

namespace kestrel {
namespace {

// Each value reported in feedback mode goes through one bounded append into the application's
// buffer. The point, line and triangle procedures, the raster tokens and glPassThrough write a
// token and then its values, and the buffer's type decides how many values a vertex takes. Once a
// value finds no room or no buffer, the overflow flag stays set until glFeedbackBuffer or a new
// entry into feedback clears it. glRenderMode reports the outcome when the mode is left: the
// number of values written, or -1 after an overflow.
void Write(GLContext& ctx, float value) {
    FeedbackState& feedback = ctx.feedback;
    if (feedback.buffer && feedback.used < feedback.size)
        feedback.buffer[feedback.used++] = value;
    else
        feedback.overflow = true;
}

// `x` and `y` are drawable coordinates.
void WriteVertexAt(GLContext& ctx, float x, float y, Vertex& v, const Color& color) {
    // The type constants ascend from GL_2D to GL_4D_COLOR_TEXTURE, so each comparison adds a group
    // to what the smaller types write. In RGBA mode GL_4D_COLOR_TEXTURE gives x, y, z, w, four
    // colour channels and four texture coordinates, 12 values; in colour index mode it gives 9.
    const GLenum type = ctx.feedback.type;
    Write(ctx, WindowXToDrawable(ctx, x));
    Write(ctx, WindowYToDrawable(ctx, y));
    if (type >= GL_3D) Write(ctx, v.window.z / ctx.depthMaximum);
    if (type == GL_4D_COLOR_TEXTURE) Write(ctx, v.clip.w);
    if (type < GL_3D_COLOR) return;

    if (ctx.visual.rgba)
        for (int channel = 0; channel < 4; channel++)
            Write(ctx, color[channel] * INVERSE_COLOR_SCALE);
    else
        Write(ctx, color.r);
    if (type < GL_3D_COLOR_TEXTURE) return;

    for (float coordinate : {v.texCoord.s, v.texCoord.t, v.texCoord.r, v.texCoord.q})
        Write(ctx, coordinate);
}

// With flat shading, the colour is that of the provoking vertex.
void WriteFeedbackVertex(GLContext& ctx, Vertex& v, Face face = FACE_FRONT,
                         Vertex* provoking = nullptr) {
    // Without a provoking vertex, or with smooth shading, the vertex supplies its own colour.
    Vertex& colored = provoking && !(ctx.featureFlags & FEATURE_SMOOTH) ? *provoking : v;
    CompleteVertex(ctx, colored, ctx.vertexNeeds.face[face]);
    // The completion above may have gone to the provoking vertex, so the texture coordinates of
    // `v` itself are asked for separately.
    if (ctx.feedback.type >= GL_3D_COLOR_TEXTURE) ForceCompletion(ctx, v, VERTEX_TEXCOORD);
    // Position, depth and texture coordinates come from `v` even when the colour is another
    // vertex's.
    WriteVertexAt(ctx, v.window.x + ctx.windowBias.x, v.window.y + ctx.windowBias.y, v,
                  colored.faceColor(face));
}

void WriteLineToken(GLContext& ctx) {
    // The first line after `stippleStarted` was cleared gets the reset token and later ones the
    // plain token, so a reader of the buffer can tell where the stipple pattern restarts.
    Write(ctx, ctx.stippleStarted ? GL_LINE_TOKEN : GL_LINE_RESET_TOKEN);
    ctx.stippleStarted = true;
}

void WriteRasterToken(GLContext& ctx, GLenum token) {
    Vertex& raster = ctx.state.current.rasterVertex;
    Write(ctx, token);
    WriteVertexAt(ctx, raster.window.x, raster.window.y, raster, raster.frontColor);
}

}  // namespace

void FeedbackPoint(GLContext& ctx, Vertex& v) {
    Write(ctx, GL_POINT_TOKEN);
    WriteFeedbackVertex(ctx, v);
}

void FeedbackLine(GLContext& ctx, Vertex& a, Vertex& b) {
    WriteLineToken(ctx);
    // `b` provokes the line, so under flat shading both ends carry its colour; the second call
    // needs no provoking vertex because `b` is its own.
    WriteFeedbackVertex(ctx, a, FACE_FRONT, &b);
    WriteFeedbackVertex(ctx, b);
}

void FeedbackTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c) {
    constexpr int CORNERS = 3;
    Vertex* const corners[CORNERS] = {&a, &b, &c};
    const Face face = TriangleFace(ctx);
    // The polygon mode follows the face really seen, but the back colour is used only with
    // two-sided lighting.
    const Face colorFace = ctx.featureFlags & FEATURE_TWO_SIDED ? face : FACE_FRONT;
    const auto write = [&](int i) {
        WriteFeedbackVertex(ctx, *corners[i % CORNERS], colorFace, ctx.provokingVertex);
    };

    const GLenum mode = ctx.state.polygon.mode[face];
    // A filled triangle is one polygon token, the corner count and all three corners, whatever
    // their edge flags: 11 values with GL_3D.
    if (mode == GL_FILL) {
        Write(ctx, GL_POLYGON_TOKEN);
        Write(ctx, CORNERS);
    }
    for (int i = 0; i < CORNERS; i++) {
        // In point and line mode a corner counts only if its edge flag is set. In line mode the
        // flag stands for the edge to the next corner, and the last edge wraps: i = 2 writes
        // corners 2 and 3 % 3 = 0.
        if (mode != GL_FILL && !corners[i]->edgeFlag) continue;
        if (mode == GL_POINT) Write(ctx, GL_POINT_TOKEN);
        if (mode == GL_LINE) WriteLineToken(ctx);
        write(i);
        if (mode == GL_LINE) write(i + 1);
    }
}

void WriteDrawPixelToken(GLContext& ctx) { WriteRasterToken(ctx, GL_DRAW_PIXEL_TOKEN); }
void WriteBitmapToken(GLContext& ctx) { WriteRasterToken(ctx, GL_BITMAP_TOKEN); }
void WriteCopyPixelToken(GLContext& ctx) { WriteRasterToken(ctx, GL_COPY_PIXEL_TOKEN); }

void APIENTRY glFeedbackBuffer(GLsizei size, GLenum type, GLfloat* buffer) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    if (type < GL_2D || type > GL_4D_COLOR_TEXTURE) return RecordError(GL_INVALID_ENUM);
    if (size < 0) return RecordError(GL_INVALID_VALUE);
    // The buffer cannot be exchanged while feedback is writing into it.
    if (ctx->renderMode == GL_FEEDBACK) return RecordError(GL_INVALID_OPERATION);
    // A null buffer is accepted here; the error comes when glRenderMode enters feedback.
    ctx->feedback = {.overflow = false, .buffer = buffer, .used = 0, .size = size, .type = type};
}

void APIENTRY glPassThrough(GLfloat token) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx || ctx->renderMode != GL_FEEDBACK) return;
    Write(*ctx, GL_PASS_THROUGH_TOKEN);
    Write(*ctx, token);
}

void SetRenderMode(GLContext& ctx, GLenum mode) {
    ctx.renderMode = mode;
    MarkDirty(ctx, DIRTY_GENERAL);
}

// A mode is entered even without its buffer; whatever it then has to write overflows.
GLint APIENTRY glRenderMode(GLenum mode) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return 0;
    if (mode != GL_RENDER && mode != GL_FEEDBACK && mode != GL_SELECT) {
        RecordError(GL_INVALID_ENUM);
        return 0;
    }

    FeedbackState& feedback = ctx->feedback;
    SelectionState& selection = ctx->selection;
    GLint result = 0;
    // The result belongs to the mode being left and must be read before the resets below, since
    // feedback may be entered again from feedback. Leaving GL_RENDER returns 0.
    if (ctx->renderMode == GL_FEEDBACK) result = feedback.overflow ? -1 : feedback.used;
    if (ctx->renderMode == GL_SELECT) result = selection.overflow ? -1 : selection.hitCount;

    SetRenderMode(*ctx, mode);
    if (mode == GL_FEEDBACK) {
        if (!feedback.buffer) RecordError(GL_INVALID_OPERATION);
        // Only the progress is reset; buffer, size and type stay, so a new pass fills the same
        // buffer from its start.
        feedback.used = 0;
        feedback.overflow = false;
    } else if (mode == GL_SELECT) {
        if (!selection.buffer) RecordError(GL_INVALID_OPERATION);
        selection.used = selection.hitCount = selection.nameCount = 0;
        selection.overflow = selection.hitPending = false;
    }
    return result;
}

}  // namespace kestrel
