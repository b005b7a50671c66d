// The validation entry, and the picks for the draw buffer and the per-fragment operations.
#include "chip/validation.h"

#include <algorithm>

#include "chip/buffer_locks.h"
#include "chip/fog_table.h"
#include "chip/surfaces.h"
#include "geometry/geometry.h"
#include "icd/icd.h"
#include "swrast/swrast.h"

namespace kestrel {
namespace {

// The values go straight into the blend fields of DrawControl, so their order is the chip's and
// must stay. "Other" is the destination colour in a source factor and the source colour in a
// destination factor. BLEND_UNSUPPORTED is a marker that PickBlendFactors stops before it reaches
// a register.
enum BlendCode : uint32_t {
    BLEND_ZERO,
    BLEND_ONE,
    BLEND_OTHER_COLOR,
    BLEND_ONE_MINUS_OTHER_COLOR,
    BLEND_SOURCE_ALPHA,
    BLEND_ONE_MINUS_SOURCE_ALPHA,
    BLEND_DEST_ALPHA,
    BLEND_ONE_MINUS_DEST_ALPHA,
    BLEND_UNSUPPORTED,
};

// In a 32-bit buffer the chip takes the top byte for alpha, whether or not the format has any.
BlendCode BlendFactorCode(GLenum factor, GLenum otherColor, bool topByteUnused) {
    if (factor == otherColor) return BLEND_OTHER_COLOR;
    // GL numbers each one-minus colour factor right after its plain one: GL_DST_COLOR is 0x306 and
    // GL_ONE_MINUS_DST_COLOR 0x307.
    if (factor == otherColor + 1) return BLEND_ONE_MINUS_OTHER_COLOR;
    switch (factor) {
        case GL_ZERO: return BLEND_ZERO;
        case GL_ONE: return BLEND_ONE;
        case GL_SRC_ALPHA: return BLEND_SOURCE_ALPHA;
        case GL_ONE_MINUS_SRC_ALPHA: return BLEND_ONE_MINUS_SOURCE_ALPHA;
        // Without an alpha channel GL takes destination alpha as 1, so the factor becomes a
        // constant one here and zero in the next case, and the stray top byte is not read.
        case GL_DST_ALPHA: return topByteUnused ? BLEND_ONE : BLEND_DEST_ALPHA;
        case GL_ONE_MINUS_DST_ALPHA: return topByteUnused ? BLEND_ZERO : BLEND_ONE_MINUS_DEST_ALPHA;
        default: return BLEND_UNSUPPORTED;
    }
}

// GL numbers its eight comparisons in a row from GL_NEVER, 0x200, so GL_LEQUAL, 0x203, gives 3 and
// GL_ALWAYS gives 7.
uint32_t CompareCode(GLenum func) { return func - GL_NEVER; }

// The code is the op's index in the table, so GL_REPLACE gives 2 and GL_DECR 7. The wrapping pair
// comes before the saturating pair; reordering the entries changes what the chip is told.
uint32_t StencilOpCode(GLenum op) {
    static constexpr GLenum BY_CODE[] = {GL_KEEP,          GL_ZERO,   GL_REPLACE, GL_INCR_WRAP_EXT,
                                         GL_DECR_WRAP_EXT, GL_INVERT, GL_INCR,    GL_DECR};
    return std::ranges::find(BY_CODE, op) - BY_CODE;
}

// Must run before anything that reads drawLockMask or drawColorBuffer, and needs featureFlags to
// be current.
void ChooseDrawBuffers(GLContext& ctx) {
    const GLenum mode = ctx.state.color.drawBuffer;
    // A single-buffered visual draws to the front whatever the mode. GL_NONE also lands on the
    // front buffer here; ChipCanDrawBuffers turns it away later.
    const bool back = ctx.visual.doubleBuffered && (mode == GL_BACK || mode == GL_FRONT_AND_BACK);
    ctx.drawBothBuffers = back && mode == GL_FRONT_AND_BACK;
    ctx.drawColorBuffer = back ? &ctx.backBuffer : &ctx.frontBuffer;
    // Null when two buffers are drawn, as no single one then stands for the target;
    // drawColorBuffer still points to the back buffer.
    ctx.drawContextBuffer = ctx.drawBothBuffers ? nullptr : ctx.drawColorBuffer;

    const uint32_t colorMask = ctx.drawBothBuffers ? BUFFER_FRONT | BUFFER_BACK
                               : back              ? BUFFER_BACK
                                                   : BUFFER_FRONT;
    uint32_t lockMask = colorMask;
    if (ctx.featureFlags & FEATURE_DEPTH_TEST) lockMask |= BUFFER_DEPTH;
    if (ctx.featureFlags & FEATURE_STENCIL_TEST) lockMask |= BUFFER_STENCIL;
    // Compared with the old mask before it is overwritten below, so the surface registers are
    // marked only when the set of buffers changes.
    if (lockMask != ctx.drawLockMask) ctx.shadow.dirty |= CHIP_DIRTY_SURFACES;
    ctx.drawColorMask = colorMask;
    ctx.drawLockMask = lockMask;

    const bool readBack = ctx.visual.doubleBuffered && ctx.state.pixel.readBuffer == GL_BACK;
    ctx.readColorMask = readBack ? BUFFER_BACK : BUFFER_FRONT;
    ctx.readColorBuffer = readBack ? &ctx.backBuffer : &ctx.frontBuffer;
}

// The chip writes exactly one colour buffer, and no register tells it where a stencil buffer is.
bool ChipCanDrawBuffers(const GLContext& ctx) {
    if (ctx.drawBothBuffers || ctx.state.color.drawBuffer == GL_NONE) return false;
    // Every buffer to be locked must be tiled. Front and depth make 0x21; if only the front is
    // tiled, 0x20 is left over and the chip is refused.
    if (ctx.drawLockMask & (BUFFER_STENCIL | ~ctx.tiledBuffers)) return false;

    // It addresses colour and depth alike, and here the front buffer's origin is not the depth's.
    const DrawableCore& core = *ctx.drawableCore;
    if (ctx.drawLockMask == (BUFFER_FRONT | BUFFER_DEPTH) && (core.screenX < 0 || core.screenY < 0))
        return false;

    const ChipPixelFormat format = ctx.drawColorBuffer->chipPixelFormat;
    return format == CHIP_FORMAT_RGB16 || format == CHIP_FORMAT_XRGB32 ||
           format == CHIP_FORMAT_ARGB32;
}

// The check in SetFallback reads what ChooseDrawBuffers has just stored, so the choice comes
// first. With replayActive set, OpenPacket records primitives aside, to be copied once per visible
// rectangle.
void PickDrawBufferProcs(GLContext& ctx) {
    ChooseDrawBuffers(ctx);
    InstallBufferLocks(ctx);
    SetFallback(ctx, FALLBACK_DRAW_BUFFER, !ChipCanDrawBuffers(ctx));
    ctx.commandBuffer.replayActive = ctx.featureFlags & FEATURE_CLIPPED_FRONT;
}

// Called from both the depth and the blend pick, because depthAfterAlpha depends on the flags of
// both tests.
void PickDepthRegisters(GLContext& ctx) {
    ChipRegisterShadow& shadow = ctx.shadow;
    const bool test = ctx.featureFlags & FEATURE_DEPTH_TEST;
    shadow.Set(reg::DepthControl::enable, test);
    if (test) shadow.Set(reg::DepthControl::func, CompareCode(ctx.state.depth.func));
    // GL leaves the depth buffer unwritten while the depth test is off, even with the write mask
    // on.
    shadow.Set(reg::DrawControl::depthWrite, test && ctx.state.depth.writeMask);
    // A fragment that fails the alpha test must not leave its depth behind, so depth then has to
    // wait for that test.
    shadow.Set(reg::DrawControl::depthAfterAlpha, test && ctx.featureFlags & FEATURE_ALPHA_TEST);
}

void PickDepthProcsHw(GLContext& ctx) {
    PickDepthCompare(ctx);
    PickDepthRegisters(ctx);
}

// Returns false, with both registers left as they were, if either factor has no code, as with
// GL_SRC_ALPHA_SATURATE. With blending off, one and zero simply replace the destination.
bool PickBlendFactors(GLContext& ctx) {
    BlendCode source = BLEND_ONE, dest = BLEND_ZERO;
    if (ctx.featureFlags & FEATURE_BLEND) {
        // Relies on the draw buffer having been chosen already, since its format decides how
        // destination alpha is treated.
        const bool topByteUnused = ctx.drawColorBuffer->chipPixelFormat == CHIP_FORMAT_XRGB32;
        source = BlendFactorCode(ctx.state.color.blendSource, GL_DST_COLOR, topByteUnused);
        dest = BlendFactorCode(ctx.state.color.blendDest, GL_SRC_COLOR, topByteUnused);
    }
    if (source == BLEND_UNSUPPORTED || dest == BLEND_UNSUPPORTED) return false;
    ctx.shadow.Set(reg::DrawControl::blendSource, source);
    ctx.shadow.Set(reg::DrawControl::blendDest, dest);
    return true;
}

void PickBlendProcsHw(GLContext& ctx) {
    PickBlendProcs(ctx);
    SetFallback(ctx, FALLBACK_BLEND, !PickBlendFactors(ctx));

    ChipRegisterShadow& shadow = ctx.shadow;
    const bool alphaTest = ctx.featureFlags & FEATURE_ALPHA_TEST;
    shadow.Set(reg::ScissorMax::alphaTest, alphaTest);
    if (alphaTest) {
        const ColorBufferAttribs& color = ctx.state.color;
        shadow.Set(reg::ScissorMax::alphaFunc, CompareCode(color.alphaFunc));
        // Narrowing the product to float first keeps the rounded reference independent of the
        // precision the FPU held it in.
        shadow.Set(reg::ScissorMin::alphaReference,
                   RoundToInt(RoundToFloat(color.alphaReference * COLOR_SCALE)));
    }
    PickDepthRegisters(ctx);  // the order of the two tests
    shadow.Set(reg::ScissorMax::dither, bool(ctx.featureFlags & FEATURE_DITHER));

    // An antialiased line fades by its vertices' alpha, so it needs the colours interpolated.
    shadow.Set(reg::DrawControl::flat, !(ctx.featureFlags & FEATURE_SMOOTH_POLYGON) &&
                                           !(ctx.state.enables & ENABLE_LINE_SMOOTH));
}

// Fog that the table cannot follow goes by vertex, unless the nicest is asked for.
void PickFogProcsHw(GLContext& ctx) {
    PickFogProcs(ctx);
    // Brought up to date before fogTableFits is consulted below.
    if (IsFogTableStale(ctx)) BuildFogTable(ctx);
    const bool fog = ctx.featureFlags & FEATURE_FOG;
    // Three outcomes with fog on: the table fits and is used; it does not, and the vertices carry
    // the fog; or it does not and the hint is GL_NICEST, which sends drawing to software. With fog
    // off no fallback is raised.
    const bool byTable = ctx.featureFlags & FEATURE_PIXEL_FOG && ctx.fogTableFits;
    SetFallback(ctx, FALLBACK_FOG, fog && !byTable && ctx.state.hints.fog == GL_NICEST);

    ctx.shadow.Set(reg::FogControl::enable, fog);
    ctx.shadow.Set(reg::FogControl::perVertex, fog && !byTable);
    ctx.shadow.Set(reg::FogControl::color, fog ? PackColor(ctx.state.fog.color) : 0);
}

// Settles whether the chip or software draws, then runs the picks; a second pass follows if that
// answer changed on the way.
void ValidateHardwareState(GLContext& ctx) {
    // With several threads attached, another context can have loaded the chip's registers, so none
    // of the shadow is assumed to be in place.
    if (attachedThreadCount > 1) ctx.shadow.dirty = CHIP_DIRTY_ALL;

    // Saved before the first SetFallback, so that switching the chip path on or off also counts as
    // a change.
    const uint32_t reasons = ctx.fallbackReasons;
    SetFallback(ctx, FALLBACK_CHIP_DISABLED, !ctx.chipPathEnabled || DrawsIntoBitmap(ctx));
    if (!ctx.chipPathEnabled || IsFogTableStale(ctx)) ctx.dirtyGroups |= DIRTY_GENERAL;
    // Noted before the picks run; a full pass already requested needs no repeat.
    const bool pickedAll = ctx.dirtyGroups & DIRTY_GENERAL;
    ctx.pickAllProcs(ctx);

    // Every kind of primitive must follow a change between the chip and software.
    if (!pickedAll && ctx.fallbackReasons != reasons) {
        // For example, a blend pick that raises 0x8 where the reasons were 0 requires the
        // primitive picks to be made again, though their own state did not change.
        ctx.dirtyGroups |= DIRTY_GENERAL;
        ctx.pickAllProcs(ctx);
    }
}

}  // namespace

// Stencil has no slot here; its registers are set through UpdateStencilFunctionBits, which the
// header exports.
void InstallChipPicks(GLContext& ctx) {
    ctx.validateState = ValidateHardwareState;
    ctx.pickDrawBufferProcs = PickDrawBufferProcs;
    ctx.pickTextureProcs = PickTextureProcsHw;
    ctx.pickBlendProcs = PickBlendProcsHw;
    ctx.pickFogProcs = PickFogProcsHw;
    ctx.pickDepthProcs = PickDepthProcsHw;
    ctx.pickVertexProcs = PickPrimitiveSetupProcs;
    ctx.pickTriangleProcs = PickTriangleProcsHw;
    ctx.pickPointProcs = PickPointProcsHw;
    ctx.pickLineProcs = PickLineProcsHw;
}

// The tables are built even with the test off, while the registers beyond the enable bit then keep
// their last values.
void UpdateStencilFunctionBits(GLContext& ctx) {
    BuildStencilTables(ctx);
    ChipRegisterShadow& shadow = ctx.shadow;
    const bool test = ctx.featureFlags & FEATURE_STENCIL_TEST;
    shadow.Set(reg::StencilControl::enable, test);
    if (!test) return;

    const StencilAttribs& stencil = ctx.state.stencil;
    shadow.Set(reg::StencilControl::func, CompareCode(stencil.func));
    shadow.Set(reg::StencilControl::reference, stencil.reference);
    shadow.Set(reg::StencilControl::valueMask, stencil.valueMask);
    shadow.Set(reg::StencilControl::fail, StencilOpCode(stencil.fail));
    shadow.Set(reg::StencilControl::depthFail, StencilOpCode(stencil.depthFail));
    shadow.Set(reg::StencilControl::depthPass, StencilOpCode(stencil.depthPass));
    // The write mask sits in the depth control register, apart from the other stencil fields.
    shadow.Set(reg::DepthControl::stencilWriteMask, stencil.writeMask);
}

}  // namespace kestrel
