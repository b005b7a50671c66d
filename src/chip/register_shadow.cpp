// The registers' defaults, and the blocks in which they are sent.
#include "chip/register_shadow.h"

#include <iterator>

#include "chip/chip.h"
#include "chip/command_buffer.h"

namespace kestrel {
namespace {

// Turns the context's shadow of the chip's registers into command words. WriteRegisters does the
// writing: one header with the first register and the count, then the values, clearing dirty bits
// as it goes. The Emit functions reserve exactly the words it will fill, and some put a
// state-block opener in front. EmitDirtyChipRegisters picks by dirty bit, while
// EmitAllChipRegisters ignores the bits. The scissor functions change only the shadow or the words
// they are given, so a send has to follow them.
constexpr unsigned UNIT_W_WORDS = 2 * std::size(reg::VERTEX_W);

// The scissor registers cannot hold just any empty box.
constexpr Box NOWHERE = {1, 1, 1, 1};

constexpr struct {
    unsigned index;
    uint32_t value;
} DEFAULTS[] = {
    {reg::DRAW_CONTROL, 0xC6000000},
    {reg::TEXTURE_CONTROL, 0x0020F040},
    {reg::SECOND_TEXTURE_CONTROL, 0x0020F040},
    {reg::COLOR_COMBINE, reg::COMBINE_FRAGMENT},
    {reg::ALPHA_COMBINE, reg::COMBINE_FRAGMENT},
    {reg::TEXTURE_DESCRIPTOR, 0x60000000},
    {reg::DEPTH_CONTROL, 0x80000000},
    {reg::SCISSOR_MAX, 0x04000000},
    {reg::FIRST_TUNING, 0x25002500},
    {reg::SECOND_TUNING, 0x40180200},
};

uint32_t* WriteRegisters(ChipRegisterShadow& shadow, unsigned first, unsigned last, uint32_t* out) {
    *out++ = RegisterWrite(first, last - first + 1);
    // Both ends are included, so a run takes last - first + 2 words with its header.
    for (unsigned index = first; index <= last; ++index) {
        *out++ = shadow.Get({index});
        // The bit belongs to a whole group, so sending one register of a group unmarks the others
        // too.
        shadow.dirty &= ~shadow.GroupOf(index);
    }
    return out;
}

uint32_t* WriteUnitVertexW(uint32_t* out) {
    for (unsigned index : reg::VERTEX_W) {
        *out++ = RegisterWrite(index, 1);
        *out++ = FloatBits(1.0f);
    }
    return out;
}

void EmitRegisters(GLContext& ctx, unsigned first, unsigned last) {
    WriteRegisters(ctx.shadow, first, last, ReserveCommandWords(ctx, last - first + 2));
}

// A palette load is a request, and is made once.
void EmitTextureRegisters(GLContext& ctx) {
    EmitRegisters(ctx, reg::PALETTE_ADDRESS, reg::TEXTURE_DESCRIPTOR);
    ctx.shadow.Set(reg::TextureDescriptor::loadPalette, false);
    // The send has cleared this bit already. It is cleared again after the Set, so that dropping
    // the request does not itself call for another send.
    ctx.shadow.dirty &= ~CHIP_DIRTY_TEXTURE;
}

}  // namespace

void SetChipRegisterDefaults(GLContext& ctx) {
    // A bare index makes a field of 32 bits, so the whole word is replaced. Registers outside the
    // list keep what they hold.
    for (const auto& [index, value] : DEFAULTS) ctx.shadow.Set({index}, value);
}

// Another context of the process may have used the chip, so the next lock is a full one.
void MarkChipRegistersDirty(GLContext& ctx) {
    ctx.shadow.dirty = CHIP_DIRTY_ALL;
    ctx.validatedBuffers = 0;
}

void EmitStateBlock(GLContext& ctx, unsigned first, unsigned last) {
    // Opener, header and values: the two scissor registers take 4 words, which is
    // SCISSOR_BLOCK_WORDS.
    uint32_t* out = ReserveCommandWords(ctx, last - first + 3);
    *out++ = STATE_BLOCK;
    WriteRegisters(ctx.shadow, first, last, out);
}

void EmitDirtyChipRegisters(GLContext& ctx) {
    // A reference, so each test sees the bits that earlier sends in this call have cleared.
    uint32_t& dirty = ctx.shadow.dirty;
    if (dirty & CHIP_DIRTY_TEXTURE) EmitTextureRegisters(ctx);
    if (dirty & CHIP_DIRTY_FOG) EmitStateBlock(ctx, reg::FOG_CONTROL, reg::FOG_CONTROL);
    if (dirty & CHIP_DIRTY_DRAW_CONTROL) EmitRegisters(ctx, reg::DRAW_CONTROL, reg::DRAW_CONTROL);
    // The replay sends its own with every primitive.
    if (dirty & CHIP_DIRTY_SCISSOR && !ctx.commandBuffer.replayActive)
        EmitStateBlock(ctx, reg::SCISSOR_MIN, reg::SCISSOR_MAX);
    if (dirty & CHIP_DIRTY_DEPTH) EmitStateBlock(ctx, reg::DEPTH_CONTROL, reg::DEPTH_CONTROL);
    if (dirty & CHIP_DIRTY_STENCIL) EmitStateBlock(ctx, reg::STENCIL_CONTROL, reg::STENCIL_CONTROL);
    if (dirty & CHIP_DIRTY_ENV_COLOR) EmitStateBlock(ctx, reg::ENV_COLOR, reg::ENV_COLOR);
    // The fog table is not sent here, and a scissor held back for the replay must stay marked. A
    // bit that a send has cleared stays clear.
    dirty &= CHIP_DIRTY_FOG_TABLE | CHIP_DIRTY_SCISSOR;
}

void EmitAllChipRegisters(GLContext& ctx) {
    ChipRegisterShadow& shadow = ctx.shadow;
    // The request was dropped after the last send, so it is raised again for a texture with a
    // palette.
    shadow.Set(reg::TextureDescriptor::loadPalette, shadow.paletted);
    *ReserveCommandWords(ctx, 1) = STATE_BLOCK;
    EmitTextureRegisters(ctx);
    // Stops at DEPTH_CONTROL, and the next run starts at SCISSOR_MIN, which leaves out the two
    // surface registers between them.
    EmitRegisters(ctx, reg::FOG_CONTROL, reg::DEPTH_CONTROL);
    EmitRegisters(ctx, reg::SCISSOR_MIN, reg::SCISSOR_MAX);
    EmitRegisters(ctx, reg::DRAW_CONTROL, reg::DRAW_CONTROL);
    EmitRegisters(ctx, reg::FIRST_TUNING, reg::SECOND_TUNING);
    // Works the scissor out afresh from the state; the run above sent it as the shadow had it.
    SetChipScissor(ctx, DrawingBox(ctx));
    EmitRegisters(ctx, reg::SCISSOR_MIN, reg::SCISSOR_MAX);

    shadow.dirty = CHIP_DIRTY_FOG_TABLE;
    if (shadow.Get(reg::TextureDescriptor::secondStage))
        EmitStateBlock(ctx, reg::ENV_COLOR, reg::ENV_COLOR);
}

void EmitUnitVertexW(GLContext& ctx) {
    if (!(ctx.featureFlags & FEATURE_TEXTURE))
        WriteUnitVertexW(ReserveCommandWords(ctx, UNIT_W_WORDS));
}

// The shadow comes by value, so raising the palette request and clearing dirty bits leave the
// context's own shadow alone. The caller's buffer needs 36 words: opener, header, 28 registers
// from 0x1E to 0x39, and 6 for the w values.
uint32_t* WriteWholeState(ChipRegisterShadow shadow, uint32_t* out) {
    shadow.Set(reg::TextureDescriptor::loadPalette, shadow.paletted);
    *out++ = STATE_BLOCK;
    return WriteUnitVertexW(WriteRegisters(shadow, reg::DRAW_CONTROL, reg::ENV_COLOR, out));
}

Box DrawingBox(const GLContext& ctx) {
    if (ctx.state.enables & ENABLE_SCISSOR_TEST) return ctx.clipBox;
    // Far enough out to leave a distant viewport outside, and near enough not to overflow.
    constexpr int FAR_OFF = 1 << 24;
    const WindowRect& viewport = ctx.state.viewport.rect;
    const int left = Clamp(viewport.x, -FAR_OFF, FAR_OFF);
    // GL counts y upwards and the box downwards: in a drawable 480 high, a viewport at y 10 with
    // height 100 covers rows 370 to 469.
    const int bottom = ctx.drawableHeight - Clamp(viewport.y, -FAR_OFF, FAR_OFF);
    return Intersect(ctx.clipBox, {left, bottom - viewport.height, left + viewport.width, bottom});
}

void SetChipScissor(GLContext& ctx, const Box& box) {
    constexpr Box REACH = {0, 0, reg::ScissorMax::x.maximum() + 1,
                           reg::ScissorMax::y.maximum() + 1};
    Box inside = box.empty() ? box : Intersect(box.moved(ctx.chipOriginX, ctx.chipOriginY), REACH);
    // The maximum registers hold the last pixel inside. A box ending at 0 would store -1, which an
    // 11-bit field cuts to 2047, the widest setting; NOWHERE gives minimum 1 and maximum 0
    // instead.
    if (inside.empty()) inside = NOWHERE;

    ctx.shadow.Set(reg::ScissorMin::x, inside.x0);
    ctx.shadow.Set(reg::ScissorMin::y, inside.y0);
    ctx.shadow.Set(reg::ScissorMax::x, inside.x1 - 1);
    ctx.shadow.Set(reg::ScissorMax::y, inside.y1 - 1);
}

void NarrowScissorWords(uint32_t* words, const Box& box) {
    using Low = reg::ScissorMin;
    using High = reg::ScissorMax;
    uint32_t &low = words[0], &high = words[1];
    // The stored maximum is inclusive and Box ends are exclusive, hence the + 1 here and the - 1
    // on the way back. The alpha and dither fields in the same words are kept.
    Box inside = Intersect(box, {int(Low::x.valueIn(low)), int(Low::y.valueIn(low)),
                                 int(High::x.valueIn(high)) + 1, int(High::y.valueIn(high)) + 1});
    if (inside.empty()) inside = NOWHERE;
    low = Low::y.with(Low::x.with(low, inside.x0), inside.y0);
    high = High::y.with(High::x.with(high, inside.x1 - 1), inside.y1 - 1);
}

}  // namespace kestrel
