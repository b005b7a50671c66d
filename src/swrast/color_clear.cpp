// Clearing the colour buffers: by the drawable's own fill where one value will do, else by the CPU.
#include <cstring>

#include "core/locks.h"
#include "core/protocol.h"
#include "swrast/color_buffer.h"
#include "swrast/pixel_rules.h"

namespace kestrel {
namespace {

void FillClipBox(ColorBuffer& buffer, uint32_t value) {
    const Box& box = buffer.ctx->clipBox;
    if (!box.empty()) buffer.drawableBuffer->fillRect(*buffer.drawableBuffer, box, value);
}

// Runs `clear(box)` with the draw buffers addressable.
template <class Clear>
void ClearByCpu(GLContext& ctx, Clear clear) {
    // The lock comes first and the surface access second, and both last until `clear` returns. A
    // failed lock or an empty box leaves the buffers unchanged.
    const uint32_t mask = ctx.drawColorMask;
    const BufferLock lock(ctx, mask);
    if (!lock || ctx.clipBox.empty()) return;
    const SurfaceAccess access(ctx, mask, SurfaceSelection::DRAW);
    clear(ctx.clipBox);
}

// Dithering, the write mask and the visible region apply as they do to any fragment.
void StoreEverywhere(ColorBuffer& buffer, const Box& box, const Color& color) {
    uint32_t& features = buffer.ctx->featureFlags;
    // Blending and logic op are switched off for these stores only, because a clear replaces the
    // pixel. The flags return to their former value when the scope ends.
    const ScopedValue replace(features, features & ~(FEATURE_BLEND | FEATURE_LOGIC_OP));
    for (int y = box.y0; y < box.y1; y++)
        for (int x = box.x0; x < box.x1; x++) buffer.storeFragment(buffer, {x, y, 0, color});
}

Color ScaledClearColor(const ColorBuffer& buffer) {
    return buffer.ctx->state.color.clearColor * buffer.channelMaxFloat;
}

// `pattern` holds the bytes for x = 0 to 3, lowest first.
void FillPatternRow(uint8_t* row, int x, int end, uint32_t pattern) {
    // Brings the byte for the current x to the bottom. With pattern 0x33221100 and x = 1 the
    // rotation gives 0x00332211, whose low byte is 0x11.
    const auto phased = [&] { return std::rotr(pattern, x % DITHER_PERIOD * 8); };
    // Writes single bytes until the address is aligned for whole words.
    for (; x < end && uintptr_t(row + x) % sizeof pattern; x++) row[x] = uint8_t(phased());
    // One word serves the entire run, since x advances by a full period and the phase stays the
    // same. Copying it puts its lowest byte at the lowest x, which relies on a little-endian CPU.
    for (const uint32_t word = phased(); x + DITHER_PERIOD <= end; x += DITHER_PERIOD)
        std::memcpy(row + x, &word, sizeof word);
    for (; x < end; x++) row[x] = uint8_t(phased());
}

}  // namespace

void ClearRgbBufferFast(ColorBuffer& buffer) {
    const Color color = ScaledClearColor(buffer);
    uint32_t pixel = 0;
    // The visual's mask matters for a format without alpha: its implied alpha has shift 0 and
    // would otherwise land in the lowest channel's bits. For a 5-bit red at shift 11, a clear
    // value of 1 gives 31, placed as 0xF800.
    for (int i = 0; i < 4; i++)
        pixel |= uint32_t(RoundToInt(color[i])) << buffer.channelShift[i] &
                 buffer.ctx->visual.channelMask[i];
    FillClipBox(buffer, pixel);
}

void ClearRgbBufferMasked(ColorBuffer& buffer) {
    ClearByCpu(*buffer.ctx,
               [&](const Box& box) { StoreEverywhere(buffer, box, ScaledClearColor(buffer)); });
}

void ClearIndexBufferGeneric(ColorBuffer& buffer) {
    // The store procedures take a colour index in the first component, as FetchIndexPixel returns
    // it.
    const Color color = {buffer.ctx->state.color.clearIndex, 0, 0, 0};
    ClearByCpu(*buffer.ctx, [&](const Box& box) { StoreEverywhere(buffer, box, color); });
}

void ClearIndexBufferFast(ColorBuffer& buffer) {
    // The fraction of the clear index is dropped here, whereas the dithered clear uses it to mix
    // neighbouring indices.
    FillClipBox(buffer, TruncateToInt(buffer.ctx->state.color.clearIndex) & buffer.writeMask);
}

// Computes one four-byte pattern for each row of the dither cell, then repeats it over the box. It
// writes bytes directly and not through storeFragment, so it fits only buffers with one byte per
// pixel where each pixel of the box may be replaced.
void ClearIndexBufferDithered(ColorBuffer& buffer) {
    uint32_t patterns[DITHER_PERIOD] = {};
    for (int y = 0; y < DITHER_PERIOD; y++) {
        for (int x = 0; x < DITHER_PERIOD; x++) {
            const int32_t index = RoundToInt(buffer.ctx->state.color.clearIndex + DitherBias(x, y));
            // Each index has to fit its own byte, so writeMask must not reach beyond the low eight
            // bits, or neighbouring entries would mix.
            patterns[y] |= (index & buffer.writeMask) << x * 8;
        }
    }
    ClearByCpu(*buffer.ctx, [&](const Box& box) {
        // Rows start at x = 0 and patterns are chosen by the buffer's own y, so the dither stays
        // aligned between clears of different boxes.
        for (int y = box.y0; y < box.y1; y++)
            FillPatternRow(buffer.address<uint8_t>(0, y), box.x0, box.x1,
                           patterns[y % DITHER_PERIOD]);
    });
}

}  // namespace kestrel
