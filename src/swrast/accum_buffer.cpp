// The accumulation buffer and glAccum. Values are 16-bit fixed point; results are truncated, and
// wrap when they overflow. What is truncated is each product as a float, which the x87 may hold
// wider, so that both builds take the same value.
#include "core/locks.h"
#include "core/protocol.h"
#include "swrast/swrast.h"

namespace kestrel {
namespace {

// The stored value that stands for 1.0. A clear value of 0.5 gives 16383.5, which is stored as
// 16383.
constexpr float ACCUM_ONE = INT16_MAX;

// Calls `visit(y, row)` for each row of the clip box, with its first pixel. `colorMask` names the
// colour buffers that it needs as well.
template <class Visit>
void ForEachRow(AccumBuffer& buffer, uint32_t colorMask, SurfaceSelection selection, Visit visit) {
    GLContext& ctx = *buffer.ctx;
    // Takes the accumulation buffer and the needed colour buffers in one lock, held until the last
    // row is done. A failed lock leaves all pixels as they were.
    const BufferLock lock(ctx, BUFFER_ACCUM | colorMask);
    if (!lock || ctx.clipBox.empty()) return;
    const auto visitRows = [&] {
        for (int y = ctx.clipBox.y0; y < ctx.clipBox.y1; y++)
            visit(y, buffer.address<AccumPixel>(ctx.clipBox.x0, y));
    };
    // With no colour buffer involved the surface access below is not needed, so the rows are
    // visited under the lock alone.
    if (!colorMask) return visitRows();
    // Declared after the lock and so released before it. It has to stay alive across visitRows,
    // which reads or writes the colour buffers.
    const SurfaceAccess access(ctx, colorMask, selection);
    visitRows();
}

// For the operations that leave the colour buffers, and so the chip, alone.
template <class Change>
void ForEachPixel(AccumBuffer& buffer, Change change) {
    ForEachRow(buffer, 0, SurfaceSelection::DRAW, [&](int, AccumPixel* row) {
        // Taken from the same clip box that gave the row its first pixel, so index 0 is x0 and the
        // last index is x1 - 1.
        const int width = buffer.ctx->clipBox.width();
#pragma GCC unroll 4
        for (int x = 0; x < width; x++) change(row[x]);
    });
}

void FillAccumBuffer(AccumBuffer& buffer, AccumPixel value) {
    ForEachPixel(buffer, [value](AccumPixel& pixel) { pixel = value; });
}

void ClearAccumBuffer(AccumBuffer& buffer) {
    AccumPixel value;
    for (int i = 0; i < 4; i++)
        value.channel[i] =
            int16_t(TruncateToInt(RoundToFloat(buffer.ctx->state.accum.clearValue[i] * ACCUM_ONE)));
    FillAccumBuffer(buffer, value);
}

// Serves both GL_LOAD and GL_ACCUM. Colours arrive span by span in ctx.span.destArray, are scaled
// from buffer units to fixed point, and then replace the stored value or are added to it.
template <bool Add>
void TakeColors(AccumBuffer& buffer, float value) {
    GLContext& ctx = *buffer.ctx;
    SpanState& span = ctx.span;
    ForEachRow(buffer, ctx.readColorMask, SurfaceSelection::READ, [&](int y, AccumPixel* pixel) {
        // One multiplication per channel covers both the change of units and the caller's value.
        // With a channel maximum of 255 and a value of 0.5 the scale is about 64.249, so a full
        // channel gives 16383.5 and is stored as 16383.
        const Color scale = buffer.scale * value;
        span.targetBuffer = ctx.readColorBuffer;
        span.y = y;
        // Splits the row into pieces of at most MAX_SPAN_LENGTH, the limit for one read into
        // destArray. `pixel` runs on across the pieces and must not be reset between them.
        for (span.x = ctx.clipBox.x0; span.x < ctx.clipBox.x1; span.x += span.length) {
            span.length = Min(ctx.clipBox.x1 - span.x, MAX_SPAN_LENGTH);
            // Reads targetBuffer, x, y and length from ctx.span, so all four must be set before
            // the call.
            span.targetBuffer->readDestSpan(ctx);
            for (int x = 0; x < span.length; x++, pixel++) {
                for (int i = 0; i < 4; i++) {
                    // Unsigned, so that the addition below wraps in a defined way; the cast to
                    // int16_t then keeps the low 16 bits. Adding 20000 to a stored 20000 gives
                    // 40000, which is kept as -25536.
                    const uint32_t term =
                        TruncateToInt(RoundToFloat(span.destArray[x][i] * scale[i]));
                    pixel->channel[i] = int16_t(term + (Add ? pixel->channel[i] : 0));
                }
            }
        }
    });
}
constexpr auto AccumLoad = TakeColors<false>;
constexpr auto AccumAccumulate = TakeColors<true>;

void AccumMultiply(AccumBuffer& buffer, float value) {
    // Multiplying by zero is a plain fill, which saves the conversion to float and back for each
    // channel.
    if (value == 0) return FillAccumBuffer(buffer, {});
    ForEachPixel(buffer, [value](AccumPixel& pixel) {
        for (int16_t& channel : pixel.channel)
            channel = int16_t(TruncateToInt(RoundToFloat(channel * value)));
    });
}

void AccumAdd(AccumBuffer& buffer, float value) {
    // The term is computed once for the whole box. Half is added before truncating, so a positive
    // value is rounded to nearest: 0.5 becomes 16383.5, then 16384.
    const uint32_t term = TruncateToInt(RoundToFloat(RoundToFloat(value * ACCUM_ONE) + 0.5f));
    ForEachPixel(buffer, [term](AccumPixel& pixel) {
        for (int16_t& channel : pixel.channel) channel = int16_t(channel + term);
    });
}

void AccumReturn(AccumBuffer& buffer, float value) {
    GLContext& ctx = *buffer.ctx;
    // With no draw buffer there is nothing to store into, so neither lock nor surface access is
    // taken.
    if (ctx.state.color.drawBuffer == GL_NONE) return;
    ForEachRow(buffer, ctx.drawColorMask, SurfaceSelection::DRAW, [&](int y, AccumPixel* row) {
        const auto storeInto = [&](ColorBuffer& target) {
            target.storeAccumSpan(target, ctx.clipBox.x0, y, row, value, ctx.clipBox.width());
        };
        // When both buffers are drawn, the same row is converted once for the front buffer and
        // once for the current draw buffer.
        if (ctx.drawBothBuffers) storeInto(ctx.frontBuffer);
        storeInto(*ctx.drawColorBuffer);
    });
}

// Null for what is no operation.
AccumBuffer::Operation FindOperation(const AccumBuffer& buffer, GLenum op) {
    switch (op) {
        case GL_ACCUM: return buffer.accumulate;
        case GL_LOAD: return buffer.load;
        case GL_RETURN: return buffer.returnToColor;
        case GL_MULT: return buffer.multiply;
        case GL_ADD: return buffer.add;
        default: return nullptr;
    }
}

}  // namespace

void InitAccumBuffer(AccumBuffer& buffer, GLContext& ctx) {
    InitContextBuffer(buffer, ctx);
    buffer.bytesPerPixel = sizeof(AccumPixel);
    buffer.log2BytesPerPixel = FloorLog2(sizeof(AccumPixel));
    buffer.bits = 8 * sizeof(AccumPixel);
    buffer.clear = ClearAccumBuffer;
    buffer.accumulate = AccumAccumulate;
    buffer.load = AccumLoad;
    buffer.returnToColor = AccumReturn;
    buffer.multiply = AccumMultiply;
    buffer.add = AccumAdd;
    // The scales exist only for RGBA visuals. glAccum rejects colour-index contexts before any
    // operation can use them.
    if (!ctx.visual.rgba) return;
    for (int i = 0; i < 4; i++) {
        // Needs the front buffer's channel maxima, so the colour buffers must be set up first. A
        // format without alpha still has a non-zero maximum there, which keeps the division valid.
        buffer.scale[i] = ACCUM_ONE / ctx.frontBuffer.channelMaxFloat[i];
        buffer.inverseScale[i] = 1 / buffer.scale[i];
    }
}

void APIENTRY glAccum(GLenum op, GLfloat value) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    if (!ctx->visual.hasAccum || !ctx->visual.rgba) return RecordError(GL_INVALID_OPERATION);
    const auto operation = FindOperation(ctx->accumBuffer, op);
    // The operation is checked before the render mode, so a bad enum is reported in selection and
    // feedback mode too, although nothing is accumulated there.
    if (!operation) return RecordError(GL_INVALID_ENUM);
    if (ctx->renderMode == GL_RENDER) operation(ctx->accumBuffer, value);
}

}  // namespace kestrel
