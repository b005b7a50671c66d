// The state of the per-fragment operations: fog, the four tests, blending and the logic operation.
#include "state/colors.h"
#include "state/commands.h"

namespace kestrel {
namespace {

bool IsCompareFunc(GLenum func) { return InRange(func, GL_NEVER, GL_ALWAYS); }

// The range is a parameter because sources and destinations allow different factors. GL_ZERO and
// GL_ONE lie outside the range of the other factors and are tested by themselves.
bool IsBlendFactor(GLenum factor, GLenum first, GLenum last) {
    return factor == GL_ZERO || factor == GL_ONE || InRange(factor, first, last);
}

// GL_KEEP to GL_DECR also takes in GL_REPLACE and GL_INCR, which lie between them. The other
// operations have values elsewhere and are listed singly.
bool IsStencilOp(GLenum op) {
    return op == GL_ZERO || op == GL_INVERT || InRange(op, GL_KEEP, GL_DECR) ||
           op == GL_INCR_WRAP_EXT || op == GL_DECR_WRAP_EXT;
}

// Serves the float and the integer commands alike. Each rejected value returns before its field is
// written, so an error leaves the fog state as it was.
template <class Value>
void SetFog(GLenum pname, const Value* values) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    FogAttribs& fog = ctx->state.fog;
    switch (pname) {
        case GL_FOG_DENSITY:
            if (*values < 0) return RecordError(GL_INVALID_VALUE);
            fog.density = float(*values);
            break;
        case GL_FOG_START: fog.start = float(*values); break;
        case GL_FOG_END: fog.end = float(*values); break;
        case GL_FOG_MODE: {
            // The mode may arrive as a float, so it is turned into an integer before it is
            // compared with the GL names.
            const GLenum mode = TruncateToInt(*values);
            if (mode != GL_EXP && mode != GL_EXP2 && mode != GL_LINEAR)
                return RecordError(GL_INVALID_ENUM);
            fog.mode = mode;
            break;
        }
        case GL_FOG_COLOR:
            KeepClampedColor(fog.givenColor, fog.color, values);
            // Drawing uses a derived fog colour, which has to follow the new one.
            UpdateFogColor(*ctx);
            break;
        case GL_FOG_INDEX: {
            // A colour-index buffer keeps an index to its bits; an RGBA one has no use for it.
            const int32_t index = TruncateToInt(*values);
            // The shift is done in 64 bits because 32 index bits would overflow a 32-bit shift.
            // With 8 bits the mask is 255, so an index of 260 is kept as 4 and -1 as 255.
            const uint32_t bits = uint32_t((uint64_t(1) << ctx->visual.indexBits) - 1);
            fog.index = float(ctx->visual.rgba ? index : int64_t(index & bits));
            break;
        }
        default: return RecordError(GL_INVALID_ENUM);
    }
    // Recomputed for every parameter, which covers a change of either end. Start 10 and end 60
    // give 0.02; equal ends give 0 instead of a division by zero.
    fog.linearScale = fog.end == fog.start ? 0 : 1 / (fog.end - fog.start);
    MarkDirty(*ctx, DIRTY_GENERAL, CHIP_DIRTY_FOG_TABLE | CHIP_DIRTY_FOG);
}

// Refuses the colour, which needs four values. For the other parameters SetFog reads only the
// first element; the rest of the array is zero.
template <class Value>
void SetFogScalar(GLenum pname, Value value) {
    if (pname == GL_FOG_COLOR) return RecordError(GL_INVALID_ENUM);
    const Value values[4] = {value};
    SetFog(pname, values);
}

}  // namespace

// Gives the number of values behind a parameter name, or -1 for a name that is not a fog
// parameter. The range relies on GL_FOG_INDEX to GL_FOG_MODE being consecutive.
int FogfvValueCount(GLenum pname) {
    if (pname == GL_FOG_COLOR) return 4;
    return InRange(pname, GL_FOG_INDEX, GL_FOG_MODE) ? 1 : -1;
}

void APIENTRY glFogf(GLenum pname, GLfloat param) { SetFogScalar(pname, param); }
void APIENTRY glFogi(GLenum pname, GLint param) { SetFogScalar(pname, param); }
void APIENTRY glFogfv(GLenum pname, const GLfloat* params) { SetFog(pname, params); }
void APIENTRY glFogiv(GLenum pname, const GLint* params) { SetFog(pname, params); }

void APIENTRY glAlphaFunc(GLenum func, GLclampf ref) {
    GLContext* ctx = BeginCheckedChange(IsCompareFunc(func));
    if (!ctx) return;
    ctx->state.color.alphaFunc = func;
    // The reference is clamped to the range of alpha, unlike the index reference below, which is
    // compared with colour indexes and kept as given.
    ctx->state.color.alphaReference = Clamp(ref, 0.0f, 1.0f);
    // The alpha, index and stencil commands flag their test in `dirtyTests` besides the general
    // dirty groups.
    ctx->dirtyTests |= DIRTY_ALPHA_FUNC;
    MarkDirty(*ctx, DIRTY_GENERAL, CHIP_DIRTY_SCISSOR);
}

void APIENTRY glIndexFuncSGI(GLenum func, GLclampf ref) {
    GLContext* ctx = BeginCheckedChange(IsCompareFunc(func));
    if (!ctx) return;
    ctx->state.color.indexFunc = func;
    ctx->state.color.indexReference = ref;
    ctx->dirtyTests |= DIRTY_INDEX_FUNC;
    MarkDirty(*ctx, DIRTY_GENERAL);
}

void APIENTRY glStencilFunc(GLenum func, GLint ref, GLuint mask) {
    GLContext* ctx = BeginCheckedChange(IsCompareFunc(func));
    if (!ctx) return;
    StencilAttribs& stencil = ctx->state.stencil;
    stencil.func = func;
    // The reference is clamped while the mask is cut to the buffer's bits. With 8 stencil bits a
    // reference of 300 becomes 255 and -5 becomes 0, whereas a mask of 0x1FF becomes 0xFF.
    stencil.reference = uint16_t(Clamp<GLint>(ref, 0, FullStencilMask(*ctx)));
    stencil.valueMask = mask & FullStencilMask(*ctx);
    ctx->dirtyTests |= DIRTY_STENCIL_FUNC;
    MarkDirty(*ctx, DIRTY_GENERAL);
}

void APIENTRY glStencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
    // All three operations are checked before anything is stored, so one bad name leaves the other
    // two unchanged as well.
    GLContext* ctx =
        BeginCheckedChange(IsStencilOp(fail) && IsStencilOp(zfail) && IsStencilOp(zpass));
    if (!ctx) return;
    StencilAttribs& stencil = ctx->state.stencil;
    stencil.fail = fail;
    stencil.depthFail = zfail;
    stencil.depthPass = zpass;
    ctx->dirtyTests |= DIRTY_STENCIL_OP;
    MarkDirty(*ctx, DIRTY_GENERAL);
}

void APIENTRY glDepthFunc(GLenum func) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    if (!IsCompareFunc(func)) return RecordError(GL_INVALID_ENUM);
    ctx->state.depth.func = func;
    MarkDirty(*ctx, DIRTY_DEPTH, CHIP_DIRTY_DEPTH);
}

void APIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor) {
    // GL_SRC_ALPHA_SATURATE is valid only as a source. The source range leaves out the source
    // colour factors and the destination range leaves out the destination colour factors.
    GLContext* ctx =
        BeginCheckedChange(IsBlendFactor(sfactor, GL_SRC_ALPHA, GL_SRC_ALPHA_SATURATE) &&
                           IsBlendFactor(dfactor, GL_SRC_COLOR, GL_ONE_MINUS_DST_ALPHA));
    if (!ctx) return;
    ctx->state.color.blendSource = sfactor;
    ctx->state.color.blendDest = dfactor;
    MarkDirty(*ctx, DIRTY_GENERAL, CHIP_DIRTY_DRAW_CONTROL);
}

void APIENTRY glLogicOp(GLenum opcode) {
    // The sixteen logic operations have consecutive values from GL_CLEAR to GL_SET.
    GLContext* ctx = BeginCheckedChange(InRange(opcode, GL_CLEAR, GL_SET));
    if (!ctx) return;
    ctx->state.color.logicOp = opcode;
    MarkDirty(*ctx, DIRTY_GENERAL);
}

}  // namespace kestrel
