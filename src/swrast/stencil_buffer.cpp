// The stencil buffer: one byte a pixel, tested and changed through tables.
#include "core/locks.h"
#include "swrast/pixel_rules.h"

namespace kestrel {
namespace {

constexpr uint8_t STENCIL_MAX = STENCIL_VALUES - 1;

// Bits set in the mask come from `value`, the rest from `old`: old 0xA5, value 0x3C and mask 0x0F
// give 0xAC.
uint8_t MergeStencil(uint8_t old, unsigned value, unsigned writeMask) {
    return uint8_t((value & writeMask) | (old & ~writeMask));
}

// The result may not fit a byte; MergeStencil cuts it down, which makes the wrapping forms wrap:
// 255 + 1 is stored as 0, and 0 - 1 as 255. GL_INCR and GL_DECR add or subtract a comparison, 0 at
// the limit, and so stay there.
unsigned ApplyStencilOp(GLenum op, unsigned value, unsigned reference) {
    switch (op) {
        case GL_ZERO: return 0;
        case GL_REPLACE: return reference;
        case GL_INCR: return value + (value < STENCIL_MAX);
        case GL_DECR: return value - (value > 0);
        case GL_INVERT: return ~value;
        case GL_INCR_WRAP_EXT: return value + 1;
        case GL_DECR_WRAP_EXT: return value - 1;
        default: return value;
    }
}

void WriteStencilPixel(StencilBuffer& buffer, int x, int y, uint8_t value) {
    *buffer.address<uint8_t>(x, y) = value;
}

uint8_t FetchStencilPixel(StencilBuffer& buffer, int x, int y) {
    return *buffer.address<uint8_t>(x, y);
}

void ClearStencilBuffer(StencilBuffer& buffer) {
    GLContext& ctx = *buffer.ctx;
    const uint8_t value = uint8_t(ctx.state.stencil.clearValue);
    const uint8_t writeMask = uint8_t(ctx.state.stencil.writeMask);
    if (!writeMask || ctx.clipBox.empty()) return;
    // With all eight bits writable the old values don't matter, and a plain fill will do. Any
    // other mask needs the read and merge below.
    if (writeMask == STENCIL_MAX)
        return buffer.drawableBuffer->fillRect(*buffer.drawableBuffer, ctx.clipBox, value);

    // The chip never touches this buffer, so there is nothing to wait for.
    const BufferLock lock(ctx, BUFFER_STENCIL);
    if (!lock) return;
    const Box box = ctx.clipBox;
    for (int y = box.y0; y < box.y1; y++) {
        uint8_t* row = buffer.address<uint8_t>(0, y);
        for (int x = box.x0; x < box.x1; x++) row[x] = MergeStencil(row[x], value, writeMask);
    }
}

}  // namespace

void BuildStencilTables(GLContext& ctx) {
    StencilBuffer& buffer = ctx.stencilBuffer;
    const StencilAttribs& state = ctx.state.stencil;
    // Rebuilding takes 256 rounds, so it is skipped while the tables already match the state.
    if (state == buffer.tabulated) return;
    buffer.tabulated = state;

    const unsigned reference = Min<unsigned>(state.reference, STENCIL_MAX);
    for (unsigned value = 0; value < STENCIL_VALUES; value++) {
        const auto after = [&](GLenum op) {
            return MergeStencil(value, ApplyStencilOp(op, value, reference), state.writeMask);
        };
        // The value mask applies to both sides of the comparison only; the operations below work
        // on the unmasked value and reference.
        buffer.test[value] =
            Passes(state.func, reference & state.valueMask, value & state.valueMask);
        // The write mask is already merged into the entries, so the looked-up byte can be stored
        // as it is.
        buffer.onFail[value] = after(state.fail);
        buffer.onDepthFail[value] = after(state.depthFail);
        buffer.onDepthPass[value] = after(state.depthPass);
    }
}

void InitStencilBuffer(StencilBuffer& buffer, GLContext& ctx) {
    InitContextBuffer(buffer, ctx);
    buffer.bits = 8;
    buffer.pickState = BuildStencilTables;
    buffer.writePixel = WriteStencilPixel;
    buffer.fetchPixel = FetchStencilPixel;
    buffer.clear = ClearStencilBuffer;
}

}  // namespace kestrel
