// The raster position, which is processed like any vertex, and glRect.
#include "core/protocol.h"
#include "geometry/batch.h"
#include "geometry/components.h"
#include "geometry/geometry.h"
#include "state/colors.h"

namespace kestrel {
namespace {

// Takes a raster position through the vertex pipeline and keeps the result as current state, and
// draws rectangles as quads. The typed gl entry points funnel into RasterPos or Rect, which fetch
// the context, give up when there is none, and call through procs held in the context.
// InstallRasterPosProcs must have filled those procs first. SetRasterPos then transforms, clips
// and projects one vertex, and only a vertex that passes goes on to be completed and stored.
template <int Size>
void SetRasterPos(GLContext& ctx, const float* coordinates) {
    CurrentAttribs& current = ctx.state.current;
    Vertex v = {};
    v.object = ReadCoordinates<Vec4, Size>(coordinates);
    v.flags = VertexSizeCode(Size);
    const Matrix& composite = ctx.modelviewStack.top->composite;
    composite.transform(Size)(v.clip, &v.object.x, composite);
    {
        // Polygon offset does not move the raster position.
        const ScopedValue withoutOffset(ctx.featureFlags, ctx.featureFlags & ~FEATURE_OFFSET);
        // The projection must run first, since HasWindowPosition looks at the vertex it has filled
        // in. The proc table starts at two coordinates, hence Size - 2.
        current.rasterValid = !ctx.clipAndProject[Size - 2](ctx, v) && HasWindowPosition(v);
    }
    // A rejected position clears only the valid flag; the raster vertex and colour of the last
    // good position stay as they were.
    if (!current.rasterValid) return;

    AttributeCopyProc(ctx, ALL_ATTRIBUTES)(ctx, v);
    // ForceCompletion works through these two context procs, so the raster variants stand in for
    // them until the function returns, and ordinary vertices get their own back.
    const ScopedValue lighting(ctx.lightVertex, ctx.lightRasterVertex);
    const ScopedValue texGen(ctx.generateTexCoords, ctx.generateRasterTexCoords);
    ForceCompletion(ctx, v, ctx.vertexNeeds.face[FACE_FRONT] | VERTEX_TEXCOORD | VERTEX_EYE);
    CopyVertex(current.rasterVertex, v);
    // Unlit, the raster colour is the current colour as given, which the colour scale would round.
    const bool lit = ctx.state.enables & ENABLE_LIGHTING;
    current.rasterColor = lit ? UnscaleColor(v.frontColor) : ClampChannels(current.color, 0, 1);
    if (ctx.renderMode == GL_SELECT) SelectPoint(ctx, current.rasterVertex);
}

constexpr auto SetRasterPos2 = SetRasterPos<2>;
constexpr auto SetRasterPos3 = SetRasterPos<3>;
constexpr auto SetRasterPos4 = SetRasterPos<4>;

template <int Size, class T>
void RasterPos(const T* v) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    const Vec4 position = ReadCoordinates<Vec4, Size>(v);
    // Every argument type is widened to Vec4 first, so one float routine per size is enough.
    const auto set = Size == 2 ? ctx->rasterPos2 : Size == 3 ? ctx->rasterPos3 : ctx->rasterPos4;
    set(*ctx, &position.x);
}

void DrawRect(GLContext& ctx, float x1, float y1, float x2, float y2) {
    const ProcTable& gl = *ctx.executeTable;
    // The corners go round the rectangle, so the arguments decide the winding: (0, 0)-(2, 1) runs
    // counterclockwise, while (2, 0)-(0, 1) runs clockwise and shows the other face.
    gl.Begin(GL_QUADS);
    gl.Vertex2f(x1, y1);
    gl.Vertex2f(x2, y1);
    gl.Vertex2f(x2, y2);
    gl.Vertex2f(x1, y2);
    gl.End();
}

void Rect(float x1, float y1, float x2, float y2) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    ctx->flushCommands(*ctx);
    ctx->drawRect(*ctx, x1, y1, x2, y2);
}

}  // namespace

void InstallRasterPosProcs(GLContext& ctx) {
    ctx.rasterPos2 = SetRasterPos2;
    ctx.rasterPos3 = SetRasterPos3;
    ctx.rasterPos4 = SetRasterPos4;
    ctx.drawRect = DrawRect;
}

// Arguments of every type become float in the call to Rect, so large integers lose low bits:
// 16777217 arrives as 16777216.
#define RECT_COMMANDS(Name, T)                                               \
    void APIENTRY gl##Name(T x1, T y1, T x2, T y2) { Rect(x1, y1, x2, y2); } \
    void APIENTRY gl##Name##v(const T* v1, const T* v2) { Rect(v1[0], v1[1], v2[0], v2[1]); }

KESTREL_COORDINATE_FORMS(2, RasterPos2, RasterPos<2>)
KESTREL_COORDINATE_FORMS(3, RasterPos3, RasterPos<3>)
KESTREL_COORDINATE_FORMS(4, RasterPos4, RasterPos<4>)
RECT_COMMANDS(Rects, GLshort)
RECT_COMMANDS(Recti, GLint)
RECT_COMMANDS(Rectf, GLfloat)
RECT_COMMANDS(Rectd, GLdouble)

}  // namespace kestrel
