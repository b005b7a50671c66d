// The three matrix stacks, the commands that change them, and all that is derived from their tops:
// the composite, the modelview's inverse and the position that vertices are culled against.
#include "core/protocol.h"
#include "geometry/geometry.h"
#include "geometry/lighting.h"
#include "geometry/matrix.h"
#include "geometry/transform.h"

namespace kestrel {
namespace {

// What follows a change of a stack's top.

void RefreshComposite(GLContext& ctx, Matrix& composite) {
    // The kind is taken from the two tops, not from the composite, so it overrides what an
    // operation on the composite tracked. It must be set before the transforms are picked by it.
    CombineMatrixKinds(composite, ctx.modelviewStack.top->matrix, ctx.projectionStack.top->matrix);
    ctx.pickMatrixTransforms(ctx, composite);
    ctx.pickVertexProcs(ctx);
    InvalidateProcessedArrays(ctx);
}

// Rebuilds projection x modelview in full. The serial copied here records which projection the
// composite was built from, and RestoreComposite relies on it.
void MultiplyComposite(GLContext& ctx) {
    MatrixStackEntry& modelview = *ctx.modelviewStack.top;
    const MatrixStackEntry& projection = *ctx.projectionStack.top;
    modelview.projectionSerial = projection.projectionSerial;
    ctx.multiplyMatrix(modelview.composite, modelview.matrix, projection.matrix);
    ctx.matrixChanged(ctx, modelview.composite);
}

// After a pop: the level's composite is still good if it was built from this projection.
void RestoreComposite(GLContext& ctx) {
    // If the modelview was pushed at serial 5 and the projection then changed to 6, a pop uncovers
    // a level that still says 5, and its product is made again. Without a change the serials match
    // and the product is saved.
    MatrixStackEntry& modelview = *ctx.modelviewStack.top;
    if (modelview.projectionSerial == ctx.projectionStack.top->projectionSerial)
        ctx.matrixChanged(ctx, modelview.composite);
    else
        MultiplyComposite(ctx);
}

// Brings the position or direction that vertices are culled against into object space. One given
// in object space is used as it is and needs no matrix.
void UpdateCullVertexEye(GLContext& ctx, MatrixStackEntry& entry) {
    const TransformAttribs& transform = ctx.state.transform;
    if (transform.cullUseObject) {
        ctx.cullPosition = transform.cullObjectPosition;
        return;
    }
    if (entry.inverseStale) return;  // updating the inverse comes back here

    TransposeMatrix(entry.cullTranspose, entry.matrix);
    // The inverse is stored transposed, so a second transpose gives the plain inverse.
    TransposeMatrix(entry.cullInverse, entry.inverse);
    ctx.pickMatrixTransforms(ctx, entry.cullTranspose);
    ctx.pickMatrixTransforms(ctx, entry.cullInverse);

    // A direction goes back through the transpose, which undoes rotations and uniform scales only.
    const Vec4& eye = transform.cullEyePosition;
    // A w other than 0 means a point, which has to go through the true inverse, translation
    // included.
    if (eye.w != 0) {
        entry.cullInverse.transform4(ctx.cullPosition, &eye.x, entry.cullInverse);
    } else {
        entry.cullTranspose.transform3(ctx.cullPosition, &eye.x, entry.cullTranspose);
        // transform3 treats its input as a point and does not give the w of a direction.
        ctx.cullPosition.w = 0;
    }
}

// Both results depend on the modelview matrix. A load and a pop call this directly; after other
// changes it waits for UpdateModelviewInverse.
void UpdateObjectSpaceVectors(GLContext& ctx, MatrixStackEntry& entry) {
    ctx.updateCullEye(ctx, entry);
    TransformLightsToObject(ctx);
}

void KESTREL_FASTCALL UpdateModelviewInverse(GLContext& ctx, MatrixStackEntry& entry) {
    ctx.invertMatrix(entry.inverse, entry.matrix);
    ctx.pickInverseTransforms(ctx, entry.inverse);
    // Must be cleared before the next call: UpdateCullVertexEye returns early while the inverse is
    // stale, and the cull position would stay old.
    entry.inverseStale = false;
    UpdateObjectSpaceVectors(ctx, entry);
}

// Gives the top projection a serial of its own, so that composites built from its former value no
// longer match.
void StampNewProjection(GLContext& ctx) {
    ctx.projectionStack.top->projectionSerial = ++ctx.projectionSerial;
    if (ctx.projectionSerial != 0) return;

    // The counter has wrapped. No projection gets 0, so every composite is built afresh.
    for (MatrixStackEntry& entry : ctx.modelviewStack.entries) entry.projectionSerial = 0;
    // Entries that shared a serial after a push get different ones here, which costs at most a
    // needless product.
    for (MatrixStackEntry& entry : ctx.projectionStack.entries)
        entry.projectionSerial = ++ctx.projectionSerial;
    ++ctx.projectionSerial;
}

bool IsProjectionCentred(const GLContext& ctx) {
    const float* m = ctx.projectionStack.top->matrix.m;
    // m[8] and m[9] are the off-centre terms of a frustum, (right + left) / width and (top +
    // bottom) / height. From -2 to 2 gives 0; from -1 to 3 gives 2 / 4.
    return !(ctx.chipOptions & DEVICE_FULL_SCREEN) && m[8] == 0 && m[9] == 0;
}

void ProjectionChanged(GLContext& ctx, bool centred) {
    MatrixStackEntry& top = *ctx.projectionStack.top;
    ctx.pickMatrixTransforms(ctx, top.matrix);
    // The stamp comes before the product, because MultiplyComposite copies the serial into the
    // modelview's entry.
    StampNewProjection(ctx);
    MultiplyComposite(ctx);

    // Whether the chip takes a mipmapped texture depends on it.
    if (centred != top.centredProjection) MarkDirty(ctx, DIRTY_GENERAL);
    top.centredProjection = centred;
}

// Leaves the composite to the caller, which either multiplies it anew or applies the same
// operation to it. The inverse is only marked, so a run of matrix commands does not invert each
// time.
void ModelviewChanged(GLContext& ctx) {
    MatrixStackEntry& top = *ctx.modelviewStack.top;
    top.inverseStale = true;
    ctx.pickMatrixTransforms(ctx, top.matrix);
}

// Texture coordinates take shortcuts by the matrix's kind.
void TextureMatrixChanged(GLContext& ctx) {
    ctx.pickMatrixTransforms(ctx, ctx.textureStack.top->matrix);
    ctx.pickTexGenProcs(ctx);
    ctx.pickVertexProcs(ctx);
    InvalidateProcessedArrays(ctx);
}

// The stack procedures.

template <int Depth>
void Push(MatrixStack<Depth>& stack) {
    // A full stack records the error and stays as it is.
    if (stack.depth() == Depth) return RecordError(GL_STACK_OVERFLOW);
    // The whole entry is copied, with its inverse, composite, stale flag and serial, so the new
    // top needs no refresh.
    stack.top[1] = stack.top[0];
    ++stack.top;
}

template <int Depth>
bool Pop(MatrixStack<Depth>& stack) {
    // The bottom entry cannot be popped. The result tells the callers to skip their updates, as
    // the top has not moved.
    if (stack.depth() == 1) {
        RecordError(GL_STACK_UNDERFLOW);
        return false;
    }
    --stack.top;
    return true;
}

void PushModelview(GLContext& ctx) { Push(ctx.modelviewStack); }
void PushProjection(GLContext& ctx) { Push(ctx.projectionStack); }
void PushTextureMatrix(GLContext& ctx) { Push(ctx.textureStack); }

void PopModelview(GLContext& ctx) {
    if (!Pop(ctx.modelviewStack)) return;
    // The uncovered level has its own inverse and stale flag. If that inverse is stale, the cull
    // position waits until it is updated.
    RestoreComposite(ctx);
    UpdateObjectSpaceVectors(ctx, *ctx.modelviewStack.top);
}

void PopProjection(GLContext& ctx) {
    // Read before the pop, which moves `top` to another entry.
    const bool wasCentred = ctx.projectionStack.top->centredProjection;
    if (!Pop(ctx.projectionStack)) return;
    // The uncovered projection keeps its old serial, so a modelview composite built from it before
    // the push can be used again.
    RestoreComposite(ctx);
    if (wasCentred != ctx.projectionStack.top->centredProjection) MarkDirty(ctx, DIRTY_GENERAL);
}

void PopTextureMatrix(GLContext& ctx) {
    if (Pop(ctx.textureStack)) TextureMatrixChanged(ctx);
}

// The inverse of the identity is known, so it is loaded directly and is not stale afterwards. That
// is why the object-space vectors can be updated at once.
void LoadModelview(GLContext& ctx) {
    MatrixStackEntry& top = *ctx.modelviewStack.top;
    ctx.loadIdentity(top.matrix);
    ctx.loadIdentity(top.inverse);
    top.inverseStale = false;
    ctx.pickMatrixTransforms(ctx, top.matrix);
    ctx.pickInverseTransforms(ctx, top.inverse);
    MultiplyComposite(ctx);
    UpdateObjectSpaceVectors(ctx, top);
}

void LoadProjection(GLContext& ctx) {
    ctx.loadIdentity(ctx.projectionStack.top->matrix);
    ProjectionChanged(ctx, false);
}

void LoadTextureMatrix(GLContext& ctx) {
    ctx.loadIdentity(ctx.textureStack.top->matrix);
    TextureMatrixChanged(ctx);
}

// Commands on the top of the current stack.

void ApplyMatrixOp(GLContext& ctx, const Matrix& given) {
    // Replaces the top matrix. Nothing of the old modelview's composite can be kept, so the full
    // product is made. The default case is the texture matrix, as glMatrixMode admits no mode
    // besides the three.
    switch (ctx.state.transform.matrixMode) {
        case GL_MODELVIEW:
            ctx.copyMatrix(ctx.modelviewStack.top->matrix, given);
            ModelviewChanged(ctx);
            return MultiplyComposite(ctx);
        case GL_PROJECTION:
            ctx.copyMatrix(ctx.projectionStack.top->matrix, given);
            return ProjectionChanged(ctx, IsProjectionCentred(ctx));
        default:
            ctx.copyMatrix(ctx.textureStack.top->matrix, given);
            return TextureMatrixChanged(ctx);
    }
}

// Multiplies the top matrix from the right by what `operation` stands for: a translation, a scale
// or a given matrix.
template <class Parameter>
void ApplyMatrixTransform(GLContext& ctx, const Parameter& parameter,
                          void (*operation)(GLContext&, Matrix&, const Parameter&)) {
    switch (ctx.state.transform.matrixMode) {
        case GL_MODELVIEW: {
            // (projection x modelview) x T is the new composite, without a second product.
            MatrixStackEntry& top = *ctx.modelviewStack.top;
            // The composite's serial stays valid, since the projection has not changed.
            operation(ctx, top.matrix, parameter);
            ModelviewChanged(ctx);
            operation(ctx, top.composite, parameter);
            return ctx.matrixChanged(ctx, top.composite);
        }
        case GL_PROJECTION:
            operation(ctx, ctx.projectionStack.top->matrix, parameter);
            // A factor on the right of the projection falls between it and the modelview, so the
            // composite cannot be updated in place and ProjectionChanged multiplies it anew.
            return ProjectionChanged(ctx, false);
        default:
            operation(ctx, ctx.textureStack.top->matrix, parameter);
            return TextureMatrixChanged(ctx);
    }
}

void RotateMatrix(GLContext& ctx, float degrees, const Vec3& axis) {
    ApplyMatrixTransform(ctx, RotationMatrix(ctx, degrees, axis), MultiplyAndTrackKind);
}

// The elements are not examined: even an identity given by the application counts as
// MATRIX_GENERAL and takes the general transforms.
template <class Element>
Matrix GeneralMatrix(const Element* elements) {
    Matrix matrix = {};
    matrix.kind = MATRIX_GENERAL;
    for (int i = 0; i < 16; ++i) matrix.m[i] = float(elements[i]);
    return matrix;
}

// Sets up the bottom entry's matrix alone. Push fills the higher entries, and LoadModelview
// completes the modelview's inverse and composite.
template <int Depth>
void InitStack(GLContext& ctx, MatrixStack<Depth>& stack) {
    stack.top = stack.entries;
    ctx.loadIdentity(stack.top->matrix);
    ctx.pickMatrixTransforms(ctx, stack.top->matrix);
}

}  // namespace

// InitTransformState and the commands call through these slots, so they must be filled before
// either runs.
void InstallTransformProcs(GLContext& ctx) {
    ctx.copyMatrix = CopyMatrix;
    ctx.invertMatrix = InvertMatrix;
    ctx.loadIdentity = LoadIdentityMatrix;
    ctx.multiplyMatrix = MultiplyMatrix;
    ctx.normalizeVector = NormalizeVector;
    ctx.pickMatrixProcs = PickMatrixProcs;
    ctx.pickMatrixTransforms = PickMatrixTransforms;
    ctx.pickInverseTransforms = PickInverseMatrixTransforms;
    ctx.matrixChanged = RefreshComposite;
    ctx.updateInverse = UpdateModelviewInverse;
    ctx.updateCullEye = UpdateCullVertexEye;
    ctx.updateClipBox = UpdateWindowClipBox;
}

void InitTransformState(GLContext& ctx) {
    TransformAttribs& transform = ctx.state.transform;
    transform.matrixMode = GL_MODELVIEW;
    ctx.state.viewport.depthRange = {0, 1};
    UpdateDepthRange(ctx);

    // With w = 0 this is a direction along z, not a point.
    transform.cullEyePosition = transform.cullObjectPosition = {0, 0, 1, 0};
    transform.cullUseObject = false;

    InitStack(ctx, ctx.modelviewStack);
    InitStack(ctx, ctx.projectionStack);
    InitStack(ctx, ctx.textureStack);
    // The projection needs its serial before LoadModelview, which builds the first composite and
    // copies that serial.
    StampNewProjection(ctx);
    LoadModelview(ctx);
}

void PickMatrixProcs(GLContext& ctx) {
    static constexpr struct {
        ContextProc push, pop, load;
    } STACK_PROCS[] = {
        {PushModelview, PopModelview, LoadModelview},
        {PushProjection, PopProjection, LoadProjection},
        {PushTextureMatrix, PopTextureMatrix, LoadTextureMatrix},
    };
    // The three modes are consecutive values from GL_MODELVIEW, so the rows must keep the order
    // modelview, projection, texture. glMatrixMode has checked the range.
    const auto& procs = STACK_PROCS[ctx.state.transform.matrixMode - GL_MODELVIEW];
    ctx.pushMatrix = procs.push;
    ctx.popMatrix = procs.pop;
    ctx.loadMatrix = procs.load;
    ctx.updateCullEye(ctx, *ctx.modelviewStack.top);
}

void APIENTRY glMatrixMode(GLenum mode) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    if (mode < GL_MODELVIEW || mode > GL_TEXTURE) return RecordError(GL_INVALID_ENUM);
    // Only the mode changes here. The push, pop and load slots serve the old mode until
    // PickMatrixProcs runs again; ApplyMatrixOp and ApplyMatrixTransform read the mode themselves.
    ctx->state.transform.matrixMode = mode;
    MarkDirty(*ctx, DIRTY_GENERAL);
}

// These three validate, because they go through the slots that follow the matrix mode.

void APIENTRY glLoadIdentity() {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    // The flush comes first, so that pending commands are carried out with the matrix they were
    // given under.
    ctx->flushCommands(*ctx);
    ctx->loadMatrix(*ctx);
}

void APIENTRY glPushMatrix() {
    // No flush, unlike in the other two: the new top is a copy, so the current matrix keeps its
    // value.
    if (GLContext* ctx = BeginDrawing()) ctx->pushMatrix(*ctx);
}

void APIENTRY glPopMatrix() {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    ctx->flushCommands(*ctx);
    ctx->popMatrix(*ctx);
}

void APIENTRY glLoadMatrixf(const GLfloat* m) {
    if (GLContext* ctx = BeginStateChange()) ApplyMatrixOp(*ctx, GeneralMatrix(m));
}

// The temporary matrix lives until the call returns, so the pointer to its elements stays valid.
void APIENTRY glLoadMatrixd(const GLdouble* m) { glLoadMatrixf(GeneralMatrix(m).m); }

void APIENTRY glMultMatrixf(const GLfloat* m) {
    if (GLContext* ctx = BeginStateChange())
        ApplyMatrixTransform(*ctx, GeneralMatrix(m), MultiplyAndTrackKind);
}

void APIENTRY glMultMatrixd(const GLdouble* m) { glMultMatrixf(GeneralMatrix(m).m); }

void APIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    if (GLContext* ctx = BeginStateChange()) RotateMatrix(*ctx, angle, {x, y, z});
}

void APIENTRY glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
    glRotatef(float(angle), float(x), float(y), float(z));
}

void APIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z) {
    if (GLContext* ctx = BeginStateChange()) ApplyMatrixTransform(*ctx, Vec3{x, y, z}, ScaleMatrix);
}

void APIENTRY glScaled(GLdouble x, GLdouble y, GLdouble z) {
    glScalef(float(x), float(y), float(z));
}

void APIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    if (GLContext* ctx = BeginStateChange())
        ApplyMatrixTransform(*ctx, Vec3{x, y, z}, TranslateMatrix);
}

void APIENTRY glTranslated(GLdouble x, GLdouble y, GLdouble z) {
    glTranslatef(float(x), float(y), float(z));
}

void APIENTRY glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
                        GLdouble zNear, GLdouble zFar) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    // Tests the same rounded differences that FrustumMatrix divides by. A width of 1e-50 is not 0
    // as a double but rounds to 0 as a float. zNear may exceed zFar.
    if (zNear <= 0 || zFar <= 0 || RoundToFloat(right - left) == 0 ||
        RoundToFloat(top - bottom) == 0 || RoundToFloat(zFar - zNear) == 0)
        return RecordError(GL_INVALID_VALUE);
    const ViewVolume volume = {left, right, bottom, top, zNear, zFar};
    ApplyMatrixTransform(*ctx, FrustumMatrix(volume), MultiplyAndTrackKind);
}

void APIENTRY glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
                      GLdouble zFar) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    // OrthoMatrix divides in double, so comparing the unrounded values is enough to keep its
    // divisors from being 0. Negative depths are allowed.
    if (left == right || bottom == top || zNear == zFar) return RecordError(GL_INVALID_VALUE);
    const ViewVolume volume = {left, right, bottom, top, zNear, zFar};
    // The kind MATRIX_PIXEL_ORTHO survives the product only if the current matrix is known as the
    // identity, as after glLoadIdentity.
    ApplyMatrixTransform(*ctx, OrthoMatrix(volume, ctx->state.viewport.rect), MultiplyAndTrackKind);
}

}  // namespace kestrel
