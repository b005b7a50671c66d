// The two sets of batch procedures. Both walk a mode's primitives in the same way: the immediate
// set over the vertex buffer, the array set over a locked range or chunk by chunk.
#include <utility>

#include "geometry/batch.h"
#include "geometry/line_walk.h"
#include "geometry/matrix.h"
#include "geometry/triangle_walk.h"

namespace kestrel {
namespace {

// Stands in for a Vertex* in the walks when a locked range is drawn by index. Adding to it
// advances through the indices, not the records, and each lookup goes through RecordAt because
// start may lie outside the storage.
struct IndexedRecords {
    Vertex* start;
    const uint32_t* indices;

    Vertex& operator[](int position) const { return *RecordAt(start, indices[position]); }
    IndexedRecords operator+(int positions) const { return {start, indices + positions}; }
};

template <GLenum Mode, class Records>
void Walk(GLContext& ctx, Records v, int count, [[maybe_unused]] BatchPart part) {
    // The count includes carried records.
    if (count < PRIMITIVE_SHAPES[Mode].minimum) return;
    if constexpr (Mode == GL_POINTS) WalkPoints(ctx, v, count);
    if constexpr (Mode == GL_LINES) WalkLines(ctx, v, count);
    if constexpr (Mode == GL_LINE_LOOP) WalkLineLoop(ctx, v, count, part);
    if constexpr (Mode == GL_LINE_STRIP) WalkLineStrip(ctx, v, count, part);
    if constexpr (Mode == GL_TRIANGLES) WalkTriangles(ctx, v, count);
    if constexpr (Mode == GL_TRIANGLE_STRIP) WalkTriangleStrip(ctx, v, count, part);
    if constexpr (Mode == GL_TRIANGLE_FAN) WalkTriangleFan(ctx, v, count);
    if constexpr (Mode == GL_QUADS) WalkQuads(ctx, v, count);
    if constexpr (Mode == GL_QUAD_STRIP) WalkQuadStrip(ctx, v, count);
    if constexpr (Mode == GL_POLYGON) WalkPolygon(ctx, v, count, part);
}

using BatchWalk = void (*)(GLContext&, Vertex*, int count, BatchPart);

template <BatchWalk WalkBatch>
void DrawBuffered(GLContext& ctx, int first, int count, const uint32_t*) {
    // The carried records at the front were processed with the batch before, so only those behind
    // them are processed now. With first 0, count 72 and carried 2, that is records 2 to 71, while
    // the walk still sees all 72.
    const int carried = ctx.arrays.carried;
    if (count > carried) ProcessBufferedVertices(ctx, first + carried, count - carried);
    const bool last = !(ctx.vertexBuffer.flags & BUFFER_MORE_FOLLOWS);
    WalkBatch(ctx, ctx.arrays.recordStart + first, count,
              {.continued = carried > 0, .last = last, .odd = false});
}

// Every chunk uses the same records, so a draw of any length needs no more of them.
void DrawChunks(GLContext& ctx, GLenum mode, BatchWalk walk, int first, int count,
                const uint32_t* indices) {
    VertexArrayState& arrays = ctx.arrays;
    const PrimitiveShape& shape = PRIMITIVE_SHAPES[mode];
    arrays.rangeMode = mode;
    arrays.rangeFirst = first;
    arrays.rangeIndices = indices;
    // For a triangle strip of 200 vertices and a batchLimit of 71, the chunks take 71, 69 and 60
    // fresh vertices, as two records are carried into the later ones. The second chunk has 71 - 2
    // = 69 triangles before it and is odd; the third has 140 - 2 = 138 and is not. The limit must
    // exceed shape.carried, or fresh would be 0 and the loop would not end.
    for (int done = 0, carried = 0; done < count; carried = shape.carried) {
        const int fresh = Min(count - done, arrays.batchLimit - carried);
        const BatchPart part = {.continued = carried > 0,
                                .last = fresh == count - done,
                                .odd = (done - carried) % 2 != 0};
        // Set before processing and walking, since RecordElementIndex works out a record's element
        // from it.
        arrays.rangeStart = arrays.rangeFirst + done;
        arrays.processRange(ctx, carried, arrays.rangeStart, fresh, indices);
        walk(ctx, arrays.recordStart, carried + fresh, part);
        if (!part.last) CarryOver(arrays.recordStart, carried + fresh, shape);
        done += fresh;
    }
}

// Without a reserved range the records are made here, chunk by chunk. With one, nothing is
// processed: the walk reads the range's records by element number, as one whole primitive.
// WalkChunk serves only the chunks, so a locked range gets the plain walk whichever was picked.
template <GLenum Mode, BatchWalk WalkChunk = Walk<Mode, Vertex*>>
void DrawArray(GLContext& ctx, int first, int count, const uint32_t* indices) {
    Vertex* const start = ctx.arrays.recordStart;
    if (!(ctx.arrays.batchFlags & BATCH_RANGE_RESERVED))
        DrawChunks(ctx, Mode, WalkChunk, first, count, indices);
    else if (indices)
        Walk<Mode>(ctx, IndexedRecords{start, indices + first}, count, WHOLE_PRIMITIVE);
    else
        Walk<Mode>(ctx, RecordAt(start, first), count, WHOLE_PRIMITIVE);
}

constexpr BatchProc DrawBufferedLineStrip = DrawBuffered<Walk<GL_LINE_STRIP, Vertex*>>;
constexpr BatchProc DrawArrayLineStrip = DrawArray<GL_LINE_STRIP>;

}  // namespace

void InstallBatchProcs(GLContext& ctx) {
    // The mode's number is both the template argument and the place in the tables.
    [&]<GLenum... Mode>(std::integer_sequence<GLenum, Mode...>) {
        ((ctx.arrays.drawBuffered[Mode] = DrawBuffered<Walk<Mode, Vertex*>>), ...);
        ((ctx.arrays.drawArrays[Mode] = DrawArray<Mode>), ...);
    }
    (std::make_integer_sequence<GLenum, PRIMITIVE_MODE_COUNT>());
}

void PickLineStripProcs(GLContext& ctx) {
    const bool joined = (ctx.state.enables & ENABLE_LINE_SMOOTH) && !ctx.softwareFallback &&
                        ctx.renderMode == GL_RENDER;
    // Both branches assign, so calling this again after a state change also brings the plain walk
    // back.
    ctx.arrays.drawBuffered[GL_LINE_STRIP] =
        joined ? DrawBuffered<WalkSmoothLineStrip> : DrawBufferedLineStrip;
    ctx.arrays.drawArrays[GL_LINE_STRIP] =
        joined ? DrawArray<GL_LINE_STRIP, WalkSmoothLineStrip> : DrawArrayLineStrip;
}

void PrepareBatch(GLContext& ctx, int size) {
    VertexArrayState& arrays = ctx.arrays;
    arrays.transform = RoutineTransform(ctx.modelviewStack.top->composite, size);
    // The table starts at size 2 and completeVertex at size 1, hence the different offsets; size
    // must be 2 to 4.
    arrays.clipAndProject = ctx.clipAndProject[size - 2];
    arrays.completeVertex = ctx.completeVertex[size - 1];
    arrays.vertexTemplate = VertexSizeCode(size);
    arrays.recordStart = arrays.batchStorage.base;
    arrays.batchFlags &= ~BATCH_RANGE_RESERVED;
}

uint32_t RecordElementIndex(const GLContext& ctx, const Vertex& record) {
    const VertexArrayState& arrays = ctx.arrays;
    if (arrays.batchFlags & BATCH_RANGE_RESERVED)
        return arrays.lockedFirst + (&record - arrays.rangeStorage.base);

    const PrimitiveShape& shape = PRIMITIVE_SHAPES[arrays.rangeMode];
    const int index = &record - arrays.recordStart;
    // In a fan from element 10 whose second chunk has rangeStart 82, record 0 is the kept element
    // 10, record 1 is 1 + 82 - 2 = 81, carried over, and record 2 is 82, the first fresh one. The
    // first chunk carries nothing, so its records count straight from rangeFirst.
    const bool fromStart = index < shape.kept || arrays.rangeStart == arrays.rangeFirst;
    const uint32_t position =
        index + (fromStart ? arrays.rangeFirst : arrays.rangeStart - shape.carried);
    return arrays.rangeIndices ? arrays.rangeIndices[position] : position;
}

}  // namespace kestrel
