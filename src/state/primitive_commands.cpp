// How primitives are culled, shaded and rasterized, and the hints.
#include "state/commands.h"

namespace kestrel {
namespace {

// Validates arguments, stores primitive state in the current context and flags what changed.
// Setters get the context from BeginStateChange or BeginCheckedChange and stop on null before
// touching any state; MarkDirty follows once the new values are in place. The double form of the
// cull call only narrows its values and forwards them to the float form.
constexpr GLint MAX_STIPPLE_REPEAT = 256;

// `toSteps` turns the distance from the minimum, in steps and with a half added, into whole steps.
PrimitiveWidth MakeWidth(float requested, int32_t (*toSteps)(float)) {
    float smooth = Clamp(requested, MIN_PRIMITIVE_WIDTH, MAX_PRIMITIVE_WIDTH);
    if (smooth > MIN_PRIMITIVE_WIDTH && smooth < MAX_PRIMITIVE_WIDTH) {
        // The two ends of the range skip this and stay exact. With truncation, the added half
        // gives the nearest step: 2.3 steps above the minimum becomes 2.8 and then 2, while 2.5
        // becomes 3.0 and then 3.
        const int32_t steps = toSteps((smooth - MIN_PRIMITIVE_WIDTH) / PRIMITIVE_WIDTH_STEP + 0.5f);
        smooth = MIN_PRIMITIVE_WIDTH + PRIMITIVE_WIDTH_STEP * float(steps);
    }
    // Anything wider would cover the largest viewport no better, and only take longer.
    constexpr int WIDEST = 2 * MAX_VIEWPORT_SIZE;
    // The requested width is kept unchanged because the size and width queries report it. The
    // whole-number width is never below 1: 0.3 rounds to 0 and is raised to 1.
    return {requested, smooth, Clamp(RoundHalfAway(requested), 1, WIDEST)};
}

struct Hint {
    GLenum target;
    GLenum HintAttribs::*mode;
    uint32_t groups;
};

constexpr Hint HINTS[] = {
    {GL_PERSPECTIVE_CORRECTION_HINT, &HintAttribs::perspective, DIRTY_GENERAL},
    {GL_POINT_SMOOTH_HINT, &HintAttribs::pointSmooth, DIRTY_POINT},
    {GL_LINE_SMOOTH_HINT, &HintAttribs::lineSmooth, DIRTY_LINE},
    {GL_POLYGON_SMOOTH_HINT, &HintAttribs::polygonSmooth, DIRTY_POLYGON},
    {GL_FOG_HINT, &HintAttribs::fog, DIRTY_GENERAL},
    {GL_CLIP_VOLUME_CLIPPING_HINT_EXT, &HintAttribs::clipVolume, DIRTY_GENERAL},
};

bool IsCullParameter(GLenum pname) {
    return pname == GL_CULL_VERTEX_EYE_POSITION_SGI || pname == GL_CULL_VERTEX_OBJECT_POSITION_SGI;
}

}  // namespace

void APIENTRY glPointSize(GLfloat size) {
    // The comparison is false for zero, negatives and NaN, so none of them reaches MakeWidth.
    GLContext* ctx = BeginCheckedChange(size > 0, GL_INVALID_VALUE);
    if (!ctx) return;
    ctx->state.point.size = MakeWidth(size, [](float steps) { return TruncateToInt(steps); });
    MarkDirty(*ctx, DIRTY_POINT);
}

void APIENTRY glLineWidth(GLfloat width) {
    GLContext* ctx = BeginCheckedChange(width > 0, GL_INVALID_VALUE);
    if (!ctx) return;
    ctx->state.line.width = MakeWidth(width, RoundToInt);
    MarkDirty(*ctx, DIRTY_LINE);
}

void APIENTRY glLineStipple(GLint factor, GLushort pattern) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    // A factor out of range is clamped without an error: 0 becomes 1 and 1000 becomes 256, which
    // still fits in 16 bits.
    ctx->state.line.stippleRepeat = int16_t(Clamp(factor, 1, MAX_STIPPLE_REPEAT));
    ctx->state.line.stipplePattern = pattern;
    MarkDirty(*ctx, DIRTY_LINE);
}

void APIENTRY glCullFace(GLenum mode) {
    GLContext* ctx = BeginCheckedChange(IsFaceSelector(mode));
    if (!ctx) return;
    ctx->state.polygon.cullFace = mode;
    MarkDirty(*ctx, DIRTY_POLYGON);
}

void APIENTRY glFrontFace(GLenum mode) {
    GLContext* ctx = BeginCheckedChange(mode == GL_CW || mode == GL_CCW);
    if (!ctx) return;
    ctx->state.polygon.frontFace = mode;
    MarkDirty(*ctx, DIRTY_POLYGON);
}

void APIENTRY glPolygonMode(GLenum face, GLenum mode) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    // Both arguments are checked before either face is written, so a rejected call changes
    // nothing. The range test relies on GL_POINT, GL_LINE and GL_FILL being consecutive.
    if (!InRange(mode, GL_POINT, GL_FILL) || !IsFaceSelector(face))
        return RecordError(GL_INVALID_ENUM);
    // GL_FRONT_AND_BACK equals neither name, so it passes both tests and sets both faces.
    if (face != GL_BACK) ctx->state.polygon.mode[FACE_FRONT] = mode;
    if (face != GL_FRONT) ctx->state.polygon.mode[FACE_BACK] = mode;
    MarkDirty(*ctx, DIRTY_POLYGON);
}

void APIENTRY glPolygonOffset(GLfloat factor, GLfloat units) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    ctx->state.polygon.offsetFactor = factor;
    ctx->state.polygon.offsetUnits = units;
    MarkDirty(*ctx, DIRTY_POLYGON);
}

void APIENTRY glShadeModel(GLenum mode) {
    GLContext* ctx = BeginCheckedChange(mode == GL_FLAT || mode == GL_SMOOTH);
    if (!ctx) return;
    ctx->state.lighting.shadeModel = mode;
    MarkDirty(*ctx, DIRTY_GENERAL, CHIP_DIRTY_DRAW_CONTROL);
}

void APIENTRY glHint(GLenum target, GLenum mode) {
    GLContext* ctx = BeginCheckedChange(InRange(mode, GL_DONT_CARE, GL_NICEST));
    if (!ctx) return;
    for (const Hint& hint : HINTS) {
        if (hint.target != target) continue;
        ctx->state.hints.*hint.mode = mode;
        return MarkDirty(*ctx, hint.groups);
    }
    // Reached only when no row matched the target, so no hint has been stored.
    RecordError(GL_INVALID_ENUM);
}

void APIENTRY glCullParameterfvSGI(GLenum pname, GLfloat* params) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    if (!IsCullParameter(pname)) return RecordError(GL_INVALID_ENUM);
    TransformAttribs& transform = ctx->state.transform;
    // The latest call decides which position is in use; the other keeps its value and can still be
    // queried.
    transform.cullUseObject = pname == GL_CULL_VERTEX_OBJECT_POSITION_SGI;
    Vec4& position =
        transform.cullUseObject ? transform.cullObjectPosition : transform.cullEyePosition;
    position = {params[0], params[1], params[2], params[3]};
    MarkDirty(*ctx, DIRTY_GENERAL);
}

void APIENTRY glCullParameterdvSGI(GLenum pname, GLdouble* params) {
    // Tested before params is read, so an unknown name never causes four doubles to be fetched.
    if (!IsCullParameter(pname)) return RecordError(GL_INVALID_ENUM);
    GLfloat position[] = {float(params[0]), float(params[1]), float(params[2]), float(params[3])};
    glCullParameterfvSGI(pname, position);
}

}  // namespace kestrel
