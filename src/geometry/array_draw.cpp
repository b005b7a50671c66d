// The commands that draw from vertex arrays: through the array batch procedures where they can,
// else as the immediate commands that the elements stand for.
#include <cstring>
#include <utility>

#include "core/locks.h"
#include "core/protocol.h"
#include "geometry/arrays.h"
#include "geometry/batch.h"
#include "geometry/geometry.h"

namespace kestrel {
namespace {

// In indices, so a merged strip holds at most 1022 triangles: three indices for the first and one
// for each that follows.
constexpr int MERGE_BUFFER_SIZE = 1024;

// The vertex comes last, since it takes the current values.
[[gnu::always_inline]] inline void SendElement(const ClientArrays& arrays, uint32_t enabled,
                                               uint32_t element) {
    const auto send = [&](uint32_t bit, const ClientArray& array) {
        if (enabled & bit) array.dispatchFetch(ElementAddress(array, element));
    };
    send(ARRAY_NORMAL, arrays.normal);
    send(ARRAY_COLOR, arrays.color);
    send(ARRAY_TEXCOORD, arrays.texCoord);
    send(ARRAY_INDEX, arrays.index);
    send(ARRAY_EDGE_FLAG, arrays.edgeFlag);
    send(ARRAY_VERTEX, arrays.vertex);
}

// Inlined so that a constant mask, as SendArrays passes, settles the tests of SendElement at
// compile time. The same code also takes a mask that is known only at run time.
[[gnu::always_inline]] inline void SendRange(uint32_t enabled, GLenum mode, uint32_t first,
                                             int count) {
    const ClientArrays& arrays = CurrentContext()->arrays;
    JumpBegin(mode);
    for (int k = 0; k < count; k++) SendElement(arrays, enabled, first + k);
    JumpEnd();
}

// Without a vertex array nothing is drawn; a normal array alone still sets the current normal.
template <uint32_t Enabled>
void SendArrays(GLenum mode, GLint first, GLsizei count) {
    // For other masks the body is empty, so not even an empty primitive is begun.
    if constexpr ((Enabled & ARRAY_VERTEX) || Enabled == ARRAY_NORMAL)
        SendRange(Enabled, mode, first, count);
}

// The unused context gives this the signature of DrawElements, so that WithIndices can take either
// one.
void SendElements(GLContext&, GLenum mode, int count, const uint32_t* indices) {
    JumpBegin(mode);
    for (int k = 0; k < count; k++) glArrayElement(indices[k]);
    JumpEnd();
}

bool TakesSlowPath(const GLContext& ctx) {
    return ctx.arrays.batchFlags & (BATCH_SLOW_LIGHTING | BATCH_SLOW_ARRAYS);
}

// Whether the locked range has records for all the elements.
bool InLockedRange(const VertexArrayState& arrays, uint32_t first, int count,
                   const uint32_t* indices) {
    // The capacity falls short when glLockArraysEXT could not get its memory, since the lock stays
    // in force then.
    if (arrays.lockedCount == 0 || arrays.lockedCount > arrays.rangeStorage.capacity) return false;
    const uint32_t start = arrays.lockedFirst, length = arrays.lockedCount;
    // Unsigned subtraction folds both bounds into one test. With start 10 and length 20, first 25
    // and count 5 pass (15 < 20, 5 <= 5), count 6 fails, and first 5 wraps round to a huge number
    // and fails too.
    if (!indices) return first - start < length && uint32_t(count) <= length - (first - start);
    for (int k = 0; k < count; k++)
        if (indices[k] - start >= length) return false;
    return true;
}

// Collects what the processed records depend on besides the arrays: the window transform, and the
// current values that stand in for needed arrays that are not enabled.
RangeInputs CurrentRangeInputs(const GLContext& ctx) {
    const CurrentAttribs& current = ctx.state.current;
    const uint32_t taken = ctx.arrays.neededFormats & ~ctx.arrays.enabledArrays;
    // Values that are not taken stay zero, so that changing a current value that the records do
    // not use leaves the comparison in UseLockedRange equal.
    RangeInputs inputs = {};
    inputs.window = ctx.windowTransform;
    if (taken & FIELD_COLOR) inputs.color = current.color;
    if (taken & FIELD_INDEX || ctx.state.enables & ENABLE_INDEX_MATERIAL)
        inputs.index = current.index;
    if (taken & FIELD_NORMAL) inputs.normal = current.normal;
    if (taken & FIELD_TEXCOORD) inputs.texCoord = current.texCoord;
    if (taken & FIELD_EDGE_FLAG) inputs.edgeFlag = current.edgeFlag;
    return inputs;
}

// Turns the batch to the locked range's records, and processes them unless they still hold.
void UseLockedRange(GLContext& ctx) {
    VertexArrayState& arrays = ctx.arrays;
    // Shifts the start so that element numbers serve as record numbers: with lockedFirst 100,
    // element 103 lands in record 3 of the range's storage.
    arrays.recordStart = RecordAt(arrays.rangeStorage.base, -arrays.lockedFirst);
    arrays.batchFlags |= BATCH_RANGE_RESERVED;

    const RangeInputs inputs = CurrentRangeInputs(ctx);
    if (!(arrays.batchFlags & BATCH_UNPROCESSED) &&
        !std::memcmp(&inputs, &arrays.rangeInputs, sizeof inputs))
        return;
    // The whole locked range is processed, not just the elements of this draw, so that later draws
    // from other parts of it can skip the work. The destination equals the first element because
    // of the shift above.
    arrays.processRange(ctx, arrays.lockedFirst, arrays.lockedFirst, arrays.lockedCount, nullptr);
    arrays.rangeInputs = inputs;
    arrays.batchFlags &= ~BATCH_UNPROCESSED;
}

// Draws a list of triangles as the strips that it spells out.
void DrawMergedStrips(GLContext& ctx, int count, const uint32_t* indices) {
    uint32_t strip[MERGE_BUFFER_SIZE];
    // One or two indices left over at the end make no triangle and are dropped: a count of 8 draws
    // 6.
    const uint32_t* const end = indices + count / 3 * 3;
    for (const uint32_t* triangle = indices; triangle != end;) {
        std::memcpy(strip, triangle, 3 * sizeof *strip);
        int length = 3;
        for (triangle += 3; triangle != end && length < MERGE_BUFFER_SIZE; triangle += 3) {
            // Triangles 0 1 2, 2 1 3, 2 3 4 become the strip 0 1 2 3 4. At length 3 the edge is
            // expected reversed (2 1), at length 4 in order (2 3). A triangle that does not fit is
            // not consumed, and starts the next strip.
            const int odd = length % 2;  // every other triangle turns the shared edge round
            if (triangle[odd] != strip[length - 2] || triangle[1 - odd] != strip[length - 1]) break;
            strip[length++] = triangle[2];
        }
        ctx.arrays.drawArrays[GL_TRIANGLE_STRIP](ctx, 0, length, strip);
    }
}

void DrawBatches(GLContext& ctx, GLenum mode, int first, int count, const uint32_t* indices) {
    const DrawBufferLock lock(ctx);
    if (!lock) return;
    VertexArrayState& arrays = ctx.arrays;
    PrepareBatch(ctx, arrays.vertex.size);
    // Has to be set before UseLockedRange, which calls processRange at once.
    arrays.processRange = DispatchArrayRange;
    arrays.processOne = ProcessArrayVertex;
    arrays.batchLimit = PRIMITIVE_SHAPES[mode].arrayChunk;
    if (InLockedRange(arrays, first, count, indices)) {
        UseLockedRange(ctx);
        if (indices) arrays.batchFlags |= BATCH_INDEXED_LOCKED;
    }
    // A strip has no edge flags.
    if (indices && mode == GL_TRIANGLES && !ctx.outlined)
        DrawMergedStrips(ctx, count, indices);
    else
        arrays.drawArrays[mode](ctx, first, count, indices);
}

void DrawElements(GLContext& ctx, GLenum mode, int count, const uint32_t* indices) {
    if (TakesSlowPath(ctx))
        SendElements(ctx, mode, count, indices);
    else
        DrawBatches(ctx, mode, 0, count, indices);
}

// Null when there is nothing to draw, or after an error.
GLContext* BeginArrayDraw(GLenum mode, int first, int count, GLenum indexType = GL_UNSIGNED_INT) {
    // Negative numbers are reported ahead of a bad mode or type. A count of 0 is no error, but its
    // other arguments are still checked. Callers may index tables by mode afterwards.
    GLContext* ctx = BeginDrawing();
    if (!ctx) return nullptr;
    if (first < 0 || count < 0)
        RecordError(GL_INVALID_VALUE);
    else if (mode >= PRIMITIVE_MODE_COUNT ||
             (indexType != GL_UNSIGNED_BYTE && indexType != GL_UNSIGNED_SHORT &&
              indexType != GL_UNSIGNED_INT))
        RecordError(GL_INVALID_ENUM);
    else if (count > 0)
        return ctx;
    return nullptr;
}

template <class Index>
void WidenIndices(uint32_t* to, const void* from, int count) {
    for (int k = 0; k < count; k++) to[k] = static_cast<const Index*>(from)[k];
}

// Checks the arguments of glDrawElements, and calls `draw` with indices of 32 bits.
void WithIndices(decltype(DrawElements)* draw, GLenum mode, int count, GLenum type,
                 const void* indices) {
    GLContext* ctx = BeginArrayDraw(mode, 0, count, type);
    if (!ctx) return;
    if (type == GL_UNSIGNED_INT)
        return draw(*ctx, mode, count, static_cast<const uint32_t*>(indices));

    // The widened copy lives until this function returns, so `draw` must not keep the pointer.
    // Indices of 32 bits are used in place and need no copy.
    const ScopedBlock<uint32_t> wide(*ctx, count);
    if (!wide) return RecordError(GL_OUT_OF_MEMORY);
    if (type == GL_UNSIGNED_BYTE)
        WidenIndices<GLubyte>(wide.get(), indices, count);
    else
        WidenIndices<GLushort>(wide.get(), indices, count);
    draw(*ctx, mode, count, wide.get());
}

}  // namespace

// Entry k is SendArrays<k>, so glDrawArrays can index the table by the enabled mask directly. This
// needs ARRAY_VERTEX to be the highest bit of the mask.
constinit const std::array<DrawArraysProc, 2 * ARRAY_VERTEX> DrawArraysByMask =
    []<uint32_t... Enabled>(std::integer_sequence<uint32_t, Enabled...>) {
    return std::array{SendArrays<Enabled>...};
}
(std::make_integer_sequence<uint32_t, 2 * ARRAY_VERTEX>());

void APIENTRY glArrayElement(GLint i) {
    const ClientArrays& arrays = CurrentContext()->arrays;
    SendElement(arrays, arrays.enabledMask, i);
}

void APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    GLContext* ctx = BeginArrayDraw(mode, first, count);
    if (!ctx) return;
    if (TakesSlowPath(*ctx))
        ctx->drawArraysByMask[ctx->arrays.enabledMask](mode, first, count);
    else
        DrawBatches(*ctx, mode, first, count, nullptr);
}

void APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    WithIndices(DrawElements, mode, count, type, indices);
}

void APIENTRY glArrayElementEXT(GLint i) { glArrayElement(i); }

void APIENTRY glDrawArraysEXT(GLenum mode, GLint first, GLsizei count) {
    glDrawArrays(mode, first, count);
}

// The live table is the compile table by now, so the commands that these send are recorded.

void APIENTRY CompileArrayElement(GLint i) { glArrayElement(i); }

void APIENTRY CompileDrawArrays(GLenum mode, GLint first, GLsizei count) {
    // Skips the batches whatever the state, since they would draw instead of sending commands. The
    // test in SendArrays is skipped as well, so the begin and end are sent even without a vertex
    // array.
    if (GLContext* ctx = BeginArrayDraw(mode, first, count))
        SendRange(ctx->arrays.enabledMask, mode, first, count);
}

// SendElements takes the place of DrawElements, so the indices and the array elements are read
// now, while the list is compiled.
void APIENTRY CompileDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    WithIndices(SendElements, mode, count, type, indices);
}

}  // namespace kestrel
